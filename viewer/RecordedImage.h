// Reading one found image back from its file: the index entry, then the JPEG data, each checked
// against the file and the buffer before anything is read into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace qz::viewer {

struct RecordedImage {
    uint8_t camera = 0;
    uint32_t size = 0; // JPEG bytes at the start of the buffer
};

// Reads entry `entryNumber` (1-based) of the file and its JPEG into `buffer` from byte 0.
// Nothing when the file cannot be opened or read, the entry lies outside the file's count, its
// camera is outside 1..32 or not `camera`, or its data run past the file or the buffer; the
// buffer is then left as it was unless the JPEG read itself failed.
std::optional<RecordedImage> readRecordedImage(
    const std::filesystem::path& file, int entryNumber, uint8_t camera, std::span<uint8_t> buffer);

} // namespace qz::viewer
