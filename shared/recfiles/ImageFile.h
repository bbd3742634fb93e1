// A recorded-image file: a 16-byte head, an index of 500 entries of 20 bytes, then the JPEG data
// from byte 10,016 on, in storing order. Little-endian throughout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qz {

constexpr std::size_t kImageFileHeadSize = 16;
constexpr std::size_t kImageEntrySize = 20;
constexpr int kImageEntryCount = 500;
// Head and index together: the size of an empty file and the offset of the first JPEG.
constexpr std::size_t kImageIndexSize = kImageFileHeadSize + kImageEntrySize * kImageEntryCount;
static_assert(kImageIndexSize == 10016);

constexpr int16_t kImageFileMark = 2;

// Offset of entry n, counted from 0.
constexpr std::size_t imageEntryOffset(int n)
{
    return kImageFileHeadSize + kImageEntrySize * static_cast<std::size_t>(n);
}

struct ImageFileHead {
    int16_t mark = kImageFileMark;
    int16_t count = 0; // images in the file, 0..500
    std::array<uint8_t, 12> reserved {};

    // Nothing when fewer than 16 bytes are given.
    static std::optional<ImageFileHead> decode(std::span<const uint8_t> bytes);
    // Writes the 16 bytes at the start of `out`; false (nothing written) when it is too short.
    bool encode(std::span<uint8_t> out) const;

    // A count that an index can hold.
    bool countValid() const { return count >= 1 && count <= kImageEntryCount; }
    bool operator==(const ImageFileHead&) const = default;
};

struct ImageEntry {
    uint8_t camera = 0; // 1..32
    std::array<uint8_t, 3> reserved {};
    double time = 0; // local date and time of storing, OLE Automation date
    uint32_t size = 0; // length of the JPEG
    uint32_t offset = 0; // file offset of the JPEG

    static std::optional<ImageEntry> decode(std::span<const uint8_t> bytes);
    bool encode(std::span<uint8_t> out) const;

    // The JPEG lies wholly behind the index and inside a file of `fileSize` bytes.
    bool dataWithin(uint64_t fileSize) const
    {
        return size > 0 && offset >= kImageIndexSize && uint64_t { offset } + size <= fileSize;
    }
    bool operator==(const ImageEntry&) const = default;
};

// The first 10,016 bytes of a new file: mark 2, count 0, everything else zero.
std::array<uint8_t, kImageIndexSize> emptyImageIndex();

// Entry n (from 0) of an index read from a file's start; nothing when it lies outside the bytes
// given or n is outside 0..499.
std::optional<ImageEntry> imageEntryAt(std::span<const uint8_t> index, int n);

} // namespace qz
