#include "platform/capture/FrameConversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <linux/videodev2.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace qz {
namespace {

// Room behind the frame and behind each output row: the scaler's vector code reads and writes
// whole blocks.
constexpr size_t kSlack = 256;

bool compressed(uint32_t f)
{
    return f == V4L2_PIX_FMT_MJPEG || f == V4L2_PIX_FMT_JPEG;
}

bool bayer(uint32_t f)
{
    return f == V4L2_PIX_FMT_SBGGR8 || f == V4L2_PIX_FMT_SGBRG8 || f == V4L2_PIX_FMT_SGRBG8
        || f == V4L2_PIX_FMT_SRGGB8;
}

// The swscale format a raw format is read as (NV16 after its chroma is split into planes, YV12
// with its chroma planes swapped); AV_PIX_FMT_NONE for any other.
AVPixelFormat scalerFormat(uint32_t f)
{
    switch (f) {
    case V4L2_PIX_FMT_BGR24:
        return AV_PIX_FMT_BGR24;
    case V4L2_PIX_FMT_RGB24:
        return AV_PIX_FMT_RGB24;
    case V4L2_PIX_FMT_YUYV:
        return AV_PIX_FMT_YUYV422;
    case V4L2_PIX_FMT_UYVY:
        return AV_PIX_FMT_UYVY422;
    case V4L2_PIX_FMT_YVYU:
        return AV_PIX_FMT_YVYU422;
    case V4L2_PIX_FMT_NV12:
        return AV_PIX_FMT_NV12;
    case V4L2_PIX_FMT_NV16:
        return AV_PIX_FMT_YUV422P;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return AV_PIX_FMT_YUV420P;
    case V4L2_PIX_FMT_RGB565:
        return AV_PIX_FMT_RGB565LE;
    case V4L2_PIX_FMT_SBGGR8:
        return AV_PIX_FMT_BAYER_BGGR8;
    case V4L2_PIX_FMT_SGBRG8:
        return AV_PIX_FMT_BAYER_GBRG8;
    case V4L2_PIX_FMT_SGRBG8:
        return AV_PIX_FMT_BAYER_GRBG8;
    case V4L2_PIX_FMT_SRGGB8:
        return AV_PIX_FMT_BAYER_RGGB8;
    case V4L2_PIX_FMT_GREY:
        return AV_PIX_FMT_GRAY8;
    default:
        return AV_PIX_FMT_NONE;
    }
}

bool yuv(uint32_t f)
{
    switch (f) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_NV16:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return true;
    default:
        return false;
    }
}

// The shortest line of the first plane.
size_t lineBytes(uint32_t f, int width)
{
    const size_t w = size_t(width);
    switch (f) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
        return w * 3;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
        return (w + 1) / 2 * 4;
    case V4L2_PIX_FMT_RGB565:
        return w * 2;
    default:
        return w;
    }
}

// The planes of a raw frame: where each starts, its line stride, its rows and its shortest line.
struct Plane {
    size_t offset = 0;
    size_t stride = 0;
    size_t rows = 0;
    size_t line = 0;
};
struct Layout {
    Plane planes[3];
    int count = 0;
    size_t bytes = 0; // up to the end of the last plane's last line
};

// As V4L2 lays out one buffer: the chroma lines of a planar format scale with the first plane's
// (half of it for YU12 and YV12, rounded up; the whole of it, made even, for NV12 and NV16), and
// an odd side keeps its last chroma sample.
Layout layoutOf(uint32_t f, int width, int height, uint32_t bytesPerLine)
{
    Layout l;
    const size_t w = size_t(width), h = size_t(height), cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t stride = std::max<size_t>(bytesPerLine, lineBytes(f, width));
    auto add = [&](size_t planeStride, size_t rows, size_t line) {
        const size_t offset = l.count == 0
            ? 0
            : l.planes[l.count - 1].offset + l.planes[l.count - 1].stride * l.planes[l.count - 1].rows;
        l.planes[l.count++] = { offset, planeStride, rows, line };
        l.bytes = offset + planeStride * (rows - 1) + line;
    };
    add(stride, h, lineBytes(f, width));
    switch (f) {
    case V4L2_PIX_FMT_NV12:
        add((stride + 1) & ~size_t(1), ch, cw * 2);
        break;
    case V4L2_PIX_FMT_NV16:
        add((stride + 1) & ~size_t(1), h, cw * 2);
        break;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        add((stride + 1) / 2, ch, cw);
        add((stride + 1) / 2, ch, cw);
        break;
    default:
        break;
    }
    return l;
}

} // namespace

bool bgrToBottomUp(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out)
{
    const size_t row = size_t(width) * 3;
    if (width <= 0 || height <= 0 || stride < row) return false;
    if (in.size() < stride * size_t(height - 1) + row || out.size() < row * size_t(height)) return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(height - 1 - y) * row, in.data() + size_t(y) * stride, row);
    return true;
}

bool sameShape(int frameWidth, int frameHeight, int shapeWidth, int shapeHeight)
{
    const int64_t across = int64_t(frameWidth) * shapeHeight, down = int64_t(shapeWidth) * frameHeight;
    return std::abs(across - down) * 50 <= down;
}

FrameCrop pictureCrop(int frameWidth, int frameHeight, int shapeWidth, int shapeHeight)
{
    if (shapeWidth <= 0 || shapeHeight <= 0 || sameShape(frameWidth, frameHeight, shapeWidth, shapeHeight))
        return { 0, 0, frameWidth, frameHeight };
    int64_t w = frameWidth, h = frameHeight;
    if (w * shapeHeight > h * shapeWidth)
        w = std::max<int64_t>(1, (h * shapeWidth * 2 + shapeHeight) / (shapeHeight * 2));
    else
        h = std::max<int64_t>(1, (w * shapeHeight * 2 + shapeWidth) / (shapeWidth * 2));
    return { int((frameWidth - w) / 2) & ~3, int((frameHeight - h) / 2) & ~3, int(w), int(h) };
}

bool convertibleFrames(uint32_t pixelFormat, int width, int height)
{
    if (!validPictureSize(width, height)) return false;
    if (compressed(pixelFormat)) return true;
    if (scalerFormat(pixelFormat) == AV_PIX_FMT_NONE) return false;
    // The demosaic works on whole 2 x 2 cells, and with a side of one cell it reads scratch rows
    // it never filled.
    return !bayer(pixelFormat) || (width % 2 == 0 && height % 2 == 0 && width >= 4 && height >= 4);
}

FrameConverter::FrameConverter(const DeviceFormat& from, int width, int height)
    : from_(from)
    , width_(width)
    , height_(height)
{
    if (!convertibleFrames(from.pixelFormat, from.width, from.height) || !validPictureSize(width, height))
        return;
    topDownStride_ = (size_t(width) * 3 + 63) / 64 * 64;
    topDown_.resize(topDownStride_ * size_t(height) + kSlack);
    out_.resize(size_t(width) * size_t(height) * 3);
    valid_ = true;
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(scaler_);
}

bool FrameConverter::scale(
    int sourceFormat, int width, int height, const uint8_t* const planes[4], const int strides[4])
{
    if (!scaler_ || width != scalerWidth_ || height != scalerHeight_) {
        sws_freeContext(scaler_);
        scalerWidth_ = width;
        scalerHeight_ = height;
        scaler_ = sws_getContext(width, height, AVPixelFormat(sourceFormat), width_, height_,
            AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_) return false;
        if (yuv(from_.pixelFormat)) {
            const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler_, bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
        }
    }
    uint8_t* dst[4] = { topDown_.data(), nullptr, nullptr, nullptr };
    const int dstStrides[4] = { int(topDownStride_), 0, 0, 0 };
    if (sws_scale(scaler_, planes, strides, 0, height, dst, dstStrides) != height_) return false;
    return bgrToBottomUp(topDown_, topDownStride_, width_, height_, out_);
}

bool FrameConverter::convertRaw(std::span<const uint8_t> frame)
{
    const uint32_t f = from_.pixelFormat;
    const int w = from_.width, h = from_.height;
    const Layout l = layoutOf(f, w, h, from_.bytesPerLine);
    if (frame.size() < l.bytes) return false;
    // A copy with room behind it, so no read of the scaler goes past what is ours.
    const size_t used = std::min(frame.size(),
        l.planes[l.count - 1].offset + l.planes[l.count - 1].stride * l.planes[l.count - 1].rows);
    source_.resize(used + kSlack);
    std::memcpy(source_.data(), frame.data(), used);
    std::fill(source_.begin() + ptrdiff_t(used), source_.end(), uint8_t(0));

    const uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int i = 0; i < l.count; ++i) {
        planes[i] = source_.data() + l.planes[i].offset;
        strides[i] = int(l.planes[i].stride);
    }
    if (f == V4L2_PIX_FMT_YVU420) {
        std::swap(planes[1], planes[2]);
    } else if (f == V4L2_PIX_FMT_NV16) {
        // Cb and Cr interleaved into two planes of half the width.
        const Plane& uv = l.planes[1];
        const size_t cw = (size_t(w) + 1) / 2, rows = uv.rows;
        chroma_.resize(cw * rows * 2 + kSlack);
        uint8_t* cb = chroma_.data();
        uint8_t* cr = cb + cw * rows;
        for (size_t y = 0; y < rows; ++y) {
            const uint8_t* s = source_.data() + uv.offset + y * uv.stride;
            for (size_t x = 0; x < cw; ++x) {
                cb[y * cw + x] = s[2 * x];
                cr[y * cw + x] = s[2 * x + 1];
            }
        }
        planes[1] = cb;
        planes[2] = cr;
        strides[1] = strides[2] = int(cw);
    }
    return scale(scalerFormat(f), w, h, planes, strides);
}

bool FrameConverter::convertJpeg(std::span<const uint8_t> frame)
{
    if (!jpeg_.decode(frame, decoded_, 1, DecodeSpeed::Exact)) return false;
    source_.resize(decoded_.byteSize() + kSlack);
    std::memcpy(source_.data(), decoded_.data(), decoded_.byteSize());
    const uint8_t* planes[4] = { source_.data(), nullptr, nullptr, nullptr };
    const int strides[4] = { int(decoded_.stride()), 0, 0, 0 };
    // The picture's own size: a camera may send another than the one it was set to.
    return scale(AV_PIX_FMT_RGB24, decoded_.width(), decoded_.height(), planes, strides);
}

std::span<const uint8_t> FrameConverter::convert(std::span<const uint8_t> frame)
{
    if (!valid_ || frame.empty()) return {};
    const bool ok = compressed(from_.pixelFormat) ? convertJpeg(frame) : convertRaw(frame);
    if (!ok) return {};
    return out_;
}

} // namespace qz
