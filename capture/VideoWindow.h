// The video window of a connected device: a child of the window the caller names as its owner,
// at (60, 60) and 80 x 60 pixels, showing every frame the device gives. It is built on the Qt
// windows of the process; an owner that is not one of them (or none) gets no video window.
#pragma once

#include "platform/messaging/qzmsg.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace qz {

class VideoWindow {
public:
    virtual ~VideoWindow() = default;
    // A frame of packed bottom-up BGR rows; from the device's thread.
    virtual void show(std::span<const uint8_t> frame, int width, int height) = 0;
};

using VideoWindowFactory = std::function<std::unique_ptr<VideoWindow>(QZ_HWND owner)>;

// A child widget of the Qt window bound to `owner`, made and ended on the Qt windows' thread
// whatever thread asks; null when there is no Qt application or `owner` is not a bound widget.
std::unique_ptr<VideoWindow> qtVideoWindow(QZ_HWND owner);

} // namespace qz
