// The station's system files in SYSTEM (RUDAV.SYS, RUDAV_CT.SYS, NORV_SD1.SYS .. NORV_SD5.SYS),
// their creation with defaults, and the copies to and from the backup folder REDUVIVO.
#pragma once

#include "platform/files/StateFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace qz::inline station {

// In the order they are tested at start.
extern const std::array<const char*, 7> kSystemFileNames;

// qzCreateSystemFiles: RUDAV_CT.SYS (a new file only) with an empty head, then RUDAV.SYS with
// the default record; with flag -1 also the ten event logs. When RUDAV_CT.SYS cannot be created
// (it exists already, or the write fails) text 547 is shown and nothing else is created.
// Creates the SYSTEM folder when it is missing. Returns true when the files were created.
bool qzCreateSystemFiles(int16_t flag);

// The sizes a file of SYSTEM can have, by its name (compared without regard to case): a file
// outside them, or not a regular file, is damaged and counts as missing. Other *.SYS and *.LOG
// files get the widest bounds of their kind.
StateFileSize systemFileSize(std::string_view name);

// True when the folder holds a file whose name ends with the extension (".SYS", ".LOG"),
// compared without regard to case as a wildcard of the original matched it.
bool folderHoldsFiles(const std::filesystem::path& folder, std::string_view extension);

// Copies every such file of `from` into `to`, overwriting; failures are ignored. A damaged file
// (see systemFileSize) is not copied, nor one the target's disk has no room for.
void copyMatchingFiles(
    const std::filesystem::path& from, const std::filesystem::path& to, std::string_view extension);

// The Linux form of "clear the hidden and read-only attributes": the owner may write it.
void makePlainFile(const std::filesystem::path& file);

} // namespace qz::station
