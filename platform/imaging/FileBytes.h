// Whole files in and out of memory, for the picture readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz {

// Reads the whole file. False when it cannot be opened or read, or holds more than maxBytes.
bool readFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes);

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so a failed
// write leaves the old file as it was.
bool replaceFileBytes(const char* path, std::span<const uint8_t> bytes);

} // namespace qz
