// Video capture devices: the stand-in for capture graphs over the video-input devices. A backend
// lists its devices by friendly name and opens one with a frame size and rate; an open stream
// hands every frame to a callback on a thread of the backend, as packed bottom-up 24-bit BGR rows
// (the pixels of a packed bitmap, width x 3 bytes a row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qz {

struct CaptureFormat {
    int width = 0;
    int height = 0;
    int framesPerSecond = 0;
    // The shape of the scene the picture shows, when its pixels are not square (one field of a
    // 4:3 picture, 640 x 240, shows a 4:3 scene); 0: width:height.
    int shapeWidth = 0;
    int shapeHeight = 0;
};

// A frame of no bytes is one the device failed to give: the picture is lost while that lasts.
// When a device has gone (unplugged) the stream hands on one such frame and no more until the
// device is back: then its frames follow, the stream started again by itself.
using FrameCallback = std::function<void(std::span<const uint8_t> frame)>;

class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // Starts delivering frames (a stream whose device has gone, once it is back). false when the
    // device cannot stream.
    virtual bool start() = 0;
    // After stop returns no frame callback runs any more.
    virtual void stop() = 0;
};

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    // Friendly names (Windows-1252) in enumeration order.
    virtual std::vector<std::string> deviceNames() = 0;
    // The device at that position of deviceNames(); null when it cannot be opened in the format.
    virtual std::unique_ptr<CaptureStream> open(size_t index, const CaptureFormat& format, FrameCallback onFrame)
        = 0;
};

// The capture devices of this machine (V4L2).
std::shared_ptr<CaptureBackend> systemCaptureBackend();

} // namespace qz
