// The C exports of the capture side: argument shapes of the published interface over the
// process's capture driver. Nothing thrown crosses an export.
#include "capture/qzWDM32.h"

#include "capture/CaptureLibrary.h"
#include "platform/imaging/PackedBitmap.h"

#include <new>

#define QZ_EXPORT __attribute__((visibility("default")))

using namespace qz;

namespace {

// Runs f and returns its result; an exception of any type becomes onFailure instead, so the first
// argument of each call below is that export's failure value, and the noexcept holds because the
// catch-all takes everything.
template <typename R, typename F> R guarded(R onFailure, F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        return onFailure;
    }
}

// Keeps only the low 8 bits of an argument: 0x1FF gives 0xFF and 0x100 gives 0, so higher bits
// sent by a caller never reach the driver.
int lowByte(uint32_t v)
{
    return int(v & 0xFF);
}

} // namespace

extern "C" {

// The first argument is ignored. A null board table returns -1 before the driver is touched;
// otherwise the pointer is read as exactly kBoardTableSize bytes, which the caller must supply.
QZ_EXPORT int16_t _qzConnectDriver_WDM(uintptr_t, QZ_HWND notifyWindow, QZ_HWND ownerWindow, int32_t device,
    char* nameOut, QZ_HWND statsWindow, QZ_HWND* captureWindow, const uint8_t* boardTable)
{
    return guarded<int16_t>(-1, [&]() -> int16_t {
        if (!boardTable) return -1;
        return captureDriver().connect(notifyWindow, ownerWindow, device, nameOut, statsWindow, captureWindow,
            std::span<const uint8_t, kBoardTableSize>(boardTable, kBoardTableSize));
    });
}

QZ_EXPORT int16_t _qzDisconnectDriver_WDM(uintptr_t, int32_t device)
{
    // An exception while disconnecting yields 0, not the -1 that connecting reports.
    return guarded<int16_t>(0, [&] { return captureDriver().disconnect(device); });
}

QZ_EXPORT void _qzDigitalizerPause_WDM(void)
{
    // pauseAll returns nothing, but guarded needs a value type, so the lambda returns a 0 that is
    // discarded; the run export below does the same.
    guarded<int>(0, [] {
        captureDriver().pauseAll();
        return 0;
    });
}

QZ_EXPORT void _qzDigitalizerRun_WDM(void)
{
    guarded<int>(0, [] {
        captureDriver().runAll();
        return 0;
    });
}

QZ_EXPORT int16_t _qzGetNameDigitalizer_WDM(int32_t inputNumber, char* nameOut)
{
    return guarded<int16_t>(-1, [&] { return captureDriver().nameOfInput(inputNumber, nameOut); });
}

QZ_EXPORT int16_t _qzUpdateTabBoard_WDM(const uint8_t* boardTable)
{
    return guarded<int16_t>(0, [&]() -> int16_t {
        // A null table is answered with 0 and the driver's tables stay as they were.
        if (!boardTable) return 0;
        return captureDriver().updateBoardTable(std::span<const uint8_t, kBoardTableSize>(boardTable, kBoardTableSize));
    });
}

QZ_EXPORT void _qzSetChannel_WDM(int32_t camera, int32_t enable, QZ_HWND dc, int32_t drawFlag, uint32_t y,
    uint32_t x, uint32_t height, uint32_t width)
{
    guarded<int>(0, [&] {
        // enable and drawFlag keep their low byte; the four coordinates are cut to 16 bits, so a y
        // of 70000 arrives as 4464.
        captureDriver().setChannel(camera, lowByte(uint32_t(enable)), dc, lowByte(uint32_t(drawFlag)),
            uint16_t(y), uint16_t(x), uint16_t(height), uint16_t(width));
        return 0;
    });
}

QZ_EXPORT int16_t _qzChannel32_WDM(int32_t camera, int32_t mode)
{
    return guarded<int16_t>(-1, [&] { return captureDriver().selectCamera(camera, lowByte(uint32_t(mode))); });
}

QZ_EXPORT int16_t _qzSetAdjust_WDM(int32_t camera, int32_t which, int32_t value, int32_t operation)
{
    return guarded<int16_t>(0, [&]() -> int16_t {
        CaptureSettings& settings = captureDriver().settings();
        const int w = lowByte(uint32_t(which));
        // The operation's low byte picks the action: 0 stores the low 16 bits of value as
        // adjustment w of the camera, 1 saves all adjustments, 2 reads one back, 3 loads them; any
        // other operation, and any w above 3, does nothing and returns 0.
        switch (lowByte(uint32_t(operation))) {
        case 0:
            if (w <= 3) settings.setAdjustment(camera, Adjust(w), int(value & 0xFFFF));
            return 0;
        case 1:
            settings.saveAdjustments();
            return 0;
        case 2:
            return w <= 3 ? int16_t(settings.adjustment(camera, Adjust(w))) : int16_t(0);
        case 3:
            settings.loadAdjustments();
            return 0;
        default:
            return 0;
        }
    });
}

QZ_EXPORT int16_t _qzGetImage_WDM(int32_t camera, uint8_t* bitmapOut, uint8_t* jpegOut, uint32_t* bitmapSize,
    uint32_t* jpegSize, int32_t quality, int32_t captionMode, const char* topText, const char* bottomText)
{
    return guarded<int16_t>(-1, [&] {
        return captureDriver().getImage(camera, bitmapOut, jpegOut, bitmapSize, jpegSize, quality,
            lowByte(uint32_t(captionMode)), topText, bottomText);
    });
}

QZ_EXPORT int16_t _qzMoveDetect_WDM(int32_t camera, const uint8_t* bitmap, const uint8_t* zoneConfig)
{
    return guarded<int16_t>(int16_t(kMotionNoMemory), [&]() -> int16_t {
        // Null inputs or a bitmap header that cannot be read give 0 without calling the detector;
        // only an exception gives kMotionNoMemory.
        if (!bitmap || !zoneConfig) return 0;
        PackedBitmapInfo info;
        if (!readPackedBitmapInfo(bitmap, info)) return 0;
        // The span's length comes from the header's width and height, so the caller's buffer must
        // hold the whole packed bitmap those dimensions describe.
        const std::span<const uint8_t> picture(bitmap, size_t(packedBitmapSize(info.width, info.height)));
        // zoneConfig is read as exactly kMotionZoneConfigSize bytes before being parsed into
        // zones.
        const auto zones = parseMotionZones(std::span<const uint8_t, kMotionZoneConfigSize>(zoneConfig,
            kMotionZoneConfigSize));
        return int16_t(captureDriver().moveDetect(camera, picture, zones));
    });
}

QZ_EXPORT int16_t _qzReadStandardVideo_WDM(void)
{
    // If reading throws, the standard reported is kDefaultStandard rather than an error value.
    return guarded<int16_t>(kDefaultStandard, [] { return int16_t(captureDriver().settings().readStandard()); });
}

QZ_EXPORT int16_t _qzWriteStandardVideo_WDM(int32_t standard)
{
    // The standard is narrowed to uint8_t, so 256 arrives as 0.
    return guarded<int16_t>(-1, [&] { return captureDriver().settings().writeStandard(uint8_t(standard)); });
}

QZ_EXPORT int16_t _qzReadResolutionVideo_WDM(int32_t device)
{
    return guarded<int16_t>(0, [&] { return int16_t(captureDriver().settings().readResolution(device)); });
}

QZ_EXPORT int16_t _qzWriteResolutionVideo_WDM(int32_t device, int32_t index)
{
    return guarded<int16_t>(-1, [&] {
        // The resolution index is narrowed to uint8_t in the same way; the device number is passed
        // whole.
        return captureDriver().settings().writeResolution(device, uint8_t(index));
    });
}

QZ_EXPORT int16_t _qzReadStatusFilterSync_WDM(void)
{
    return guarded<int16_t>(0, [] { return int16_t(captureDriver().settings().readSync()); });
}

QZ_EXPORT int16_t _qzWriteStatusFilterSync_WDM(int32_t sync)
{
    // The sync value's bits are passed through unchanged as uint32_t, so -1 arrives as 0xFFFFFFFF.
    return guarded<int16_t>(-1, [&] { return captureDriver().settings().writeSync(uint32_t(sync)); });
}

} // extern "C"
