// qzAccessConfigFile: the station's record-file routine by kind. The station uses one kind, the
// camera-list file VIEW.SYS of a recording folder: the tile order and the 32 camera names.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qz::inline station {

constexpr int16_t kConfigFileViewList = 8;

// The operation (RecordFileOperation) on the record file of the kind at the path, the kind
// being its handle number. VIEW.SYS reads into gTileOrder (entries outside 1..32 become the
// tile's own camera) and the camera names of gServerConfig, and writes them back over the
// first 1,952 bytes. Every failure is ignored; kinds other than VIEW.SYS do nothing.
void qzAccessConfigFile(uint8_t operation, int16_t kind, const std::filesystem::path& path);

} // namespace qz::station
