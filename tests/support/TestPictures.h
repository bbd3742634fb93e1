// Pictures built in code for the image tests and benchmarks.
#pragma once

#include "platform/imaging/Image.h"
#include "platform/imaging/Jpeg.h"
#include "platform/imaging/PackedBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qz::test {

inline RgbImage flatPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    RgbImage img;
    img.allocate(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = img.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    return img;
}

inline void fillRect(RgbImage& img, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            uint8_t* p = img.row(y) + x * 3;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
}

// A camera-like scene with detail at every scale: a sky gradient, a ground of fine stripes and
// checks, discs with sharp edges, and a little noise, so that decoders and resamplers do real
// work (a flat picture would flatter them).
inline RgbImage scenePicture(int width, int height)
{
    RgbImage img;
    img.allocate(width, height);
    uint32_t seed = 12345;
    const int horizon = height * 2 / 5;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = img.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            int r, g, b;
            if (y < horizon) {
                r = 90 + 80 * y / horizon;
                g = 140 + 60 * y / horizon;
                b = 230 - 20 * y / horizon;
            } else {
                const bool stripe = ((x / 3) + (y / 5)) % 2 == 0;
                const bool check = ((x / 24) + (y / 24)) % 2 == 0;
                r = (stripe ? 120 : 70) + (check ? 40 : 0);
                g = (stripe ? 110 : 90) + (check ? 30 : 0);
                b = (stripe ? 60 : 40) + (check ? 10 : 0);
            }
            for (int k = 0; k < 5; ++k) {
                const int cx = width * (k + 1) / 6, cy = height / 2 + (k % 2 ? height / 6 : -height / 8);
                const int rad = height / (8 + k);
                const int dx = x - cx, dy = y - cy;
                if (dx * dx + dy * dy < rad * rad) {
                    r = 40 * k + 30;
                    g = 200 - 35 * k;
                    b = (dx > 0) ? 220 : 60;
                }
            }
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            p[0] = uint8_t(std::clamp(r + noise, 0, 255));
            p[1] = uint8_t(std::clamp(g + noise, 0, 255));
            p[2] = uint8_t(std::clamp(b + noise, 0, 255));
        }
    }
    return img;
}

inline std::vector<uint8_t> jpegOf(const RgbImage& img, int quality = 90)
{
    std::vector<uint8_t> out;
    encodeJpegToVector(img.view(), quality, out);
    return out;
}

inline std::vector<uint8_t> packedBitmapOf(const RgbImage& img)
{
    std::vector<uint8_t> out(packedBitmapSize(img.width(), img.height()));
    writePackedBitmap(img.view(), out.data());
    return out;
}

// Mean absolute difference of two pictures of the same size, over all channels.
inline double meanDifference(const PixelView& a, const PixelView& b)
{
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * 3; ++x)
            sum += std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
    return sum / (double(a.width) * a.height * 3);
}

} // namespace qz::test
