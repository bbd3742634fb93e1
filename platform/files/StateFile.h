// State files: the records, settings and logs a program keeps between runs. Each has a format
// that bounds its size. A pipe, socket, device or folder in a state file's place (or a link to
// one), or a file longer than its format can be, is damaged: it is never waited on, never read
// past that size, and never copied.
#pragma once

#include "platform/files/File.h"

#include <cstdint>
#include <filesystem>

namespace qz {

struct StateFileSize {
    uint64_t min = 0; // a shorter file holds no record at all
    uint64_t max = UINT64_MAX;
};

// The options every open of a state file uses: regular files only, opened without waiting, none
// longer than `maxSize`.
constexpr FileOptions stateFileOptions(uint64_t maxSize, bool followLinks = true)
{
    return { .followLinks = followLinks, .regularOnly = true, .maxSize = maxSize };
}

// A regular file (through links) whose size lies within the bounds; asked without opening it.
bool isStateFile(const std::filesystem::path& path, StateFileSize size);

// Copies `from` (a state file within the bounds, not a link) to `to` through a temporary file
// renamed over it, never writing through a link at `to`. Nothing is copied when the copy would
// leave the target's disk with less free space than it keeps in reserve. False when nothing was
// copied.
bool copyStateFile(const std::filesystem::path& from, const std::filesystem::path& to, StateFileSize size);

} // namespace qz
