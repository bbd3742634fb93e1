#include "platform/capture/FrameConversion.h"

#include "platform/imaging/Resize.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <libv4l-plugin.h>
#include <libv4lconvert.h>

namespace qz {
namespace {

bool fits(std::span<const uint8_t> in, size_t stride, size_t rowBytes, int width, int height,
    std::span<uint8_t> out)
{
    if (width <= 0 || height <= 0 || stride < rowBytes) return false;
    const size_t need = stride * size_t(height - 1) + rowBytes;
    return in.size() >= need && out.size() >= size_t(width) * size_t(height) * 3;
}

uint8_t clamp8(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Without a device node the converter still asks a few questions of "the device": it is told
// of a capture device and nothing more.
int noDeviceIoctl(void*, int, unsigned long request, void* arg)
{
    if (request == VIDIOC_QUERYCAP) {
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof *cap);
        std::memcpy(cap->driver, "norv", 5);
        std::memcpy(cap->card, "frames", 7);
        cap->capabilities = cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    errno = EINVAL;
    return -1;
}
ssize_t noDeviceRead(void*, int, void*, size_t)
{
    errno = EINVAL;
    return -1;
}
ssize_t noDeviceWrite(void*, int, const void*, size_t)
{
    errno = EINVAL;
    return -1;
}
const libv4l_dev_ops kNoDevice { nullptr, nullptr, noDeviceIoctl, noDeviceRead, noDeviceWrite, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

v4l2_format pixFormat(uint32_t pixelFormat, int width, int height, uint32_t bytesPerLine, uint32_t imageSize)
{
    v4l2_format f {};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.pixelformat = pixelFormat;
    f.fmt.pix.width = uint32_t(width);
    f.fmt.pix.height = uint32_t(height);
    f.fmt.pix.field = V4L2_FIELD_NONE;
    f.fmt.pix.bytesperline = bytesPerLine;
    f.fmt.pix.sizeimage = imageSize;
    return f;
}

bool compressed(uint32_t f)
{
    return f == V4L2_PIX_FMT_MJPEG || f == V4L2_PIX_FMT_JPEG;
}

// Bytes of a row of the format's first plane, when the device does not say.
uint32_t lineBytes(uint32_t f, int width)
{
    switch (f) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
        return uint32_t(width) * 3;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_RGB565:
        return uint32_t(width) * 2;
    default:
        return compressed(f) ? 0 : uint32_t(width);
    }
}

// The bytes a whole frame takes with rows that far apart: the library reads that many.
size_t frameBytes(uint32_t f, uint32_t line, int height)
{
    const size_t plane = size_t(line) * size_t(height);
    switch (f) {
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return plane + plane / 2;
    case V4L2_PIX_FMT_NV16:
        return plane * 2;
    default:
        return plane;
    }
}

} // namespace

bool bgrToBottomUp(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out)
{
    const size_t row = size_t(width) * 3;
    if (!fits(in, stride, row, width, height, out)) return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(height - 1 - y) * row, in.data() + size_t(y) * stride, row);
    return true;
}

bool yuyvToBottomUpBgr(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out)
{
    if (width % 2 != 0 || !fits(in, stride, size_t(width) * 2, width, height, out)) return false;
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = in.data() + size_t(y) * stride;
        uint8_t* d = out.data() + size_t(height - 1 - y) * row;
        for (int x = 0; x < width; x += 2, s += 4) {
            const int u = s[1] - 128, v = s[3] - 128;
            for (int k = 0; k < 2; ++k) {
                const int c = 298 * (s[2 * k] - 16);
                *d++ = clamp8((c + 516 * u + 128) >> 8);           // blue
                *d++ = clamp8((c - 100 * u - 208 * v + 128) >> 8); // green
                *d++ = clamp8((c + 409 * v + 128) >> 8);           // red
            }
        }
    }
    return true;
}

FrameConverter::FrameConverter(const DeviceFormat& from, int width, int height, int deviceDescriptor)
    : from_(from)
    , width_(width)
    , height_(height)
{
    if (!convertiblePixelFormat(from.pixelFormat) || !validPictureSize(from.width, from.height)
        || !validPictureSize(width, height))
        return;
    const size_t deviceBytes = size_t(from.width) * size_t(from.height) * 3;
    from_.bytesPerLine = std::max(from.bytesPerLine, lineBytes(from.pixelFormat, from.width));
    if (from.pixelFormat == V4L2_PIX_FMT_BGR24 || from.pixelFormat == V4L2_PIX_FMT_YUYV) {
        // Converted here: YUYV as the studio-range BT.601 that cameras send (the library would
        // read it as full range and grey the blacks).
    } else {
        convert_ = deviceDescriptor >= 0 ? v4lconvert_create(deviceDescriptor)
                                         : v4lconvert_create_with_dev_ops(-1, nullptr, &kNoDevice);
        if (!convert_) return;
        topDown_.resize(deviceBytes);
    }
    device_.resize(deviceBytes);
    valid_ = true;
}

FrameConverter::~FrameConverter()
{
    if (convert_) v4lconvert_destroy(convert_);
}

bool FrameConverter::toDeviceSize(std::span<const uint8_t> frame)
{
    const int w = from_.width, h = from_.height;
    const size_t row = size_t(w) * 3;
    if (from_.pixelFormat == V4L2_PIX_FMT_BGR24)
        return bgrToBottomUp(frame, from_.bytesPerLine, w, h, device_);
    if (from_.pixelFormat == V4L2_PIX_FMT_YUYV)
        return yuyvToBottomUpBgr(frame, from_.bytesPerLine, w, h, device_);
    // The library trusts the frame to hold the whole picture.
    if (frame.size() > size_t(INT32_MAX)
        || frame.size() < frameBytes(from_.pixelFormat, from_.bytesPerLine, h))
        return false;
    const v4l2_format src = pixFormat(from_.pixelFormat, w, h, from_.bytesPerLine,
        std::max<uint32_t>(from_.imageSize, uint32_t(frame.size())));
    const v4l2_format dst = pixFormat(V4L2_PIX_FMT_BGR24, w, h, uint32_t(row), uint32_t(topDown_.size()));
    source_.assign(frame.begin(), frame.end());
    const int n = v4lconvert_convert(
        convert_, &src, &dst, source_.data(), int(source_.size()), topDown_.data(), int(topDown_.size()));
    return n >= int(topDown_.size()) && bgrToBottomUp(topDown_, row, w, h, device_);
}

std::span<const uint8_t> FrameConverter::convert(std::span<const uint8_t> frame)
{
    if (!valid_ || frame.empty() || !toDeviceSize(frame)) return {};
    if (from_.width == width_ && from_.height == height_) return device_;
    // Bottom-up rows resize as top-down ones do; the resize takes three bytes a pixel in any order.
    const PixelView device { device_.data(), from_.width, from_.height, ptrdiff_t(from_.width) * 3,
        ChannelOrder::Rgb };
    if (!resizeImage(device, scaled_, width_, height_)) return {};
    return { scaled_.data(), size_t(width_) * size_t(height_) * 3 };
}

} // namespace qz
