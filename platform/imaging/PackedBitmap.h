// The packed bitmap that crosses library boundaries: a 40-byte bitmap information header and,
// right behind it, 24-bit BGR rows bottom-up, no colour table. Its size is always
// 40 + width x height x 3: rows are not padded to 4 bytes (all picture sizes of the system have
// widths that are multiples of 4, where the two agree), so nothing is read or written past that
// size for any width.
#pragma once

#include "platform/imaging/Image.h"

#include <cstddef>
#include <cstdint>

namespace qz {

constexpr size_t kPackedBitmapHeaderSize = 40;

constexpr uint64_t packedBitmapSize(int64_t width, int64_t height)
{
    return kPackedBitmapHeaderSize + uint64_t(width) * uint64_t(height) * 3;
}

struct PackedBitmapInfo {
    int width = 0;
    int height = 0; // absolute value
    bool topDown = false; // the header's height was negative
};

// Reads the header. False unless it describes 24 bits a pixel, no compression, a width above
// 0, a height other than 0 and a size within the limits.
bool readPackedBitmapInfo(const uint8_t* bitmap, PackedBitmapInfo& info, int maxWidth = kMaxPictureSide,
    int maxHeight = kMaxPictureSide);

// The pixels behind the header, as a top-down view.
PixelView packedBitmapPixels(const uint8_t* bitmap, const PackedBitmapInfo& info);

// Writes the header (positive height) and the pixels, bottom-up BGR, into `out`, which must hold
// packedBitmapSize(width, height) bytes.
void writePackedBitmap(const PixelView& pixels, uint8_t* out);

} // namespace qz
