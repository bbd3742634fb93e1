// Turning a device's frames into the rows the capture side takes: packed 24-bit BGR, bottom-up,
// width x 3 bytes a row.
#pragma once

#include "platform/capture/VideoDevice.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/TurboJpeg.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The largest frame a device may give: up to kMaxFrameSide pixels on a side and kMaxFrameBytes
// bytes (a raw frame as its format lays it out; a JPEG one counted as its picture at 3 bytes a
// pixel, the most its decoded planes take). The pictures kept stay within kMaxPictureSide.
constexpr int kMaxFrameSide = 8192;
constexpr size_t kMaxFrameBytes = size_t(128) << 20;

// Whether frames of the format at that size can be converted: a format the converter reads,
// within the frame limits, and for Bayer mosaics whole 2 x 2 cells, at least two of them each way.
bool convertibleFrames(uint32_t pixelFormat, int width, int height);

// Frames of a device's format (every raw format through libswscale; MJPEG and JPEG decoded by
// libjpeg-turbo to YCbCr planes, scaled in the inverse DCT when the picture is at most half the
// frame, and handed to libswscale; CMYK, YCCK and samplings TurboJPEG cannot name through libjpeg
// to RGB) into packed bottom-up BGR rows of the channel's size, converted
// and scaled in one pass. A frame of another shape than the picture gives its centre of the
// picture's shape (shapeWidth:shapeHeight; 0: the picture's own width:height). YUV formats are
// read as V4L2 sends them by default: limited-range BT.601; JPEG's YCbCr is full range. One
// converter serves one stream, on one thread.
class FrameConverter {
public:
    FrameConverter(const DeviceFormat& from, int width, int height, int shapeWidth = 0, int shapeHeight = 0);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // False when the format cannot be converted or the sizes are not pictures.
    bool valid() const { return valid_; }
    // The converted frame, valid until the next call; empty for a frame that cannot be read
    // (short, or a broken JPEG), which costs only itself.
    std::span<const uint8_t> convert(std::span<const uint8_t> frame);

private:
    bool convertRaw(std::span<const uint8_t> frame);
    bool convertJpeg(std::span<const uint8_t> frame);
    bool convertJpegPlanes(
        std::span<const uint8_t> frame, int width, int height, int subsampling, int format);
    bool convertJpegRgb(std::span<const uint8_t> frame, int width, int height);
    bool convertJpegThroughLibjpeg(std::span<const uint8_t> frame);
    // Whether the device's mode gives a JPEG frame of that size: a side may be up to twice the
    // mode's (drivers round sides, cameras switch sizes). A frame that states more is refused at
    // its header, which is all it costs, whatever it would take to decode.
    bool modeGives(int width, int height) const;
    // Makes planes_ hold RGB rows of that size, each padded, with room behind them; their stride.
    size_t rgbRows(int width, int height);
    // Scales the RGB rows in planes_ as scalePicture does.
    bool scaleRgbRows(int width, int height, size_t stride);
    // Scales the part of a width x height picture's planes (of the given swscale format) that the
    // picture asked for is taken from, into out_.
    bool scalePicture(
        int format, bool fullRange, int width, int height, const uint8_t* planes[4], int strides[4]);
    // Scales the crop of planes of the given swscale format into topDown_ and turns them into out_.
    bool scale(int sourceFormat, bool fullRange, int width, int height, const uint8_t* const planes[4],
        const int strides[4]);

    DeviceFormat from_;
    int width_ = 0;
    int height_ = 0;
    int shapeWidth_ = 0;
    int shapeHeight_ = 0;
    bool valid_ = false;
    SwsContext* scaler_ = nullptr;
    // What the scaler was made for: a JPEG's size and sampling may change from frame to frame.
    struct ScalerKey {
        int format = -1;
        int width = 0;
        int height = 0;
        bool operator==(const ScalerKey&) const = default;
    } scalerKey_;
    std::vector<uint8_t> source_; // a raw frame with room behind it: the scaler may read past a line
    std::vector<uint8_t> chroma_; // NV16's chroma as two planes
    std::vector<uint8_t> planes_; // a JPEG's decoded planes, or its RGB rows
    std::vector<uint8_t> topDown_; // the scaler's rows, aligned
    size_t topDownStride_ = 0;
    std::vector<uint8_t> out_; // packed bottom-up rows
    std::optional<TurboJpegDecompressor> jpeg_; // for JPEG frames
    RgbImage throughLibjpeg_; // a frame TurboJPEG does not take to planes or RGB
    bool toldThroughLibjpeg_ = false;
    bool toldUnread_ = false;
};

} // namespace qz
