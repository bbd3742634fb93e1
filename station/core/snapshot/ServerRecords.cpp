/*
 * Encodes and decodes the fixed-size server records byte for byte. Each record keeps the whole
 * byte image it was decoded from. Encode lays that image down first and then writes only the known
 * fields at their offsets, so undecoded bytes survive a round trip unchanged. Reads outside the
 * span give zero or empty text, and writes outside it are dropped. static_asserts tie each
 * layout's offsets to its record size.
 */
#include "station/core/snapshot/ServerRecords.h"

#include "shared/ByteFields.h"
#include "shared/TextField.h"

#include <algorithm>

namespace qz::inline station {

namespace {

using In = std::span<const uint8_t>;
using Out = std::span<uint8_t>;

template <LeField T> T get(In s, std::size_t offset)
{
    // An offset whose value does not fit in the span gives T{} instead of an error.
    return readLE<T>(s, offset).value_or(T {});
}

// Elements are consecutive at sizeof(T) steps; an int16_t array at 10 reads offsets 10, 12 and 14.
template <LeField T, std::size_t N> void getArray(In s, std::size_t offset, std::array<T, N>& a)
{
    for (std::size_t i = 0; i < N; ++i)
        a[i] = get<T>(s, offset + i * sizeof(T));
}

std::string getText(In s, std::size_t offset, std::size_t width)
{
    return readTextField(s, offset, width).value_or(std::string());
}

// Fixed-width slots: text i starts at offset + i * width.
template <std::size_t N>
void getTexts(In s, std::size_t offset, std::size_t width, std::array<std::string, N>& a)
{
    for (std::size_t i = 0; i < N; ++i)
        a[i] = getText(s, offset + i * width, width);
}

template <LeField T> void put(Out s, std::size_t offset, T value)
{
    (void)writeLE<T>(s, offset, value);
}

template <LeField T, std::size_t N> void putArray(Out s, std::size_t offset, const std::array<T, N>& a)
{
    for (std::size_t i = 0; i < N; ++i)
        put<T>(s, offset + i * sizeof(T), a[i]);
}

void putText(Out s, std::size_t offset, std::size_t width, const std::string& text)
{
    (void)writeTextField(s, offset, width, text);
}

template <std::size_t N>
void putTexts(Out s, std::size_t offset, std::size_t width, const std::array<std::string, N>& a)
{
    for (std::size_t i = 0; i < N; ++i)
        putText(s, offset + i * width, width, a[i]);
}

template <std::size_t N> void keepImage(std::array<uint8_t, N>& image, std::span<const uint8_t, N> bytes)
{
    // Keeping every byte preserves the fields this code does not decode.
    std::copy(bytes.begin(), bytes.end(), image.begin());
}

template <std::size_t N> void startFromImage(const std::array<uint8_t, N>& image, std::span<uint8_t, N> out)
{
    // Must run before the field writes in encode; run after them, it would overwrite them with the
    // old values.
    std::copy(image.begin(), image.end(), out.begin());
}

} // namespace

// ServerState -------------------------------------------------------------------------------

namespace {
constexpr std::size_t kBoardModel = 122;
constexpr std::size_t kCameraEnabled = 138;
constexpr std::size_t kStateCameraCount = 170;
constexpr std::size_t kAdjustLock = 172;
constexpr std::size_t kPanelState = 173;
constexpr std::size_t kCallReason = 174;
constexpr std::size_t kInputAlarm = 175;
// The three input-alarm arrays sit 64 bytes apart: 175, 239 and 303.
constexpr std::size_t kInputAlarmDevice = 239;
constexpr std::size_t kInputAlarmInput = 303;
// Panic and alarm each hold three int16_t at +0, +2 and +4: 367..372, then 373..378. The message
// flag at 379 and the 60-byte message from 381 end at 441.
constexpr std::size_t kPanic = 367;
constexpr std::size_t kAlarm = 373;
constexpr std::size_t kMessageFlag = 379;
constexpr std::size_t kMessage = 381;
constexpr std::size_t kMessageWidth = 60;
constexpr std::size_t kServiceFlags = 441;
// 441 + 7 + 512 + 176 puts ServerState::kSize at 1,136. The bytes after the service flags live
// only in the image.
static_assert(kServiceFlags + 7 + 512 + 88 * 2 == ServerState::kSize);
} // namespace

ServerState ServerState::idle()
{
    ServerState s;
    s.image[kAdjustLock] = kAdjustIdle;
    s.image[kPanelState] = 1;
    return s;
}

ServerState ServerState::decode(std::span<const uint8_t, kSize> bytes)
{
    ServerState s;
    // The image is kept first, so the fields below are views of its bytes.
    keepImage(s.image, bytes);
    getArray(bytes, kBoardModel, s.boardModel);
    getArray(bytes, kCameraEnabled, s.cameraEnabled);
    s.cameraCount = get<uint8_t>(bytes, kStateCameraCount);
    s.adjustLock = get<uint8_t>(bytes, kAdjustLock);
    s.panelState = get<uint8_t>(bytes, kPanelState);
    s.callReason = get<uint8_t>(bytes, kCallReason);
    getArray(bytes, kInputAlarm, s.inputAlarm);
    getArray(bytes, kInputAlarmDevice, s.inputAlarmDevice);
    getArray(bytes, kInputAlarmInput, s.inputAlarmInput);
    // Little-endian 16-bit fields, as are the alarm and message flags below.
    s.panicFlag = get<int16_t>(bytes, kPanic);
    s.panicDevice = get<int16_t>(bytes, kPanic + 2);
    s.panicInput = get<int16_t>(bytes, kPanic + 4);
    s.alarmFlag = get<int16_t>(bytes, kAlarm);
    s.alarmDevice = get<int16_t>(bytes, kAlarm + 2);
    s.alarmInput = get<int16_t>(bytes, kAlarm + 4);
    s.messageFlag = get<int16_t>(bytes, kMessageFlag);
    s.message = getText(bytes, kMessage, kMessageWidth);
    getArray(bytes, kServiceFlags, s.serviceFlags);
    return s;
}

void ServerState::encode(std::span<uint8_t, kSize> out) const
{
    startFromImage(image, out);
    putArray(out, kBoardModel, boardModel);
    putArray(out, kCameraEnabled, cameraEnabled);
    put(out, kStateCameraCount, cameraCount);
    put(out, kAdjustLock, adjustLock);
    put(out, kPanelState, panelState);
    put(out, kCallReason, callReason);
    putArray(out, kInputAlarm, inputAlarm);
    putArray(out, kInputAlarmDevice, inputAlarmDevice);
    putArray(out, kInputAlarmInput, inputAlarmInput);
    put(out, kPanic, panicFlag);
    put(out, kPanic + 2, panicDevice);
    put(out, kPanic + 4, panicInput);
    put(out, kAlarm, alarmFlag);
    put(out, kAlarm + 2, alarmDevice);
    put(out, kAlarm + 4, alarmInput);
    put(out, kMessageFlag, messageFlag);
    putText(out, kMessage, kMessageWidth, message);
    putArray(out, kServiceFlags, serviceFlags);
}

// IoModuleState -----------------------------------------------------------------------------

namespace {
constexpr std::size_t kModConfigured = 0;
constexpr std::size_t kModKind = 2;
constexpr std::size_t kModName = 3;
constexpr std::size_t kModExtra = 9;
// Name bytes 3..8 and extra bytes 9..10 come before the present flag at 11. The inputs, outputs
// and point flags take 8 bytes each, from 13, 21 and 29.
constexpr std::size_t kModPresent = 11;
constexpr std::size_t kModInputs = 13;
constexpr std::size_t kModOutputs = 21;
constexpr std::size_t kModPointFlags = 29;
constexpr std::size_t kModArmMask = 37;
constexpr std::size_t kModArmFlags = 38;
// 38 + 2 + 792 = 832 bytes. Everything after the arm flags is carried only in the image.
static_assert(kModArmFlags + 2 + 3 * 264 == IoModuleState::kSize);
} // namespace

IoModuleState IoModuleState::decode(std::span<const uint8_t, kSize> bytes)
{
    IoModuleState m;
    keepImage(m.image, bytes);
    m.configured = get<int16_t>(bytes, kModConfigured);
    m.kind = get<uint8_t>(bytes, kModKind);
    m.name = getText(bytes, kModName, 6);
    m.extra = getText(bytes, kModExtra, 2);
    m.present = get<int16_t>(bytes, kModPresent);
    getArray(bytes, kModInputs, m.inputActive);
    getArray(bytes, kModOutputs, m.outputState);
    getArray(bytes, kModPointFlags, m.pointFlags);
    m.armMask = get<uint8_t>(bytes, kModArmMask);
    getArray(bytes, kModArmFlags, m.armFlags);
    return m;
}

void IoModuleState::encode(std::span<uint8_t, kSize> out) const
{
    startFromImage(image, out);
    put(out, kModConfigured, configured);
    put(out, kModKind, kind);
    putText(out, kModName, 6, name);
    putText(out, kModExtra, 2, extra);
    put(out, kModPresent, present);
    putArray(out, kModInputs, inputActive);
    putArray(out, kModOutputs, outputState);
    putArray(out, kModPointFlags, pointFlags);
    put(out, kModArmMask, armMask);
    putArray(out, kModArmFlags, armFlags);
}

// ServerConfig ------------------------------------------------------------------------------

namespace {
constexpr std::size_t kOnScreenKeyboard = 20;
constexpr std::size_t kDualScreen = 22;
// Within ServerCameraConfig.
constexpr std::size_t kSeqAnalogOption = 2;
// With the static_assert below, the camera names fill 1,920 bytes ending at 1925 of the camera
// block.
constexpr std::size_t kCameraName = 5;
constexpr std::size_t kPtzEnabled = 1989;
constexpr std::size_t kSeqAnalogEnabled = 2632;
constexpr std::size_t kCameraMovable = 3337;
static_assert(kCameraName + kServerCameraCount * kCameraNameWidth == 1925);
static_assert(kCameraMovable + 3 * 32 == ServerCameraConfig::kSize);
// Within PtzConfig.
constexpr std::size_t kPtzKind = 0;
constexpr std::size_t kPtzAutoPan = 512;
constexpr std::size_t kPtzSpeed = 576;
constexpr std::size_t kPtzPresetTour = 608;
static_assert(kPtzPresetTour + 64 == PtzConfig::kSize);
// Between the camera block and the comm block lie 775 + 231 + 14788 bytes known only through the
// image.
static_assert(
    ServerConfig::kCameraOffset + ServerCameraConfig::kSize + 775 + 231 + 14788 == ServerConfig::kCommOffset);
static_assert(ServerConfig::kCommOffset + ServerCommConfig::kSize == ServerConfig::kPtzOffset);
static_assert(ServerConfig::kPtzOffset + PtzConfig::kSize == ServerConfig::kSize);
} // namespace

ServerConfig ServerConfig::decode(std::span<const uint8_t, kSize> bytes)
{
    ServerConfig c;
    keepImage(c.image, bytes);
    c.onScreenKeyboard = get<int16_t>(bytes, kOnScreenKeyboard);
    c.dualScreen = get<int16_t>(bytes, kDualScreen);

    // Offsets below are relative to the camera block, not to the record.
    const In cam = In(bytes).subspan(kCameraOffset, ServerCameraConfig::kSize);
    c.camera.seqAnalogOption = get<uint8_t>(cam, kSeqAnalogOption);
    getTexts(cam, kCameraName, kCameraNameWidth, c.camera.cameraName);
    getArray(cam, kPtzEnabled, c.camera.ptzEnabled);
    c.camera.seqAnalogEnabled = get<uint8_t>(cam, kSeqAnalogEnabled);
    getArray(cam, kCameraMovable, c.camera.cameraMovable);

    // The computer name opens the comm block; nothing else there is decoded.
    c.comm.computerName = getText(bytes, kCommOffset, ServerCommConfig::kComputerNameWidth);

    const In ptz = In(bytes).subspan(kPtzOffset, PtzConfig::kSize);
    getArray(ptz, kPtzKind, c.ptz.kind);
    getArray(ptz, kPtzAutoPan, c.ptz.autoPan);
    getArray(ptz, kPtzSpeed, c.ptz.speed);
    // The PTZ arrays take 512, 64, 32 and 64 bytes, so PtzConfig::kSize is 672.
    getArray(ptz, kPtzPresetTour, c.ptz.presetTour);
    return c;
}

void ServerConfig::encode(std::span<uint8_t, kSize> out) const
{
    startFromImage(image, out);
    put(out, kOnScreenKeyboard, onScreenKeyboard);
    put(out, kDualScreen, dualScreen);

    const Out cam = Out(out).subspan(kCameraOffset, ServerCameraConfig::kSize);
    put(cam, kSeqAnalogOption, camera.seqAnalogOption);
    putTexts(cam, kCameraName, kCameraNameWidth, camera.cameraName);
    putArray(cam, kPtzEnabled, camera.ptzEnabled);
    put(cam, kSeqAnalogEnabled, camera.seqAnalogEnabled);
    putArray(cam, kCameraMovable, camera.cameraMovable);

    putText(out, kCommOffset, ServerCommConfig::kComputerNameWidth, comm.computerName);

    const Out p = Out(out).subspan(kPtzOffset, PtzConfig::kSize);
    putArray(p, kPtzKind, ptz.kind);
    putArray(p, kPtzAutoPan, ptz.autoPan);
    putArray(p, kPtzSpeed, ptz.speed);
    putArray(p, kPtzPresetTour, ptz.presetTour);
}

// IoModuleConfig ----------------------------------------------------------------------------

namespace {
constexpr std::size_t kInputPart = IoModuleHead::kSize;
// Head, input part and output part lie back to back in that order.
constexpr std::size_t kOutputPart = IoModuleHead::kSize + IoInputConfig::kSize;
constexpr std::size_t kPointNameWidth = 60;
} // namespace

IoModuleConfig IoModuleConfig::decode(std::span<const uint8_t, kSize> bytes)
{
    IoModuleConfig m;
    keepImage(m.image, bytes);
    m.head.inUse = get<uint8_t>(bytes, 0);
    m.head.enabled = get<int16_t>(bytes, 2);
    // The head's name occupies 60 bytes from offset 5.
    m.head.name = getText(bytes, 5, 60);

    const In in = In(bytes).subspan(kInputPart, IoInputConfig::kSize);
    m.input.inUse = get<uint8_t>(in, 0);
    getArray(in, 2, m.input.enabled);
    getTexts(in, 10, kPointNameWidth, m.input.name);

    const In o = In(bytes).subspan(kOutputPart, IoOutputConfig::kSize);
    m.output.inUse = get<uint8_t>(o, 0);
    m.output.showWhenOn = get<uint8_t>(o, 1);
    // The output names fill bytes 2..481, then enabled takes 24 bytes to 506, followed by locked.
    getTexts(o, 2, kPointNameWidth, m.output.name);
    getArray(o, 482, m.output.enabled);
    getArray(o, 506, m.output.locked);
    return m;
}

void IoModuleConfig::encode(std::span<uint8_t, kSize> out) const
{
    startFromImage(image, out);
    put(out, 0, head.inUse);
    put(out, 2, head.enabled);
    putText(out, 5, 60, head.name);

    const Out in = Out(out).subspan(kInputPart, IoInputConfig::kSize);
    put(in, 0, input.inUse);
    putArray(in, 2, input.enabled);
    putTexts(in, 10, kPointNameWidth, input.name);

    const Out o = Out(out).subspan(kOutputPart, IoOutputConfig::kSize);
    put(o, 0, output.inUse);
    put(o, 1, output.showWhenOn);
    putTexts(o, 2, kPointNameWidth, output.name);
    putArray(o, 482, output.enabled);
    putArray(o, 506, output.locked);
}

// PtzPresetTable ----------------------------------------------------------------------------

namespace {
constexpr std::size_t kPresetNames = 64;
constexpr std::size_t kPresetNameWidth = 60;
// The defined array fills the first 64 bytes, before the names at 64. The record's last 64 bytes
// are kept only in the image.
static_assert(kPresetNames + kPresetCount * kPresetNameWidth + 64 == PtzPresetTable::kSize);
} // namespace

PtzPresetTable PtzPresetTable::decode(std::span<const uint8_t, kSize> bytes)
{
    PtzPresetTable t;
    keepImage(t.image, bytes);
    getArray(bytes, 0, t.defined);
    getTexts(bytes, kPresetNames, kPresetNameWidth, t.name);
    return t;
}

void PtzPresetTable::encode(std::span<uint8_t, kSize> out) const
{
    startFromImage(image, out);
    putArray(out, 0, defined);
    putTexts(out, kPresetNames, kPresetNameWidth, name);
}

// TileOrderFile -----------------------------------------------------------------------------

std::array<uint8_t, kServerCameraCount> TileOrderFile::identityOrder()
{
    // Tile i shows camera i+1: 1, 2, 3 and so on.
    std::array<uint8_t, kServerCameraCount> order {};
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint8_t>(i + 1);
    return order;
}

TileOrderFile TileOrderFile::decode(std::span<const uint8_t, kSize> bytes)
{
    TileOrderFile f;
    getArray(bytes, 0, f.tileOrder);
    getArray(bytes, kServerCameraCount, f.spare);
    // Only the tile order is checked; spare keeps its raw bytes. A tile at index 0 holding 0
    // becomes 1.
    for (std::size_t i = 0; i < f.tileOrder.size(); ++i)
        if (f.tileOrder[i] < 1 || f.tileOrder[i] > kServerCameraCount)
            f.tileOrder[i] = static_cast<uint8_t>(i + 1);
    return f;
}

void TileOrderFile::encode(std::span<uint8_t, kSize> out) const
{
    // TileOrderFile keeps no image, so only these two arrays are written into out.
    putArray(out, 0, tileOrder);
    putArray(out, kServerCameraCount, spare);
}

} // namespace qz::station
