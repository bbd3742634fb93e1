// Turning a device's frames into the rows the capture side takes: packed 24-bit BGR, bottom-up,
// width x 3 bytes a row.
#pragma once

#include "platform/capture/VideoDevice.h"
#include "platform/imaging/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct v4lconvert_data;

namespace qz {

// Top-down BGR24 rows `stride` bytes apart. `out` holds width x height x 3 bytes. False when
// the source is too short.
bool bgrToBottomUp(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out);

// Top-down YUYV (4:2:2, Y0 U Y1 V per two pixels; BT.601 studio range) rows `stride` bytes
// apart; the width is even. False when the source is too short.
bool yuyvToBottomUpBgr(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out);

// Frames of a device's format (BGR24 and YUYV here, every other convertible one through
// libv4lconvert: packed and planar YUV, RGB, Bayer, grey, MJPEG) into packed bottom-up BGR rows
// of the channel's size, scaled with the imaging layer's resize when the device gives another
// size. One converter serves one stream, on one thread.
class FrameConverter {
public:
    // `deviceDescriptor` is the open device node whose quirks apply, or -1.
    FrameConverter(const DeviceFormat& from, int width, int height, int deviceDescriptor = -1);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // False when the format cannot be converted or the sizes are not pictures.
    bool valid() const { return valid_; }
    // The converted frame, valid until the next call; empty for a frame that cannot be read
    // (short, or a broken JPEG).
    std::span<const uint8_t> convert(std::span<const uint8_t> frame);

private:
    // The frame as bottom-up BGR at the device's size, in device_.
    bool toDeviceSize(std::span<const uint8_t> frame);

    DeviceFormat from_;
    int width_ = 0;
    int height_ = 0;
    bool valid_ = false;
    v4lconvert_data* convert_ = nullptr;
    std::vector<uint8_t> source_; // a copy of the frame: the library's input is not const
    std::vector<uint8_t> topDown_; // the library's BGR rows
    std::vector<uint8_t> device_; // bottom-up BGR at the device's size
    RgbImage scaled_; // at the channel's size, when it differs
};

} // namespace qz
