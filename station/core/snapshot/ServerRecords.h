// The records of the server's configuration snapshot, as far as the station reads them. Each is
// read field by field at its offsets; the ranges the station does not read are kept as they came
// (the record's image), so a record written back holds what was read.
//
// Arrays are indexed from 0 for camera, module, input or preset 1; element() below gives the
// 1-based, range-checked access that numbers from a server or a file need.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qz::inline station {

// Element n (1-based) of an array, or nullptr when n is out of range.
template <typename A> auto element(A& array, int n) -> decltype(&array[0])
{
    return (n >= 1 && static_cast<std::size_t>(n) <= array.size()) ? &array[static_cast<std::size_t>(n) - 1]
                                                                   : nullptr;
}

constexpr int kServerCameraCount = 32;
constexpr int kIoModuleCount = 16;
constexpr int kIoPointCount = 8;
constexpr int kPresetCount = 32;
constexpr std::size_t kCameraNameWidth = 60;

// ServerState: the server's state (qzTemp1.TMP).
struct ServerState {
    static constexpr std::size_t kSize = 1136;
    static constexpr uint8_t kAdjustIdle = 9;
    static constexpr uint8_t kAdjustOpen = 10;

    std::array<uint8_t, 16> boardModel {};
    std::array<uint8_t, kServerCameraCount> cameraEnabled {};
    uint8_t cameraCount = 0;
    uint8_t adjustLock = kAdjustIdle;
    uint8_t panelState = 1;
    uint8_t callReason = 0; // 0 none, 1 panic, 2 input alarm, 3 alarm, 4 message
    std::array<int16_t, kServerCameraCount> inputAlarm {};
    std::array<int16_t, kServerCameraCount> inputAlarmDevice {};
    std::array<int16_t, kServerCameraCount> inputAlarmInput {};
    int16_t panicFlag = 0;
    int16_t panicDevice = 0;
    int16_t panicInput = 0;
    int16_t alarmFlag = 0;
    int16_t alarmDevice = 0;
    int16_t alarmInput = 0;
    int16_t messageFlag = 0;
    std::string message; // Windows-1252, trimmed
    // web, recording, inputs, digital sequence, analog sequence, speaker, a seventh not shown
    std::array<uint8_t, 7> serviceFlags {};

    std::array<uint8_t, kSize> image {};

    // The state of no server: the picture adjustment idle (9), the panel state 1, all else zero.
    static ServerState idle();
    static ServerState decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
};

// IoModuleState: the live state of one input/output module (16 in qzTemp2.TMP).
struct IoModuleState {
    static constexpr std::size_t kSize = 832;

    int16_t configured = 0;
    uint8_t kind = 0; // 1..9
    std::string name; // 6 characters
    std::string extra; // 2 characters
    int16_t present = 0;
    std::array<uint8_t, kIoPointCount> inputActive {};
    std::array<uint8_t, kIoPointCount> outputState {}; // 0 off, 1 on, 2 on by schedule
    std::array<uint8_t, kIoPointCount> pointFlags {}; // a third flag per point, not shown
    uint8_t armMask = 0; // bit n-1: input n armed
    std::array<uint8_t, 2> armFlags {}; // the two flag bytes after the arm mask

    std::array<uint8_t, kSize> image {};

    static IoModuleState decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
};

struct ServerCameraConfig {
    static constexpr std::size_t kSize = 3433;

    uint8_t seqAnalogOption = 0;
    std::array<std::string, kServerCameraCount> cameraName; // Windows-1252, trimmed
    std::array<uint8_t, kServerCameraCount> ptzEnabled {};
    uint8_t seqAnalogEnabled = 0;
    std::array<uint8_t, kServerCameraCount> cameraMovable {};
};

struct ServerCommConfig {
    static constexpr std::size_t kSize = 626;
    static constexpr std::size_t kComputerNameWidth = 128;

    std::string computerName; // Windows-1252, trimmed
};

struct PtzConfig {
    static constexpr std::size_t kSize = 672;
    static constexpr uint8_t kKindSixteenPresets = 50;

    std::array<uint8_t, kServerCameraCount> kind {};
    std::array<int16_t, kServerCameraCount> autoPan {};
    std::array<uint8_t, kServerCameraCount> speed {};
    std::array<int16_t, kServerCameraCount> presetTour {};
};

// ServerConfig: the server's configuration (NORV.SYS).
struct ServerConfig {
    static constexpr std::size_t kSize = 20585;
    static constexpr std::size_t kCameraOffset = 60;
    static constexpr std::size_t kCommOffset = 19287;
    static constexpr std::size_t kPtzOffset = 19913;

    int16_t onScreenKeyboard = 0;
    int16_t dualScreen = 0;
    ServerCameraConfig camera;
    ServerCommConfig comm;
    PtzConfig ptz;

    std::array<uint8_t, kSize> image {};

    static ServerConfig decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
};

struct IoModuleHead {
    static constexpr std::size_t kSize = 74;
    uint8_t inUse = 0;
    int16_t enabled = 0;
    std::string name;
};

struct IoInputConfig {
    static constexpr std::size_t kSize = 5010;
    uint8_t inUse = 0;
    std::array<uint8_t, kIoPointCount> enabled {};
    std::array<std::string, kIoPointCount> name;
};

struct IoOutputConfig {
    static constexpr std::size_t kSize = 3498;
    uint8_t inUse = 0;
    uint8_t showWhenOn = 0;
    std::array<std::string, kIoPointCount> name;
    std::array<uint8_t, kIoPointCount> enabled {};
    std::array<uint8_t, kIoPointCount> locked {};
};

// IoModuleConfig: the configuration of one input/output module (16 in NORV_MOD.SYS).
struct IoModuleConfig {
    static constexpr std::size_t kSize = IoModuleHead::kSize + IoInputConfig::kSize + IoOutputConfig::kSize;

    IoModuleHead head;
    IoInputConfig input;
    IoOutputConfig output;

    std::array<uint8_t, kSize> image {};

    static IoModuleConfig decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
};
static_assert(IoModuleConfig::kSize == 8582);

// PtzPresetTable: the presets of one camera (32 in NORV_PRE.SYS).
struct PtzPresetTable {
    static constexpr std::size_t kSize = 2048;

    std::array<int16_t, kPresetCount> defined {}; // -1 = preset n defined
    std::array<std::string, kPresetCount> name;

    std::array<uint8_t, kSize> image {};

    static PtzPresetTable decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
};

// The tile order (NORV_MOS.SYS): the camera shown at each tile position, then 32 bytes the
// station does not use.
struct TileOrderFile {
    static constexpr std::size_t kSize = 64;

    std::array<uint8_t, kServerCameraCount> tileOrder {};
    std::array<uint8_t, kServerCameraCount> spare {};

    // Tile n shows camera n.
    static std::array<uint8_t, kServerCameraCount> identityOrder();
    // Entries outside 1..32 become the tile's own camera, so the order never names a camera
    // that does not exist.
    static TileOrderFile decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
};

} // namespace qz::station
