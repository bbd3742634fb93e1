// The capture devices of this machine through V4L2: video-capture devices that stream, each
// named by its card name, opened in BGR24 (or YUYV, converted) with memory-mapped buffers and a
// thread of its own per running stream.
#include "platform/capture/CaptureBackend.h"
#include "platform/capture/FrameConversion.h"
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

// The card name of a video-capture device that streams; nullopt for any other node.
std::optional<std::string> captureCardName(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    v4l2_capability cap {};
    const bool queried = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!queried) return std::nullopt;
    const uint32_t caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return std::nullopt;
    const auto* card = reinterpret_cast<const char*>(cap.card);
    return std::string(card, strnlen(card, sizeof cap.card));
}

struct Device {
    std::string path;
    std::string name; // Windows-1252
};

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
        if (const auto card = captureCardName(path)) devices.push_back({ path, cp1252::fromUtf8(*card).value_or(*card) });
    return devices;
}

class V4l2Stream : public CaptureStream {
public:
    static std::unique_ptr<V4l2Stream> open(const std::string& path, const CaptureFormat& f, FrameCallback onFrame)
    {
        auto s = std::unique_ptr<V4l2Stream>(new V4l2Stream(std::move(onFrame)));
        s->fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (s->fd_ < 0 || !s->configure(f) || !s->mapBuffers()) return nullptr;
        return s;
    }
    ~V4l2Stream() override
    {
        stop();
        for (auto& b : buffers_)
            ::munmap(b.first, b.second);
        if (fd_ >= 0) ::close(fd_);
        if (stopFd_ >= 0) ::close(stopFd_);
    }

    bool start() override
    {
        std::lock_guard lock(m_);
        if (thread_.joinable()) return true;
        for (uint32_t i = 0; i < buffers_.size(); ++i) {
            v4l2_buffer b {};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(fd_, VIDIOC_QBUF, &b) < 0) return false;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) return false;
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(stopFd_, &count, sizeof count);
        thread_ = std::thread([this] { deliver(); });
        return true;
    }

    void stop() override
    {
        std::lock_guard lock(m_);
        if (!thread_.joinable()) return;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }

private:
    explicit V4l2Stream(FrameCallback onFrame)
        : onFrame_(std::move(onFrame))
        , stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    bool configure(const CaptureFormat& f)
    {
        for (uint32_t pixel : { uint32_t(V4L2_PIX_FMT_BGR24), uint32_t(V4L2_PIX_FMT_YUYV) }) {
            v4l2_format fmt {};
            fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            fmt.fmt.pix.width = uint32_t(f.width);
            fmt.fmt.pix.height = uint32_t(f.height);
            fmt.fmt.pix.pixelformat = pixel;
            fmt.fmt.pix.field = V4L2_FIELD_ANY;
            if (xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) continue;
            // The device must give the size asked for: the frames fill the channels' buffers.
            if (fmt.fmt.pix.pixelformat != pixel || int(fmt.fmt.pix.width) != f.width
                || int(fmt.fmt.pix.height) != f.height)
                continue;
            pixelFormat_ = pixel;
            width_ = f.width;
            height_ = f.height;
            stride_ = std::max<size_t>(fmt.fmt.pix.bytesperline, size_t(f.width) * (pixel == V4L2_PIX_FMT_YUYV ? 2 : 3));
            frame_.resize(size_t(f.width) * size_t(f.height) * 3);
            if (f.framesPerSecond > 0) {
                v4l2_streamparm parm {};
                parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                parm.parm.capture.timeperframe = { 1, uint32_t(f.framesPerSecond) };
                xioctl(fd_, VIDIOC_S_PARM, &parm); // a device that keeps its own rate is still used
            }
            return true;
        }
        return false;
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
        return stopFd_ >= 0;
    }

    void deliver()
    {
        pollfd fds[2] = { { fd_, POLLIN, 0 }, { stopFd_, POLLIN, 0 } };
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (fds[0].revents & (POLLERR | POLLHUP)) return;
            v4l2_buffer b {};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd_, VIDIOC_DQBUF, &b) < 0) {
                if (errno == EAGAIN) continue;
                return;
            }
            if (b.index < buffers_.size()) {
                const std::span<const uint8_t> data(static_cast<const uint8_t*>(buffers_[b.index].first),
                    std::min<size_t>(b.bytesused, buffers_[b.index].second));
                const bool ok = pixelFormat_ == V4L2_PIX_FMT_BGR24
                    ? bgrToBottomUp(data, stride_, width_, height_, frame_)
                    : yuyvToBottomUpBgr(data, stride_, width_, height_, frame_);
                if (ok) onFrame_(frame_);
            }
            xioctl(fd_, VIDIOC_QBUF, &b);
        }
    }

    FrameCallback onFrame_;
    int fd_ = -1;
    int stopFd_ = -1;
    uint32_t pixelFormat_ = 0;
    int width_ = 0, height_ = 0;
    size_t stride_ = 0;
    std::vector<uint8_t> frame_;
    std::vector<std::pair<void*, size_t>> buffers_;
    std::mutex m_;
    std::thread thread_;
};

class V4l2Backend : public CaptureBackend {
public:
    std::vector<std::string> deviceNames() override
    {
        std::lock_guard lock(m_);
        devices_ = listDevices();
        std::vector<std::string> names;
        for (const Device& d : devices_)
            names.push_back(d.name);
        return names;
    }
    std::unique_ptr<CaptureStream> open(size_t index, const CaptureFormat& format, FrameCallback onFrame) override
    {
        std::string path;
        {
            std::lock_guard lock(m_);
            if (index >= devices_.size()) return nullptr;
            path = devices_[index].path;
        }
        return V4l2Stream::open(path, format, std::move(onFrame));
    }

private:
    std::mutex m_;
    std::vector<Device> devices_;
};

} // namespace

std::shared_ptr<CaptureBackend> systemCaptureBackend()
{
    return std::make_shared<V4l2Backend>();
}

} // namespace qz
