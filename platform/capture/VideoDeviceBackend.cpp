// The capture backend over a source of video devices: a stream per open device, with a thread of
// its own that converts each frame and hands it on.
#include "platform/capture/FrameConversion.h"
#include "platform/capture/VideoDevice.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <linux/videodev2.h>
#include <mutex>
#include <optional>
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

// Sets the device to the mode chosen for the picture; the format it took, or nullopt.
std::optional<DeviceFormat> setUp(VideoDevice& device, const CaptureFormat& picture)
{
    const auto modes = device.modes();
    const auto mode = chooseDeviceMode(modes, picture);
    if (!mode) return std::nullopt;
    const auto set = device.setMode(*mode, picture.framesPerSecond);
    if (!set || set->pixelFormat != mode->pixelFormat) return std::nullopt;
    return set;
}

class DeviceStream : public CaptureStream {
public:
    DeviceStream(std::shared_ptr<VideoDeviceSource> source, std::unique_ptr<VideoDevice> device,
        const DeviceFormat& format, const CaptureFormat& picture, FrameCallback onFrame,
        std::chrono::milliseconds reopenPause)
        : source_(std::move(source))
        , identity_(device->identity())
        , picture_(picture)
        , reopenPause_(reopenPause)
        , device_(std::move(device))
        , onFrame_(std::move(onFrame))
    {
        convertFrom(format);
    }
    ~DeviceStream() override { stop(); }

    bool valid() const { return converter_->valid(); }

    bool start() override
    {
        std::lock_guard lock(m_);
        if (thread_.joinable()) return true; // streaming, or waiting for its device to come back
        // A device that has gone is looked for by the stream's thread.
        if (device_ && !device_->startStreaming()) return false;
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() override
    {
        std::lock_guard lock(m_);
        if (!thread_.joinable()) return;
        {
            std::lock_guard wait(waitM_);
            stopping_ = true;
            if (device_) device_->interrupt();
        }
        wake_.notify_all();
        thread_.join();
        if (device_) device_->stopStreaming();
    }

private:
    // A lost frame costs itself only; a device that has gone is told once, and its frames follow
    // again when it is back.
    void run()
    {
        const auto use = [this](std::span<const uint8_t> buffer, uint32_t bytesUsed) {
            const auto picture = converter_->convert(usedFrame(buffer, bytesUsed, imageSize_));
            if (!picture.empty()) onFrame_(picture);
        };
        if (!device_ && !reopen()) return;
        for (;;) {
            switch (device_->nextFrame(use)) {
            case FrameRead::Given:
                break;
            case FrameRead::Lost:
                onFrame_({});
                break;
            case FrameRead::Gone: {
                // Closed at once: a node held open is not given to the device plugged back.
                std::unique_ptr<VideoDevice> gone;
                {
                    std::lock_guard wait(waitM_);
                    gone = std::move(device_);
                }
                gone.reset();
                onFrame_({});
                if (!reopen()) return;
                break;
            }
            case FrameRead::Interrupted:
                return;
            }
        }
    }

    // Frames of the format the device took, into the stream's pictures.
    void convertFrom(const DeviceFormat& format)
    {
        converter_.emplace(
            format, picture_.width, picture_.height, picture_.shapeWidth, picture_.shapeHeight);
        imageSize_ = format.imageSize;
    }

    // Looks for a device of the same identity every reopenPause_ until one streams, set up as the
    // first was (the device plugged back may be another camera in the same port, so its mode is
    // chosen anew). False when the stream is stopped meanwhile.
    bool reopen()
    {
        for (;;) {
            {
                std::unique_lock wait(waitM_);
                if (wake_.wait_for(wait, reopenPause_, [this] { return stopping_; })) return false;
            }
            auto device = source_->openSame(identity_);
            const auto format = device ? setUp(*device, picture_) : std::nullopt;
            if (!format) continue;
            convertFrom(*format);
            if (!converter_->valid() || !device->startStreaming()) continue;
            std::lock_guard wait(waitM_);
            if (stopping_) {
                device->stopStreaming();
                return false;
            }
            device_ = std::move(device);
            return true;
        }
    }

    const std::shared_ptr<VideoDeviceSource> source_;
    const std::string identity_;
    const CaptureFormat picture_;
    const std::chrono::milliseconds reopenPause_;
    // Replaced by the stream's thread only, under waitM_; null while the device is gone.
    std::unique_ptr<VideoDevice> device_;
    uint32_t imageSize_ = 0; // the stream's thread's while it runs
    std::optional<FrameConverter> converter_; // the stream's thread's while it runs
    FrameCallback onFrame_;
    std::mutex m_; // start and stop
    std::thread thread_;
    std::mutex waitM_;
    std::condition_variable wake_;
    bool stopping_ = false; // under waitM_
};

class VideoDeviceBackend : public CaptureBackend {
public:
    VideoDeviceBackend(std::shared_ptr<VideoDeviceSource> source, std::chrono::milliseconds reopenPause)
        : source_(std::move(source))
        , reopenPause_(reopenPause)
    {
    }
    std::vector<std::string> deviceNames() override { return source_->names(); }
    std::unique_ptr<CaptureStream> open(
        size_t index, const CaptureFormat& format, FrameCallback onFrame) override
    {
        if (!validPictureSize(format.width, format.height)) return nullptr;
        auto device = source_->open(index);
        if (!device) return nullptr;
        const auto set = setUp(*device, format);
        if (!set) return nullptr;
        auto stream = std::make_unique<DeviceStream>(
            source_, std::move(device), *set, format, std::move(onFrame), reopenPause_);
        if (!stream->valid()) return nullptr;
        return stream;
    }

private:
    std::shared_ptr<VideoDeviceSource> source_;
    std::chrono::milliseconds reopenPause_;
};

} // namespace

std::optional<DeviceMode> chooseDeviceMode(std::span<const DeviceMode> modes, const CaptureFormat& picture)
{
    const int width = picture.width, height = picture.height;
    const bool shaped = picture.shapeWidth > 0 && picture.shapeHeight > 0;
    const int shapeWidth = shaped ? picture.shapeWidth : width,
              shapeHeight = shaped ? picture.shapeHeight : height;
    // The picture's rows and columns in the scene's shape: a field's 240 rows come from 480.
    const int64_t needW = std::max<int64_t>(width, int64_t(height) * shapeWidth / shapeHeight);
    const int64_t needH = std::max<int64_t>(height, int64_t(width) * shapeHeight / shapeWidth);
    // Smaller keys are better: covering modes, of the shape first, the smallest; else the one
    // that shows the most; then a rate that keeps up, else the faster; then the cheaper format.
    auto key = [&](const DeviceMode& m) {
        const bool shape = sameShape(m.width, m.height, shapeWidth, shapeHeight);
        const FrameCrop view = pictureCrop(m.width, m.height, shapeWidth, shapeHeight);
        const bool covers = view.width >= needW && view.height >= needH;
        const int64_t area = int64_t(m.width) * m.height, shown = int64_t(view.width) * view.height;
        // Seconds a frame against the asked rate's, with 1 % to spare: n / d <= 1.01 / fps.
        const FrameInterval& i = m.fastest;
        const bool keepsUp = !i.named() || picture.framesPerSecond <= 0
            || int64_t(i.numerator) * picture.framesPerSecond * 100 <= int64_t(i.denominator) * 101;
        // Rates compared as fractions: the faster has the shorter interval (n / d, in millionths).
        const int64_t interval = i.named() ? int64_t(i.numerator) * 1000000 / i.denominator : 0;
        return std::make_tuple(covers ? 0 : 1, covers && !shape ? 1 : 0, covers ? area : -shown,
            shape ? 0 : 1, keepsUp ? 0 : 1, keepsUp ? 0 : interval, formatRank(m.pixelFormat));
    };
    std::optional<DeviceMode> best;
    for (const DeviceMode& m : modes) {
        if (!convertibleFrames(m.pixelFormat, m.width, m.height)) continue;
        if (!best || key(m) < key(*best)) best = m;
    }
    return best;
}

std::shared_ptr<CaptureBackend> videoDeviceBackend(
    std::shared_ptr<VideoDeviceSource> source, std::chrono::milliseconds reopenPause)
{
    return std::make_shared<VideoDeviceBackend>(std::move(source), reopenPause);
}

} // namespace qz
