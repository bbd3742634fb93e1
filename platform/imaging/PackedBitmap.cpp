/*
 * Reads and writes an uncompressed 24-bit bitmap: a header of little-endian fields, then BGR rows
 * of width x 3 bytes. readPackedBitmapInfo checks the header and takes a negative height as
 * top-down rows. packedBitmapPixels turns that into a view, and writePackedBitmap writes a
 * bottom-up header and fills rows through that same view.
 */
#include "platform/imaging/PackedBitmap.h"

#include "platform/imaging/Endian.h"

#include <cstring>

namespace qz {

bool readPackedBitmapInfo(const uint8_t* bitmap, PackedBitmapInfo& info, int maxWidth, int maxHeight)
{
    if (!bitmap) return false;
    const int32_t width = readLe32s(bitmap + 4);
    const int32_t height = readLe32s(bitmap + 8);
    const uint16_t bits = readLe16(bitmap + 14);
    const uint32_t compression = readLe32(bitmap + 16);
    // Negating in 64 bits means a height of INT32_MIN gives a row count that validPictureSize
    // rejects instead of overflowing.
    const int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
    if (bits != 24 || compression != 0 || !validPictureSize(width, rows, maxWidth, maxHeight)) return false;
    info.width = width;
    info.height = static_cast<int>(rows);
    info.topDown = height < 0;
    return true;
}

PixelView packedBitmapPixels(const uint8_t* bitmap, const PackedBitmapInfo& info)
{
    const ptrdiff_t rowBytes = ptrdiff_t(info.width) * 3;
    const uint8_t* pixels = bitmap + kPackedBitmapHeaderSize;
    if (info.topDown) return { pixels, info.width, info.height, rowBytes, ChannelOrder::Bgr };
    // Bottom-up: the top row on screen is last in memory; with width 2 and height 2 it starts 6
    // bytes after the header.
    return { pixels + (info.height - 1) * rowBytes, info.width, info.height, -rowBytes, ChannelOrder::Bgr };
}

void writePackedBitmap(const PixelView& pixels, uint8_t* out)
{
    const uint32_t imageBytes = uint32_t(pixels.width) * uint32_t(pixels.height) * 3;
    std::memset(out, 0, kPackedBitmapHeaderSize);
    writeLe32(out, 40);
    writeLe32(out + 4, uint32_t(pixels.width));
    writeLe32(out + 8, uint32_t(pixels.height));
    writeLe16(out + 12, 1);
    writeLe16(out + 14, 24);
    writeLe32(out + 20, imageBytes);
    const PackedBitmapInfo info { pixels.width, pixels.height, false };
    const PixelView view = packedBitmapPixels(out, info);
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* s = pixels.row(y);
        // The view is read-only, but it points into `out`, which this function writes.
        auto* d = const_cast<uint8_t*>(view.row(y));
        if (pixels.order == ChannelOrder::Bgr) {
            std::memmove(d, s, size_t(pixels.width) * 3);
            continue;
        }
        for (int x = 0; x < pixels.width; ++x, s += 3, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
}

} // namespace qz
