// Video devices in memory behind the capture backend's device interface: each offers a table of
// modes, may take another size than the one set and report a line stride and an image size (as
// drivers do), and gives the buffers a test queues, in order, on the stream's thread, and the
// failures a test queues between them. A device that has gone is unplugged until the test plugs it
// back.
#pragma once

#include "platform/capture/VideoDevice.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace qz::test {

struct FakeDeviceSpec {
    std::string name;
    std::vector<DeviceMode> modes;
    // The size the device takes whatever it is asked (0 x 0: the size asked for).
    int takesWidth = 0;
    int takesHeight = 0;
    // What the device reports of the format it took (0: nothing).
    uint32_t bytesPerLine = 0;
    uint32_t imageSize = 0;
    // Where it is plugged (empty: its name).
    std::string identity {};

    std::string identityOrName() const { return identity.empty() ? name : identity; }
};

class FakeVideoSource : public VideoDeviceSource {
public:
    explicit FakeVideoSource(std::vector<FakeDeviceSpec> specs)
        : specs_(std::move(specs))
    {
    }

    std::vector<std::string> names() override
    {
        std::vector<std::string> out;
        for (const auto& s : specs_)
            out.push_back(s.name);
        return out;
    }
    std::unique_ptr<VideoDevice> open(size_t index) override;
    std::unique_ptr<VideoDevice> openSame(const std::string& identity) override;

    // Queues a filled buffer for the device's running stream, with the bytes the device says it
    // used (the whole buffer by default; 0 as some drivers leave it).
    void push(std::vector<uint8_t> buffer, std::optional<uint32_t> bytesUsed = std::nullopt)
    {
        std::lock_guard lock(m_);
        const uint32_t used = bytesUsed.value_or(uint32_t(buffer.size()));
        frames_.push_back({ FrameRead::Given, std::move(buffer), used });
        cv_.notify_all();
    }
    // Queues a failure to fill a buffer: a passing one (Lost) or the device gone (Gone). A gone
    // device gives nothing more, and cannot be opened or started, until it is plugged back.
    void fail(FrameRead how)
    {
        std::lock_guard lock(m_);
        frames_.push_back({ how, {}, 0 });
        cv_.notify_all();
    }
    void plugBack(const std::string& identity)
    {
        std::lock_guard lock(m_);
        unplugged_.erase(identity);
    }
    bool unplugged(const std::string& identity) const
    {
        std::lock_guard lock(m_);
        return unplugged_.count(identity) != 0;
    }
    // How often streaming was started.
    int starts() const
    {
        std::lock_guard lock(m_);
        return starts_;
    }
    // The mode the last opened device was set to.
    DeviceMode setTo() const
    {
        std::lock_guard lock(m_);
        return setTo_;
    }

private:
    friend class FakeVideoDevice;
    std::vector<FakeDeviceSpec> specs_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    struct Read {
        FrameRead read;
        std::vector<uint8_t> buffer;
        uint32_t used;
    };
    std::deque<Read> frames_;
    bool interrupted_ = false;
    std::set<std::string> unplugged_;
    int starts_ = 0;
    DeviceMode setTo_;
};

class FakeVideoDevice : public VideoDevice {
public:
    FakeVideoDevice(FakeVideoSource& source, FakeDeviceSpec spec)
        : source_(source)
        , spec_(std::move(spec))
    {
    }
    std::vector<DeviceMode> modes() override { return spec_.modes; }
    std::optional<DeviceFormat> setMode(const DeviceMode& mode, int) override
    {
        bool offered = false;
        for (const DeviceMode& m : spec_.modes)
            offered = offered || m.pixelFormat == mode.pixelFormat;
        if (!offered) return std::nullopt;
        DeviceMode taken = mode;
        if (spec_.takesWidth > 0) {
            taken.width = spec_.takesWidth;
            taken.height = spec_.takesHeight;
        }
        std::lock_guard lock(source_.m_);
        source_.setTo_ = taken;
        return DeviceFormat { taken.pixelFormat, taken.width, taken.height, spec_.bytesPerLine,
            spec_.imageSize };
    }
    bool startStreaming() override
    {
        std::lock_guard lock(source_.m_);
        if (source_.unplugged_.count(spec_.identityOrName())) return false;
        source_.interrupted_ = false;
        ++source_.starts_;
        return true;
    }
    void stopStreaming() override { }
    FrameRead nextFrame(const std::function<void(std::span<const uint8_t>, uint32_t)>& use) override
    {
        FakeVideoSource::Read frame;
        {
            std::unique_lock lock(source_.m_);
            if (source_.unplugged_.count(spec_.identityOrName())) return FrameRead::Gone;
            source_.cv_.wait(lock, [&] { return source_.interrupted_ || !source_.frames_.empty(); });
            if (source_.interrupted_) return FrameRead::Interrupted;
            frame = std::move(source_.frames_.front());
            source_.frames_.pop_front();
            if (frame.read == FrameRead::Gone) source_.unplugged_.insert(spec_.identityOrName());
        }
        if (frame.read == FrameRead::Given) use(frame.buffer, frame.used);
        return frame.read;
    }
    void interrupt() override
    {
        std::lock_guard lock(source_.m_);
        source_.interrupted_ = true;
        source_.cv_.notify_all();
    }
    std::string identity() const override { return spec_.identityOrName(); }

private:
    FakeVideoSource& source_;
    FakeDeviceSpec spec_;
};

inline std::unique_ptr<VideoDevice> FakeVideoSource::open(size_t index)
{
    if (index >= specs_.size() || unplugged(specs_[index].identityOrName())) return nullptr;
    return std::make_unique<FakeVideoDevice>(*this, specs_[index]);
}

inline std::unique_ptr<VideoDevice> FakeVideoSource::openSame(const std::string& identity)
{
    if (unplugged(identity)) return nullptr;
    for (const FakeDeviceSpec& s : specs_)
        if (s.identityOrName() == identity) return std::make_unique<FakeVideoDevice>(*this, s);
    return nullptr;
}

} // namespace qz::test
