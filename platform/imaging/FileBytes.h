// Whole files in and out of memory, for the picture readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qz {

// Reads the whole file. False when it cannot be opened or read, or holds more than maxBytes.
bool readFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes);

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so a failed
// write leaves the old file as it was.
bool replaceFileBytes(const char* path, std::span<const uint8_t> bytes);

// A file written under a new name of its own beside `path` and renamed over `path` once whole:
// whatever stands at `path` meanwhile (a link planted there included) is replaced, never written
// through, and a write that fails or is given up leaves it as it was. The file is readable by
// all, as an exported picture is.
class ReplacingFile {
public:
    // Creates the temporary file; open() tells whether it could be.
    explicit ReplacingFile(const char* path);
    ~ReplacingFile(); // gives up what was not committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closes the file and renames it over the path; false (and nothing left) when either fails.
    bool commit();

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

} // namespace qz
