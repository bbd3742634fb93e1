// The capture devices of this machine through V4L2: video-capture devices that stream, each
// named by its card name, set to the mode the backend chooses among those they offer, with
// memory-mapped buffers.
#include "platform/capture/CaptureBackend.h"
#include "platform/capture/VideoDevice.h"
#include "platform/paths/Cp1252.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qz {
namespace {

int xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

struct Device {
    std::string path;
    std::string name; // Windows-1252
    std::string identity; // the bus info, else the node
};

// A video-capture device that streams, by its card name and bus info; nullopt for any other node.
std::optional<Device> captureDevice(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    v4l2_capability cap {};
    const bool queried = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!queried) return std::nullopt;
    const uint32_t caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return std::nullopt;
    const auto text = [](const uint8_t* field, size_t size) {
        const auto* chars = reinterpret_cast<const char*>(field);
        return std::string(chars, strnlen(chars, size));
    };
    const std::string card = text(cap.card, sizeof cap.card), bus = text(cap.bus_info, sizeof cap.bus_info);
    return Device { path, cp1252::fromUtf8(card).value_or(card), bus.empty() ? path : bus };
}

// Capture devices that stream, in the order of their device numbers.
std::vector<Device> listDevices()
{
    std::vector<std::pair<int, std::string>> nodes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("video", 0) != 0 || file.size() == 5) continue;
        const std::string number = file.substr(5);
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        nodes.emplace_back(std::stoi(number), entry.path().string());
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<Device> devices;
    for (const auto& [n, path] : nodes)
        if (auto device = captureDevice(path)) devices.push_back(std::move(*device));
    return devices;
}

// Sizes offered in a range of a device that names no sizes of its own: the library's formats.
constexpr std::pair<int, int> kCommonSizes[]
    = { { 320, 240 }, { 640, 240 }, { 640, 480 }, { 384, 288 }, { 768, 288 }, { 768, 576 } };

class V4l2Device : public VideoDevice {
public:
    static std::unique_ptr<V4l2Device> open(const Device& device)
    {
        auto d = std::unique_ptr<V4l2Device>(new V4l2Device(device.identity));
        d->fd_ = ::open(device.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (d->fd_ < 0 || d->stopFd_ < 0) return nullptr;
        return d;
    }
    ~V4l2Device() override
    {
        unmap();
        if (fd_ >= 0) ::close(fd_);
        if (stopFd_ >= 0) ::close(stopFd_);
    }

    std::vector<DeviceMode> modes() override
    {
        std::vector<DeviceMode> out;
        for (uint32_t i = 0;; ++i) {
            v4l2_fmtdesc desc {};
            desc.index = i;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (xioctl(fd_, VIDIOC_ENUM_FMT, &desc) < 0) break;
            addSizes(desc.pixelformat, out);
        }
        return out;
    }

    std::optional<DeviceFormat> setMode(const DeviceMode& mode, int framesPerSecond) override
    {
        unmap();
        v4l2_format fmt {};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = uint32_t(mode.width);
        fmt.fmt.pix.height = uint32_t(mode.height);
        fmt.fmt.pix.pixelformat = mode.pixelFormat;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0 || fmt.fmt.pix.pixelformat != mode.pixelFormat)
            return std::nullopt;
        if (framesPerSecond > 0) {
            v4l2_streamparm parm {};
            parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            parm.parm.capture.timeperframe = { 1, uint32_t(framesPerSecond) };
            xioctl(fd_, VIDIOC_S_PARM, &parm); // a device that keeps its own rate is still used
        }
        if (!mapBuffers()) return std::nullopt;
        return DeviceFormat { fmt.fmt.pix.pixelformat, int(fmt.fmt.pix.width), int(fmt.fmt.pix.height),
            fmt.fmt.pix.bytesperline, fmt.fmt.pix.sizeimage };
    }

    bool startStreaming() override
    {
        if (!queueAndStream()) return false;
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(stopFd_, &count, sizeof count);
        failedLast_ = false;
        return true;
    }

    void stopStreaming() override
    {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd_, VIDIOC_STREAMOFF, &type); // also takes back every queued buffer
    }

    FrameRead nextFrame(const std::function<void(std::span<const uint8_t>, uint32_t)>& use) override
    {
        pollfd fds[2] = { { fd_, POLLIN, 0 }, { stopFd_, POLLIN, 0 } };
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return FrameRead::Gone;
            }
            if (fds[1].revents) return FrameRead::Interrupted;
            if (fds[0].revents & (POLLHUP | POLLNVAL)) return FrameRead::Gone; // unplugged
            // The queue halted on an error of the device (a dequeue would fail with EIO).
            if (fds[0].revents & POLLERR) return restart();
            v4l2_buffer b {};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd_, VIDIOC_DQBUF, &b) < 0) {
                if (errno == EAGAIN) continue;
                if (errno == ENODEV) return FrameRead::Gone;
                // EIO may be a passing problem (a capture card's lost signal); the buffer may be
                // left dequeued, or streaming stopped: streaming starts again with every buffer.
                return restart();
            }
            const bool known = b.index < buffers_.size();
            // A buffer the driver flags as damaged is a lost frame, and is used again.
            const bool filled = known && !(b.flags & V4L2_BUF_FLAG_ERROR);
            if (filled)
                use({ static_cast<const uint8_t*>(buffers_[b.index].first), buffers_[b.index].second },
                    b.bytesused);
            // A buffer not given back would be missing from then on.
            if (!known) return restart();
            if (xioctl(fd_, VIDIOC_QBUF, &b) < 0) return errno == ENODEV ? FrameRead::Gone : restart();
            if (!filled) return FrameRead::Lost;
            failedLast_ = false;
            return FrameRead::Given;
        }
    }

    void interrupt() override
    {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
    }

    std::string identity() const override { return identity_; }

private:
    explicit V4l2Device(std::string identity)
        : identity_(std::move(identity))
        , stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    void addSizes(uint32_t pixelFormat, std::vector<DeviceMode>& out)
    {
        for (uint32_t i = 0;; ++i) {
            v4l2_frmsizeenum size {};
            size.index = i;
            size.pixel_format = pixelFormat;
            if (xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) < 0) {
                if (i == 0) // no sizes named: the device takes what it can of the common ones
                    for (const auto& [w, h] : kCommonSizes)
                        out.push_back({ pixelFormat, w, h });
                return;
            }
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addMode(pixelFormat, size.discrete.width, size.discrete.height, out);
                continue;
            }
            const auto& r = size.stepwise;
            addMode(pixelFormat, r.min_width, r.min_height, out);
            addMode(pixelFormat, r.max_width, r.max_height, out);
            const uint32_t sw = std::max<uint32_t>(1, r.step_width),
                           sh = std::max<uint32_t>(1, r.step_height);
            for (const auto& [w, h] : kCommonSizes)
                if (uint32_t(w) >= r.min_width && uint32_t(w) <= r.max_width && uint32_t(h) >= r.min_height
                    && uint32_t(h) <= r.max_height && (uint32_t(w) - r.min_width) % sw == 0
                    && (uint32_t(h) - r.min_height) % sh == 0)
                    addMode(pixelFormat, uint32_t(w), uint32_t(h), out);
            return;
        }
    }

    // The mode with the shortest frame interval the device names for it, kept as the fraction
    // it gives (a 14.985 fps mode is 1001 / 15000 s, not 14 frames a second).
    void addMode(uint32_t pixelFormat, uint32_t width, uint32_t height, std::vector<DeviceMode>& out)
    {
        FrameInterval fastest;
        for (uint32_t i = 0;; ++i) {
            v4l2_frmivalenum ival {};
            ival.index = i;
            ival.pixel_format = pixelFormat;
            ival.width = width;
            ival.height = height;
            if (xioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &ival) < 0) break;
            // Discrete intervals come one by one; a range once, with its shortest as `min`.
            const v4l2_fract shortest
                = ival.type == V4L2_FRMIVAL_TYPE_DISCRETE ? ival.discrete : ival.stepwise.min;
            const FrameInterval next { shortest.numerator, shortest.denominator };
            if (next.named()
                && (!fastest.named()
                    || uint64_t(next.numerator) * fastest.denominator
                        < uint64_t(fastest.numerator) * next.denominator))
                fastest = next;
            if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
        }
        out.push_back({ pixelFormat, int(width), int(height), fastest });
    }

    bool mapBuffers()
    {
        v4l2_requestbuffers req {};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) < 0 || req.count < 2) return false;
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer b {};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &b) < 0) return false;
            void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
            if (p == MAP_FAILED) return false;
            buffers_.emplace_back(p, b.length);
        }
        return true;
    }

    bool queueAndStream()
    {
        for (uint32_t i = 0; i < buffers_.size(); ++i) {
            v4l2_buffer b {};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(fd_, VIDIOC_QBUF, &b) < 0) return false;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        return xioctl(fd_, VIDIOC_STREAMON, &type) == 0;
    }

    // After an error of the device: streaming starts again with every buffer queued (stopping
    // takes them all back and clears the queue's error), and the frame is lost. A device that
    // fails again at once is tried again after a pause, so that a lasting fault is not retried in
    // a busy loop; one that has gone ends the stream.
    FrameRead restart()
    {
        if (failedLast_) {
            pollfd stop { stopFd_, POLLIN, 0 };
            if (::poll(&stop, 1, kRetryPauseMs) > 0) return FrameRead::Interrupted;
        }
        failedLast_ = true;
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMOFF, &type) < 0 && errno == ENODEV) return FrameRead::Gone;
        if (!queueAndStream() && errno == ENODEV) return FrameRead::Gone;
        return FrameRead::Lost;
    }

    void unmap()
    {
        for (auto& b : buffers_)
            ::munmap(b.first, b.second);
        buffers_.clear();
    }

    // Pictures come back within a second of a passing error.
    static constexpr int kRetryPauseMs = 200;

    std::string identity_;
    int fd_ = -1;
    int stopFd_ = -1;
    bool failedLast_ = false; // restarted, and no frame since (the stream's thread only)
    std::vector<std::pair<void*, size_t>> buffers_;
};

class V4l2Source : public VideoDeviceSource {
public:
    std::vector<std::string> names() override
    {
        std::lock_guard lock(m_);
        devices_ = listDevices();
        std::vector<std::string> names;
        for (const Device& d : devices_)
            names.push_back(d.name);
        return names;
    }
    std::unique_ptr<VideoDevice> open(size_t index) override
    {
        Device device;
        {
            std::lock_guard lock(m_);
            if (index >= devices_.size()) return nullptr;
            device = devices_[index];
        }
        return V4l2Device::open(device);
    }
    std::unique_ptr<VideoDevice> openSame(const std::string& identity) override
    {
        for (const Device& d : listDevices())
            if (d.identity == identity) return V4l2Device::open(d);
        return nullptr;
    }

private:
    std::mutex m_;
    std::vector<Device> devices_;
};

} // namespace

std::shared_ptr<CaptureBackend> systemCaptureBackend()
{
    return videoDeviceBackend(std::make_shared<V4l2Source>());
}

} // namespace qz
