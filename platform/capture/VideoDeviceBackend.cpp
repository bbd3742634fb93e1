// The capture backend over a source of video devices: a stream per open device, with a thread of
// its own that converts each frame and hands it on.
#include "platform/capture/FrameConversion.h"
#include "platform/capture/VideoDevice.h"

#include <algorithm>
#include <cstdlib>
#include <linux/videodev2.h>
#include <mutex>
#include <thread>
#include <tuple>

namespace qz {
namespace {

// Convertible formats, cheapest and without loss first: the order breaks ties between modes of
// one size.
constexpr uint32_t kConvertible[] = {
    V4L2_PIX_FMT_BGR24,
    V4L2_PIX_FMT_RGB24,
    V4L2_PIX_FMT_YUYV,
    V4L2_PIX_FMT_UYVY,
    V4L2_PIX_FMT_YVYU,
    V4L2_PIX_FMT_NV12,
    V4L2_PIX_FMT_YUV420,
    V4L2_PIX_FMT_YVU420,
    V4L2_PIX_FMT_NV16,
    V4L2_PIX_FMT_RGB565,
    V4L2_PIX_FMT_SBGGR8,
    V4L2_PIX_FMT_SGBRG8,
    V4L2_PIX_FMT_SGRBG8,
    V4L2_PIX_FMT_SRGGB8,
    V4L2_PIX_FMT_GREY,
    V4L2_PIX_FMT_MJPEG,
    V4L2_PIX_FMT_JPEG,
};

size_t formatRank(uint32_t pixelFormat)
{
    return size_t(
        std::find(std::begin(kConvertible), std::end(kConvertible), pixelFormat) - std::begin(kConvertible));
}

// The frame in a buffer the device filled: the bytes it used, or the format's whole image when
// it left that 0 (some drivers do).
std::span<const uint8_t> usedFrame(std::span<const uint8_t> buffer, uint32_t bytesUsed, uint32_t imageSize)
{
    const uint32_t used = bytesUsed != 0 ? bytesUsed : imageSize;
    return used != 0 ? buffer.first(std::min<size_t>(used, buffer.size())) : buffer;
}

class DeviceStream : public CaptureStream {
public:
    DeviceStream(std::unique_ptr<VideoDevice> device, const DeviceFormat& format, int width, int height,
        FrameCallback onFrame)
        : device_(std::move(device))
        , imageSize_(format.imageSize)
        , converter_(format, width, height)
        , onFrame_(std::move(onFrame))
    {
    }
    ~DeviceStream() override { stop(); }

    bool valid() const { return converter_.valid(); }

    bool start() override
    {
        std::lock_guard lock(m_);
        if (thread_.joinable()) return true;
        if (!device_->startStreaming()) return false;
        thread_ = std::thread([this] {
            while (device_->nextFrame([this](std::span<const uint8_t> buffer, uint32_t bytesUsed) {
                const auto picture = converter_.convert(usedFrame(buffer, bytesUsed, imageSize_));
                if (!picture.empty()) onFrame_(picture);
            })) { }
        });
        return true;
    }

    void stop() override
    {
        std::lock_guard lock(m_);
        if (!thread_.joinable()) return;
        device_->interrupt();
        thread_.join();
        device_->stopStreaming();
    }

private:
    std::unique_ptr<VideoDevice> device_;
    uint32_t imageSize_;
    FrameConverter converter_; // the stream's thread only
    FrameCallback onFrame_;
    std::mutex m_;
    std::thread thread_;
};

class VideoDeviceBackend : public CaptureBackend {
public:
    explicit VideoDeviceBackend(std::shared_ptr<VideoDeviceSource> source)
        : source_(std::move(source))
    {
    }
    std::vector<std::string> deviceNames() override { return source_->names(); }
    std::unique_ptr<CaptureStream> open(
        size_t index, const CaptureFormat& format, FrameCallback onFrame) override
    {
        if (!validPictureSize(format.width, format.height)) return nullptr;
        auto device = source_->open(index);
        if (!device) return nullptr;
        const auto modes = device->modes();
        const auto mode = chooseDeviceMode(modes, format.width, format.height, format.framesPerSecond);
        if (!mode) return nullptr;
        const auto set = device->setMode(*mode, format.framesPerSecond);
        if (!set || set->pixelFormat != mode->pixelFormat) return nullptr;
        auto stream = std::make_unique<DeviceStream>(
            std::move(device), *set, format.width, format.height, std::move(onFrame));
        if (!stream->valid()) return nullptr;
        return stream;
    }

private:
    std::shared_ptr<VideoDeviceSource> source_;
};

} // namespace

std::optional<DeviceMode> chooseDeviceMode(
    std::span<const DeviceMode> modes, int width, int height, int framesPerSecond)
{
    // Smaller keys are better: the picture's shape first; then covering sizes, the smallest of
    // them; then the largest of the rest; then a rate that keeps up, else the faster; then the
    // cheaper format.
    auto key = [&](const DeviceMode& m) {
        // Within 2 %: drivers round a side to their block size.
        const int64_t across = int64_t(m.width) * height, down = int64_t(width) * m.height;
        const bool shape = std::abs(across - down) * 50 <= down;
        const bool covers = m.width >= width && m.height >= height;
        const int64_t area = int64_t(m.width) * m.height;
        const bool keepsUp = m.framesPerSecond == 0 || m.framesPerSecond >= framesPerSecond;
        return std::make_tuple(shape ? 0 : 1, covers ? 0 : 1, covers ? area : -area, keepsUp ? 0 : 1,
            keepsUp ? 0 : -m.framesPerSecond, formatRank(m.pixelFormat));
    };
    std::optional<DeviceMode> best;
    for (const DeviceMode& m : modes) {
        if (!convertibleFrames(m.pixelFormat, m.width, m.height)) continue;
        if (!best || key(m) < key(*best)) best = m;
    }
    return best;
}

std::shared_ptr<CaptureBackend> videoDeviceBackend(std::shared_ptr<VideoDeviceSource> source)
{
    return std::make_shared<VideoDeviceBackend>(std::move(source));
}

} // namespace qz
