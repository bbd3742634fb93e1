/*
 * Allocates and releases the owned 3- and 4-byte pictures and copies pixels into RGB views. Both
 * allocate methods keep a buffer already of the asked size and otherwise reset first, so any
 * failure leaves the image empty. copyPixels reads through the source's row(), which follows a
 * negative stride.
 */
#include "platform/imaging/Image.h"

#include <cstring>
#include <new>

namespace qz {

bool RgbImage::allocate(int width, int height, int maxWidth, int maxHeight)
{
    if (pixels_ && width == width_ && height == height_) return true;
    reset();
    if (!validPictureSize(width, height, maxWidth, maxHeight)) return false;
    try {
        // size_t products keep the size from overflowing int; at the default limits 2048 x 2048 x
        // 3 is 12,582,912 bytes.
        pixels_ = std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void RgbImage::reset()
{
    pixels_.reset();
    width_ = height_ = 0;
}

bool XrgbImage::allocate(int width, int height, int maxWidth, int maxHeight)
{
    if (pixels_ && width == width_ && height == height_) return true;
    reset();
    if (!validPictureSize(width, height, maxWidth, maxHeight)) return false;
    try {
        pixels_ = std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void XrgbImage::reset()
{
    pixels_.reset();
    width_ = height_ = 0;
}

void copyPixels(const PixelView& from, const RgbView& to)
{
    // The destination's size drives both loops; the source is read for that many rows and bytes.
    const size_t rowBytes = size_t(to.width) * 3;
    for (int y = 0; y < to.height; ++y) {
        const uint8_t* s = from.row(y);
        uint8_t* d = to.row(y);
        if (from.order == ChannelOrder::Rgb) {
            std::memcpy(d, s, rowBytes);
        } else {
            for (int x = 0; x < to.width; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
    }
}

void copyPixels(const XrgbImage& from, const RgbView& to)
{
    for (int y = 0; y < to.height; ++y) {
        const uint8_t* s = from.row(y);
        uint8_t* d = to.row(y);
        // Bytes B, G, R, 255 map to R = s[2], G = s[1], B = s[0]; the fourth byte is skipped.
        for (int x = 0; x < to.width; ++x, s += 4, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
}

} // namespace qz
