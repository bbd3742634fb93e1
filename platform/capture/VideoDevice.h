// One video device as the capture backend drives it: the pixel formats and frame sizes it
// offers, the format it is set to, and its frames as it gives them. The machine's V4L2 nodes are
// one kind of device; tests give a fake one. The backend chooses the device's mode, converts
// every frame to the packed bottom-up BGR rows the capture side takes and scales it to the size
// the channel asked for, so a device that offers other formats or sizes still serves.
#pragma once

#include "platform/capture/CaptureBackend.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qz {

// The time between two frames in seconds, as the device gives it: numerator / denominator
// (0 / 0 when it names none). Rates such as 30000 / 1001 stay exact.
struct FrameInterval {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    bool operator==(const FrameInterval&) const = default;
    bool named() const { return numerator != 0 && denominator != 0; }
};

// A pixel format (a V4L2 four-character code) at one frame size, with the shortest frame
// interval the device names for it.
struct DeviceMode {
    uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    FrameInterval fastest {};
    bool operator==(const DeviceMode&) const = default;
};

// The format a device was set to, as it says: its rows `bytesPerLine` apart (0 for compressed
// formats), at most `imageSize` bytes a frame.
struct DeviceFormat {
    uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    uint32_t bytesPerLine = 0;
    uint32_t imageSize = 0;
};

// What waiting for a device's next frame came to.
enum class FrameRead {
    Given, // a filled buffer was handed over
    Lost, // the device failed to fill one (a passing error, a lost signal); streaming goes on
    Gone, // the device has gone (unplugged); streaming has ended
    Interrupted, // interrupt() was called
};

class VideoDevice {
public:
    virtual ~VideoDevice() = default;
    // The modes the device offers; a size range is given by its bounds and the common sizes in it.
    virtual std::vector<DeviceMode> modes() = 0;
    // Sets the mode and asks for the rate (frames a second, 0: the device's own); the format the
    // device took (it may change the size), or nullopt when it refused the pixel format.
    virtual std::optional<DeviceFormat> setMode(const DeviceMode& mode, int framesPerSecond) = 0;
    virtual bool startStreaming() = 0;
    virtual void stopStreaming() = 0;
    // Waits for the next filled buffer and hands it to `use` whole, with the bytes the device
    // says it used (0 from drivers that leave it unset). A device that failed to fill one is
    // started again when it can be (Lost), else it has gone (Gone, and every later call).
    virtual FrameRead nextFrame(
        const std::function<void(std::span<const uint8_t> buffer, uint32_t bytesUsed)>& use)
        = 0;
    // From any thread: nextFrame returns Interrupted until the next startStreaming().
    virtual void interrupt() = 0;
    // What the device is known by when it is plugged in again: where it is plugged (the V4L2 bus
    // info), else its node.
    virtual std::string identity() const = 0;
};

class VideoDeviceSource {
public:
    virtual ~VideoDeviceSource() = default;
    // Friendly names (Windows-1252) in enumeration order.
    virtual std::vector<std::string> names() = 0;
    // The device at that position of the last names(); null when it cannot be opened.
    virtual std::unique_ptr<VideoDevice> open(size_t index) = 0;
    // A device of that identity among those there now, opened; null when there is none or it
    // cannot be opened. Leaves names() as it was.
    virtual std::unique_ptr<VideoDevice> openSame(const std::string& identity) = 0;
};

// A capture backend over the devices of a source. A stream whose device has gone looks for it
// every `reopenPause` and, once a device of the same identity is back, streams from it (its mode
// chosen anew) without being started again.
std::shared_ptr<CaptureBackend> videoDeviceBackend(std::shared_ptr<VideoDeviceSource> source,
    std::chrono::milliseconds reopenPause = std::chrono::seconds(1));

// The mode to capture a picture of that format from. A mode is seen through its centre of the
// picture's shape (the whole frame when it has that shape: a picture is never stretched). Modes
// that cover the picture come first (shrinking keeps the detail): those of its shape, then those
// whose centre is cut out, each the smallest first. When none covers it, the mode that shows the
// most of the scene, to be enlarged the least. Among modes of that size, one that reaches the rate
// (or names none; within 1 %, so 15000 / 1001 frames a second reach 15) before a slower one,
// then the format cheapest to convert without loss. Modes whose frames cannot be converted are
// passed over; nullopt when no mode is left.
std::optional<DeviceMode> chooseDeviceMode(std::span<const DeviceMode> modes, const CaptureFormat& picture);

} // namespace qz
