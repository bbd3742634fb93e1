// Turning a device's frames into the rows the capture side takes: packed 24-bit BGR, bottom-up,
// width x 3 bytes a row.
#pragma once

#include "platform/capture/VideoDevice.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/Jpeg.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct SwsContext;

namespace qz {

// Top-down BGR24 rows `stride` bytes apart. `out` holds width x height x 3 bytes. False when
// the source is too short.
bool bgrToBottomUp(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out);

// The part of a frame a picture of another shape is taken from, so that it is never stretched.
struct FrameCrop {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const FrameCrop&) const = default;
};

// Whether a frame has the picture's shape (within 2 %: drivers round a side to their block size).
bool sameShape(int frameWidth, int frameHeight, int shapeWidth, int shapeHeight);

// The centre of a frame cut to the shape shapeWidth:shapeHeight; the whole frame when it has that
// shape already. The corner lies on a multiple of 4 pixels each way, so that every chroma
// subsampling starts on a whole sample.
FrameCrop pictureCrop(int frameWidth, int frameHeight, int shapeWidth, int shapeHeight);

// Whether frames of the format at that size can be converted: a format the converter reads, and
// for Bayer mosaics whole 2 x 2 cells, at least two of them each way.
bool convertibleFrames(uint32_t pixelFormat, int width, int height);

// Frames of a device's format (every raw format through libswscale, MJPEG and JPEG through
// libjpeg-turbo) into packed bottom-up BGR rows of the channel's size, scaled in the same pass.
// YUV formats are read as V4L2 sends them by default: limited-range BT.601. One converter serves
// one stream, on one thread.
class FrameConverter {
public:
    FrameConverter(const DeviceFormat& from, int width, int height);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // False when the format cannot be converted or the sizes are not pictures.
    bool valid() const { return valid_; }
    // The converted frame, valid until the next call; empty for a frame that cannot be read
    // (short, or a broken JPEG).
    std::span<const uint8_t> convert(std::span<const uint8_t> frame);

private:
    bool convertRaw(std::span<const uint8_t> frame);
    bool convertJpeg(std::span<const uint8_t> frame);
    // Scales planes of the given swscale format into topDown_ and turns them into out_.
    bool scale(int sourceFormat, int width, int height, const uint8_t* const planes[4], const int strides[4]);

    DeviceFormat from_;
    int width_ = 0;
    int height_ = 0;
    bool valid_ = false;
    SwsContext* scaler_ = nullptr;
    int scalerWidth_ = 0; // the size the scaler was made for: a JPEG's may change
    int scalerHeight_ = 0;
    std::vector<uint8_t> source_; // the frame with room behind it: the scaler may read a little past a line
    std::vector<uint8_t> chroma_; // NV16's chroma as two planes
    std::vector<uint8_t> topDown_; // the scaler's rows, aligned
    size_t topDownStride_ = 0;
    std::vector<uint8_t> out_; // packed bottom-up rows
    JpegDecoder jpeg_;
    RgbImage decoded_;
};

} // namespace qz
