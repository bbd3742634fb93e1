// The station's configuration record StationConfig (SYSTEM\RUDAV.SYS) with its two parts that the
// settings dialogs edit, DiskUnitConfig and CommConfig. Read and written field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qz::inline station {

// Ten recording disk units, numbered 1..10 and kept at index 0..9.
struct DiskUnitConfig {
    static constexpr std::size_t kSize = 231;
    static constexpr int kUnits = 10;

    uint8_t configured = 0;
    std::array<int64_t, kUnits> reservedA {}; // fixed-point values (value x 10,000)
    std::array<int64_t, kUnits> reservedB {};
    std::array<int16_t, kUnits> selected {}; // -1 = unit in use
    std::array<std::string, kUnits> drive {}; // "C:", Windows-1252, trimmed
    std::array<uint8_t, kUnits> reservePercent {};
    std::array<uint8_t, kUnits> alertEnabled {};
    std::array<uint8_t, kUnits> alertPercent {};

    bool operator==(const DiskUnitConfig&) const = default;
};

struct CommConfig {
    static constexpr std::size_t kSize = 151;
    static constexpr std::size_t kComputerNameWidth = 128;
    static constexpr std::size_t kOwnIpWidth = 15;

    std::string computerName; // Windows-1252, trimmed; blank = the system's computer name
    uint8_t modem = 0; // telephony device index + 1; 0 = no modem
    uint8_t dialAttempts = 0;
    int16_t redialWait = 0;
    uint8_t rings = 0;
    uint8_t reserved133 = 0;
    std::string dialMode; // "T" or "P"
    uint8_t networkEnabled = 0; // 1 = enabled
    std::string ownIp;

    bool operator==(const CommConfig&) const = default;
};

struct StationConfig {
    static constexpr std::size_t kSize = 1214;
    static constexpr std::size_t kNameTableSize = 775;
    static constexpr std::size_t kDiskOffset = 832;
    static constexpr std::size_t kCommOffset = 1063;

    int16_t version = 0;
    int16_t reserved2 = 0;
    int16_t runningFlag = 0; // -1 while the station runs
    int16_t dvrMode = 0; // -1: kiosk (shell, Ctrl+Alt+Del locked, shut down at the end)
    std::array<int16_t, 4> reserved8 {};
    int16_t soundEnabled = 0;
    int16_t emptyFlag = 0; // -1: freshly created, never used
    std::array<int16_t, 4> reserved20 {};
    std::array<uint8_t, 9> reserved28 {};
    uint8_t logIndex = 1; // 1..10
    uint8_t reserved38 = 0;
    uint8_t mosaicStyle = 1; // 1..7
    std::array<uint8_t, 2> reserved40 {};
    uint8_t selectedCamera = 1; // 1..32
    std::array<uint8_t, 4> largeCell { 1, 1, 1, 1 }; // 1..32, one per page of style 4
    std::array<uint8_t, 2> reserved47 {};
    std::array<int32_t, 2> reserved49 {};
    std::array<uint8_t, kNameTableSize> nameTable {}; // TextPairTable, carried unchanged
    DiskUnitConfig disk;
    CommConfig comm;

    bool operator==(const StationConfig&) const = default;
};

// The values "createsys" writes.
StationConfig defaultStationConfig();

// Reads the record from the start of `data`. Bytes missing at the end (a short or truncated
// file) read as zeros, and every field used as an index is brought into its range, so no file
// content can make a later lookup go out of bounds.
StationConfig decodeStationConfig(std::span<const uint8_t> data);
void encodeStationConfig(const StationConfig& config, std::span<uint8_t, StationConfig::kSize> out);

// Clamps logIndex (1..10), mosaicStyle (1..7), selectedCamera and largeCell (1..32).
void clampStationConfigIndices(StationConfig& config);

// The record loaded at start; every writer changes it and rewrites it through
// qzAccessStationFile.
extern StationConfig gStationConfig;

} // namespace qz::station
