// VIEW.SYS, the camera-list file of a recording folder: the camera shown at each tile position
// and the 32 camera names (Windows-1252, blank-padded to 60 bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qz {

constexpr std::size_t kViewFileNameWidth = 60;
constexpr std::size_t kViewFileNamesOffset = 32;
constexpr std::size_t kViewFileSize = kViewFileNamesOffset + 32 * kViewFileNameWidth;
static_assert(kViewFileSize == 1952);

struct ViewFileRecord {
    std::array<uint8_t, 32> tileOrder {}; // camera at tile position 1..32
    std::array<std::string, 32> cameraNames; // camera 1..32 at index 0..31, Windows-1252, trimmed

    // Nothing when fewer than 1,952 bytes are given.
    static std::optional<ViewFileRecord> decode(std::span<const uint8_t> bytes);
    // Writes the 1,952 bytes; names longer than 60 bytes are cut. False when `out` is too short.
    bool encode(std::span<uint8_t> out) const;
    std::array<uint8_t, kViewFileSize> encode() const;
    bool operator==(const ViewFileRecord&) const = default;
};

// Offset of the name of camera n (1..32).
constexpr std::size_t viewFileNameOffset(int camera)
{
    return kViewFileNamesOffset + kViewFileNameWidth * static_cast<std::size_t>(camera - 1);
}

} // namespace qz
