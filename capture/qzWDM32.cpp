// The C exports of the still-image routines: argument shapes of the published interface over
// the routines of StillImage.h. Nothing thrown crosses an export.
#include "capture/qzWDM32.h"

#include "capture/StillImage.h"
#include "platform/imaging/PackedBitmap.h"

#include <algorithm>
#include <span>

#define QZ_EXPORT __attribute__((visibility("default")))

using namespace qz;

namespace {

// The bitmap as far as its header says it reaches; just the header when that is not valid
// (the routine then refuses it).
std::span<const uint8_t> declaredBitmap(const uint8_t* bitmap)
{
    if (!bitmap) return {};
    PackedBitmapInfo info;
    if (!readPackedBitmapInfo(bitmap, info)) return { bitmap, kPackedBitmapHeaderSize };
    return { bitmap, static_cast<size_t>(packedBitmapSize(info.width, info.height)) };
}

// An output buffer whose capacity the caller never tells: it must hold the largest picture the
// library writes there, and only pictures up to that size are written.
std::span<uint8_t> largestBitmapOutput(uint8_t* out)
{
    if (!out) return {};
    return { out, static_cast<size_t>(packedBitmapSize(kLargestBitmapWidth, kLargestBitmapHeight)) };
}

constexpr BitmapLimit kLargestBitmap { kLargestBitmapWidth, kLargestBitmapHeight };

std::span<const uint8_t> bytes(const uint8_t* p, int64_t length)
{
    if (!p || length <= 0) return {};
    return { p, static_cast<size_t>(length) };
}

int lowByte(int32_t v)
{
    return v & 0xFF;
}

template <typename F> int16_t guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        return kWdmFailed;
    }
}

} // namespace

extern "C" {

QZ_EXPORT int16_t _qzDrawBMPImage_WDM(
    QZ_HWND dc, const uint8_t* bitmap, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return guarded([&] {
        return drawBmpImage(dc, declaredBitmap(bitmap), int(x & 0xFFFF), int(y & 0xFFFF), int(width & 0xFFFF),
            int(height & 0xFFFF));
    });
}

QZ_EXPORT int16_t _qzDrawJPGImage_WDM(QZ_HWND dc, const uint8_t* jpeg, int32_t jpegLength, int32_t x,
    int32_t y, int32_t drawWidth, int32_t drawHeight, int32_t resizeFlag, uint8_t* bitmapOut,
    int32_t resizeWidth, int32_t resizeHeight)
{
    return guarded([&] {
        return drawJpgImage(dc, bytes(jpeg, jpegLength), x, y, drawWidth, drawHeight,
            lowByte(resizeFlag) == 1, largestBitmapOutput(bitmapOut), resizeWidth, resizeHeight,
            kLargestBitmap);
    });
}

QZ_EXPORT int16_t _qzConvertBMPToJPG_WDM(
    const uint8_t* bitmap, uint8_t* jpegOut, uint32_t* size, int32_t quality)
{
    return guarded([&]() -> int16_t {
        if (!size || !jpegOut) return kWdmFailed;
        return convertBmpToJpg(declaredBitmap(bitmap), { jpegOut, *size }, *size, quality);
    });
}

QZ_EXPORT int16_t _qzWriteFileImage_WDM(const char* fileName, int32_t fileFormat, const uint8_t* data,
    int32_t dataKind, int32_t jpegLength, int32_t quality, const char* caption, int32_t resizeFlag,
    int32_t width, int32_t height)
{
    return guarded([&] {
        const int kind = lowByte(dataKind);
        const auto picture = kind == 0 ? declaredBitmap(data) : bytes(data, jpegLength);
        return writeFileImage(fileName, lowByte(fileFormat), picture, kind, quality, caption,
            lowByte(resizeFlag) == 1, width, height);
    });
}

QZ_EXPORT int16_t _qzResizeBMP_WDM(uint8_t* bitmap, uint32_t* newSize, int32_t newWidth, int32_t newHeight)
{
    return guarded([&]() -> int16_t {
        if (!bitmap || !newSize) return kWdmFailed;
        // The buffer holds the picture; the caller promises room for the new size, up to the
        // largest bitmap.
        const auto in = declaredBitmap(bitmap);
        const size_t room = std::max(in.size(), largestBitmapOutput(bitmap).size());
        return resizeBmp({ bitmap, room }, *newSize, newWidth, newHeight, kLargestBitmap);
    });
}

QZ_EXPORT int16_t _qzFilterImage_WDM(
    const uint8_t* data, int32_t dataKind, int32_t jpegLength, uint8_t* bitmapOut, int32_t filter)
{
    return guarded([&] {
        const int kind = lowByte(dataKind);
        if (kind == 0) {
            // The output receives the input's size, which the caller has room for.
            const auto in = declaredBitmap(data);
            const std::span<uint8_t> out
                = bitmapOut ? std::span<uint8_t>(bitmapOut, in.size()) : std::span<uint8_t>();
            return filterImage(in, kind, out, lowByte(filter));
        }
        return filterImage(
            bytes(data, jpegLength), kind, largestBitmapOutput(bitmapOut), lowByte(filter), kLargestBitmap);
    });
}

QZ_EXPORT int16_t _qzReadFileImage_WDM(const char* fileName, uint8_t* bitmapOut)
{
    return guarded([&]() -> int16_t {
        if (!bitmapOut) return kWdmFailed;
        return readFileImage(fileName, largestBitmapOutput(bitmapOut), nullptr, kLargestBitmap);
    });
}

QZ_EXPORT int16_t _qzConvertJPGToBMP_WDM(const uint8_t* jpeg, uint8_t* bitmapOut, uint32_t* size)
{
    return guarded([&]() -> int16_t {
        if (!size || !bitmapOut) return kWdmFailed;
        return convertJpgToBmp(bytes(jpeg, *size), largestBitmapOutput(bitmapOut), *size, kLargestBitmap);
    });
}

QZ_EXPORT int16_t _qzInsertTxtJPG_WDM(const uint8_t* jpegIn, uint8_t* jpegOut, uint32_t* size,
    int32_t quality, const char* topText, const char* bottomText)
{
    return guarded([&]() -> int16_t {
        if (!size || !jpegOut) return kWdmFailed;
        return insertTxtJpg(bytes(jpegIn, *size), { jpegOut, *size }, *size, quality, topText, bottomText);
    });
}

} // extern "C"
