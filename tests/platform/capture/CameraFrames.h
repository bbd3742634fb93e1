// Camera frames of every format the backend takes, with the pictures ffmpeg reads from them (made
// once; see frames/README.md), laid out as V4L2 lays out one buffer, with or without padded lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <linux/videodev2.h>

namespace qz::test {

struct FrameFormat {
    const char* name; // of the fixture files
    uint32_t pixelFormat;
    int tolerance; // mean levels a channel may differ from ffmpeg's reading
};

// JPEG decoders upsample chroma each their own way.
inline const FrameFormat kFrameFormats[] = { { "bgr24", V4L2_PIX_FMT_BGR24, 2 },
    { "rgb24", V4L2_PIX_FMT_RGB24, 2 }, { "yuyv", V4L2_PIX_FMT_YUYV, 2 }, { "uyvy", V4L2_PIX_FMT_UYVY, 2 },
    { "yvyu", V4L2_PIX_FMT_YVYU, 2 }, { "nv12", V4L2_PIX_FMT_NV12, 2 }, { "nv16", V4L2_PIX_FMT_NV16, 2 },
    { "yu12", V4L2_PIX_FMT_YUV420, 2 }, { "yv12", V4L2_PIX_FMT_YVU420, 2 },
    { "rgb565", V4L2_PIX_FMT_RGB565, 2 }, { "bggr", V4L2_PIX_FMT_SBGGR8, 2 },
    { "gbrg", V4L2_PIX_FMT_SGBRG8, 2 }, { "grbg", V4L2_PIX_FMT_SGRBG8, 2 },
    { "rggb", V4L2_PIX_FMT_SRGGB8, 2 }, { "grey", V4L2_PIX_FMT_GREY, 2 }, { "mjpeg", V4L2_PIX_FMT_MJPEG, 4 },
    { "mjpeg", V4L2_PIX_FMT_JPEG, 4 } };

inline bool compressedFormat(uint32_t f)
{
    return f == V4L2_PIX_FMT_MJPEG || f == V4L2_PIX_FMT_JPEG;
}

inline bool bayerFormat(uint32_t f)
{
    return f == V4L2_PIX_FMT_SBGGR8 || f == V4L2_PIX_FMT_SGBRG8 || f == V4L2_PIX_FMT_SGRBG8
        || f == V4L2_PIX_FMT_SRGGB8;
}

// One plane of a raw frame: `line` bytes of pixels in each of `rows` lines. Its lines are
// `strideOf(bytesPerLine)` apart: V4L2's one-buffer rule makes chroma lines scale with the first
// plane's.
struct FramePlane {
    size_t line;
    size_t rows;
    int strideDivisor; // 1: the first plane's stride; 2: half of it
};

inline std::vector<FramePlane> framePlanes(uint32_t f, int width, int height)
{
    const size_t w = size_t(width), h = size_t(height), cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (f) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
        return { { w * 3, h, 1 } };
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
        return { { cw * 4, h, 1 } };
    case V4L2_PIX_FMT_RGB565:
        return { { w * 2, h, 1 } };
    case V4L2_PIX_FMT_NV12:
        return { { w, h, 1 }, { cw * 2, ch, 1 } };
    case V4L2_PIX_FMT_NV16:
        return { { w, h, 1 }, { cw * 2, h, 1 } };
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return { { w, h, 1 }, { cw, ch, 2 }, { cw, ch, 2 } };
    default:
        return { { w, h, 1 } };
    }
}

// A padded line of the first plane for that frame: a whole number of 32 bytes, and 32 more.
inline uint32_t paddedLine(uint32_t f, int width, int height)
{
    return uint32_t((framePlanes(f, width, height)[0].line + 31) / 32 * 32 + 32);
}

// The packed frame's lines moved `bytesPerLine` apart (chroma lines as the rule says), the
// padding filled with bytes that would show as noise.
inline std::vector<uint8_t> padLines(
    const std::vector<uint8_t>& packed, uint32_t f, int width, int height, uint32_t bytesPerLine)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    for (const FramePlane& p : framePlanes(f, width, height)) {
        const size_t stride = bytesPerLine / size_t(p.strideDivisor);
        for (size_t y = 0; y < p.rows; ++y, at += p.line) {
            out.insert(out.end(), packed.begin() + ptrdiff_t(at), packed.begin() + ptrdiff_t(at + p.line));
            for (size_t x = p.line; x < stride; ++x)
                out.push_back(uint8_t(0x5A + 77 * x));
        }
    }
    return out;
}

// The bytes of a frame of that format with lines `bytesPerLine` apart.
inline size_t frameSize(uint32_t f, int width, int height, uint32_t bytesPerLine)
{
    size_t n = 0;
    for (const FramePlane& p : framePlanes(f, width, height))
        n += std::max<size_t>(bytesPerLine / size_t(p.strideDivisor), p.line) * p.rows;
    return n;
}

inline std::vector<uint8_t> readFixture(const std::string& file)
{
    std::ifstream in(std::string(QZ_CAPTURE_FRAMES) + "/" + file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

struct CameraFrame {
    std::vector<uint8_t> frame; // as the camera gives it, lines packed
    std::vector<uint8_t> expected; // ffmpeg's reading: BGR, top-down
};

inline CameraFrame cameraFrame(const FrameFormat& f, int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return { readFixture(std::string(f.name) + "-" + size + ".raw"),
        readFixture(std::string(f.name) + "-" + size + ".bgr") };
}

// What ffmpeg reads from the 64 x 48 frame at a channel's 320 x 240, each 10 x 10 block
// averaged to one pixel (BGR, top-down).
inline std::vector<uint8_t> channelPictureBlocks(const FrameFormat& f)
{
    return readFixture(std::string(f.name) + "-64x48-320x240.bgr");
}

// A packed bitmap's 320 x 240 pixels (bottom-up) averaged as channelPictureBlocks are: 32 x 24,
// bottom-up.
inline std::vector<uint8_t> pictureBlocks(const uint8_t* pixels)
{
    std::vector<uint8_t> out;
    for (int by = 0; by < 24; ++by)
        for (int bx = 0; bx < 32; ++bx)
            for (int k = 0; k < 3; ++k) {
                int total = 0;
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 10; ++x)
                        total += pixels[(size_t(by * 10 + y) * 320 + size_t(bx * 10 + x)) * 3 + size_t(k)];
                out.push_back(uint8_t((total + 50) / 100));
            }
    return out;
}

// The mean difference of each channel between a bottom-up BGR picture and a top-down one of the
// same size, the larger of the three.
inline double meanDifference(
    const uint8_t* bottomUp, const std::vector<uint8_t>& topDown, int width, int height)
{
    double sum[3] = {};
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        for (size_t x = 0; x < row; ++x)
            sum[x % 3] += std::abs(
                int(bottomUp[size_t(height - 1 - y) * row + x]) - int(topDown[size_t(y) * row + x]));
    const double n = double(width) * height;
    return std::max({ sum[0] / n, sum[1] / n, sum[2] / n });
}

} // namespace qz::test
