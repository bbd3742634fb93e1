/*
 * A capture backend with no hardware that hands out frames only when asked. open() fills a device
 * slot with the format, the callback and the new Stream. The Stream flips that slot's running
 * flag. deliverFrame and deliverBytes copy the running slot's callback under the mutex, then call
 * it without the lock on the calling thread.
 */
#include "platform/capture/SyntheticCaptureBackend.h"

namespace qz {

// A handle on one device slot, found by index in its owner; it must not outlive the backend it
// refers to.
class SyntheticCaptureBackend::Stream : public CaptureStream {
public:
    Stream(SyntheticCaptureBackend& owner, size_t index)
        : owner_(owner)
        , index_(index)
    {
    }
    ~Stream() override { setRunning(false, true); }
    bool start() override
    {
        setRunning(true, false);
        return true;
    }
    void stop() override { setRunning(false, false); }

private:
    void setRunning(bool on, bool closing)
    {
        std::lock_guard lock(owner_.m_);
        Device& d = owner_.devices_[index_];
        // A stream replaced by a later open() of the same index finds another pointer here, so it
        // can neither stop nor clear the newer stream.
        if (d.stream != this) return;
        d.running = on;
        if (closing) {
            d.stream = nullptr;
            d.onFrame = nullptr;
        }
    }
    SyntheticCaptureBackend& owner_;
    size_t index_;
};

SyntheticCaptureBackend::SyntheticCaptureBackend(std::vector<std::string> names)
{
    setNames(std::move(names));
}

std::vector<std::string> SyntheticCaptureBackend::deviceNames()
{
    std::lock_guard lock(m_);
    return names_;
}

void SyntheticCaptureBackend::setNames(std::vector<std::string> names)
{
    std::lock_guard lock(m_);
    names_ = std::move(names);
    // Slots only grow, so a shortened name list keeps the old slots' format and running state.
    if (devices_.size() < names_.size()) devices_.resize(names_.size());
}

void SyntheticCaptureBackend::setOpenFails(bool fails)
{
    std::lock_guard lock(m_);
    openFails_ = fails;
}

std::unique_ptr<CaptureStream> SyntheticCaptureBackend::open(
    size_t index, const CaptureFormat& format, FrameCallback onFrame)
{
    std::lock_guard lock(m_);
    if (openFails_ || index >= names_.size() || format.width <= 0 || format.height <= 0) return nullptr;
    auto stream = std::make_unique<Stream>(*this, index);
    // The new stream is not running until start(), so frames are refused until then.
    devices_[index] = { format, std::move(onFrame), false, stream.get() };
    return stream;
}

void SyntheticCaptureBackend::setInputProbe(std::function<int(size_t)> probe)
{
    std::lock_guard lock(m_);
    probe_ = std::move(probe);
}

std::vector<uint8_t> SyntheticCaptureBackend::picture(int input, int width, int height)
{
    std::vector<uint8_t> frame(size_t(width) * size_t(height) * 3);
    // Input 1 gives base 60; pixel x 16 of row 0 lies in band (16 + 0) / 16 % 3 = 1, so its bytes
    // are 61.
    const int base = input * 40 + 20;
    size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            frame[i++] = uint8_t(base + ((x / 3 + y) / 16) % 3);
    return frame;
}

FrameCallback SyntheticCaptureBackend::runningCallback(size_t index, CaptureFormat& format)
{
    std::lock_guard lock(m_);
    // The callback is copied, so the caller runs it unlocked and it may call back into the backend
    // without deadlock.
    if (index >= devices_.size() || !devices_[index].running) return nullptr;
    format = devices_[index].format;
    return devices_[index].onFrame;
}

bool SyntheticCaptureBackend::deliverFrame(size_t index)
{
    CaptureFormat format;
    FrameCallback onFrame = runningCallback(index, format);
    if (!onFrame) return false;
    std::function<int(size_t)> probe;
    {
        std::lock_guard lock(m_);
        // The probe is copied and then called unlocked, for the same reason as the frame callback.
        probe = probe_;
    }
    const auto frame = picture(probe ? probe(index) : 0, format.width, format.height);
    onFrame(frame);
    return true;
}

bool SyntheticCaptureBackend::deliverBytes(size_t index, std::span<const uint8_t> frame)
{
    CaptureFormat format;
    FrameCallback onFrame = runningCallback(index, format);
    if (!onFrame) return false;
    onFrame(frame);
    return true;
}

CaptureFormat SyntheticCaptureBackend::openedFormat(size_t index) const
{
    std::lock_guard lock(m_);
    return index < devices_.size() ? devices_[index].format : CaptureFormat {};
}

bool SyntheticCaptureBackend::running(size_t index) const
{
    std::lock_guard lock(m_);
    return index < devices_.size() && devices_[index].running;
}

} // namespace qz
