// Small pictures for the viewer's tests: a JPEG of one colour, and reading a colour back.
#pragma once

#include "platform/draw/DrawTarget.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/Jpeg.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qz::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline std::vector<uint8_t> solidJpeg(Rgb c, int width = 64, int height = 48)
{
    RgbImage image;
    image.allocate(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.row(y) + x * 3;
            p[0] = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g),
            p[2] = static_cast<uint8_t>(c.b);
        }
    std::vector<uint8_t> jpeg;
    encodeJpegToVector(image.view(), 95, jpeg);
    return jpeg;
}

// The colour that encodes a camera and an entry of the recordings the tests write.
inline Rgb colourOf(int camera, int entry)
{
    return { camera * 7 % 256, entry * 13 % 256, 128 };
}

inline Rgb pixelAt(const DrawTarget& target, int x, int y)
{
    Rgb c;
    target.read([&](const PixelView& v) {
        const uint8_t* p = v.row(y) + x * 3;
        c = { p[0], p[1], p[2] };
    });
    return c;
}

// Within the few steps that JPEG coding moves a flat colour.
inline bool near(Rgb a, Rgb b, int tolerance = 6)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance
        && std::abs(a.b - b.b) <= tolerance;
}

} // namespace qz::test
