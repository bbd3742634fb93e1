// Open record files by handle number, as the station's file routines keep them: a file is opened
// under a number, read and written at offsets, and closed. Links are not followed.
#pragma once

#include "platform/files/File.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace qz::inline station {

class RecordFileTable {
public:
    static constexpr int kHandles = 16;

    RecordFileTable();
    ~RecordFileTable();
    RecordFileTable(const RecordFileTable&) = delete;
    RecordFileTable& operator=(const RecordFileTable&) = delete;

    // Creates the file when missing (an existing one is kept as it is). False on failure.
    static bool create(const std::filesystem::path& path);
    // Opens an existing file for reading and writing (for reading only when it may not be
    // written) under the handle number, closing what that number held. False on failure.
    bool open(int handle, const std::filesystem::path& path);
    void close(int handle);
    void closeAll();
    bool isOpen(int handle) const;

    // Bytes read from the offset into the buffer (fewer at the end of the file); 0 when the
    // handle is not open or the read fails.
    std::size_t readAt(int handle, uint64_t offset, std::span<uint8_t> buffer) const;
    // Writes everything at the offset. False when the handle is not open or not all could be
    // written.
    bool writeAt(int handle, uint64_t offset, std::span<const uint8_t> bytes);

private:
    std::array<File, kHandles + 1> files_;
};

} // namespace qz::station
