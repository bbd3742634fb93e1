// qzAccessStationFile: the only access to SYSTEM\RUDAV.SYS. Callers use the sequences
// 1, 3, 2 (load), 1, 4, 2 (save) and 1, 4, 3, 2 (save and read back).
#pragma once

#include <cstdint>
#include <filesystem>

namespace qz::inline station {

struct StationConfig;

// The longest RUDAV.SYS: the record, and room for a later version's longer record after it, whose
// bytes a save keeps. A longer file is damaged: it is neither read, written nor backed up.
constexpr uint64_t kStationFileMaxSize = 65536;

enum StationFileOp : uint8_t {
    StationFileTouch = 0, // open and close at once; creates an empty file when missing
    StationFileOpen = 1,
    StationFileClose = 2,
    StationFileRead = 3, // whole record into gStationConfig from the current position
    StationFileWrite = 4, // whole gStationConfig at the current position, then back to byte 0
};

// A failed operation has no effect and the caller goes on. Reading and writing only work on
// file number 1. A write replaces the whole file at once (the record and whatever follows it go
// to a temporary file renamed over the old one), so a failure never leaves half a record.
void qzAccessStationFile(uint8_t operation, int16_t fileNumber, const std::filesystem::path& path);

// The path of RUDAV.SYS in the process's SYSTEM folder.
std::filesystem::path stationConfigPath();

// Convenience forms of the fixed sequences on RUDAV.SYS.
void loadStationConfig(); // 1, 3, 2
void saveStationConfig(); // 1, 4, 2
void saveAndReloadStationConfig(); // 1, 4, 3, 2

// A settings dialog's OK: 1, 4, 3, 2 on gStationConfig, true when the record was written. When
// it was not, gStationConfig goes back to the record on disk, or to `previous` when the file
// cannot be opened at all.
bool saveSettingsRecord(const StationConfig& previous);

} // namespace qz::station
