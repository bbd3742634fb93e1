// Pixels of a 24-bit picture as the imaging layer holds them, and the size limits it keeps to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qz {

// Largest side of a picture that the imaging layer decodes, resizes or draws. Cameras and the
// screen of the system stay well below it; it bounds a work buffer at 12 MB, so a crafted header
// cannot ask for a huge allocation.
constexpr int kMaxPictureSide = 2048;

// True when width x height is a picture the layer handles: both sides from 1 to the limits.
// Computed in 64 bits, so any value a header or an argument carries is safe to pass.
constexpr bool validPictureSize(
    int64_t width, int64_t height, int64_t maxWidth = kMaxPictureSide, int64_t maxHeight = kMaxPictureSide)
{
    return width > 0 && height > 0 && width <= maxWidth && height <= maxHeight;
}

enum class ChannelOrder : uint8_t { Rgb, Bgr };

// A read-only window on pixels, 3 bytes a pixel. `stride` is the distance from a row to the one
// below it on screen: negative for bottom-up storage (then `data` points at the top row, which is
// the last one in memory).
struct PixelView {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    ChannelOrder order = ChannelOrder::Rgb;

    const uint8_t* row(int y) const { return data + ptrdiff_t(y) * stride; }
};

// A writable window on RGB pixels, rows top-down.
struct RgbView {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    uint8_t* row(int y) const { return data + ptrdiff_t(y) * stride; }
    operator PixelView() const { return { data, width, height, stride, ChannelOrder::Rgb }; }
};

// An owned RGB picture, rows top-down and packed (stride = width x 3). Its pixels are not
// cleared when it is allocated, and its buffer is kept when it already has the size asked for.
class RgbImage {
public:
    RgbImage() = default;

    // False (and the image left empty) for an invalid size or a failed allocation.
    bool allocate(int width, int height, int maxWidth = kMaxPictureSide, int maxHeight = kMaxPictureSide);
    void reset();

    bool empty() const { return !pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    ptrdiff_t stride() const { return ptrdiff_t(width_) * 3; }
    size_t byteSize() const { return size_t(width_) * size_t(height_) * 3; }
    uint8_t* data() { return pixels_.get(); }
    const uint8_t* data() const { return pixels_.get(); }
    uint8_t* row(int y) { return data() + ptrdiff_t(y) * stride(); }
    const uint8_t* row(int y) const { return data() + ptrdiff_t(y) * stride(); }

    RgbView view() { return { data(), width_, height_, stride() }; }
    PixelView view() const { return { data(), width_, height_, stride(), ChannelOrder::Rgb }; }

private:
    std::unique_ptr<uint8_t[]> pixels_;
    int width_ = 0;
    int height_ = 0;
};

// An owned picture of 32-bit pixels 0xFFRRGGBB in native byte order (bytes B, G, R, 255 on this
// little-endian system), rows top-down and packed: the form a painter scales from without
// converting it first.
class XrgbImage {
public:
    XrgbImage() = default;

    // Keeps the buffer when it already has this size, so a picture drawn again and again is not
    // allocated again. False (and the image left empty) for an invalid size or a failed allocation.
    bool allocate(int width, int height, int maxWidth = kMaxPictureSide, int maxHeight = kMaxPictureSide);
    void reset();

    bool empty() const { return !pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    ptrdiff_t stride() const { return ptrdiff_t(width_) * 4; }
    uint8_t* data() { return pixels_.get(); }
    const uint8_t* data() const { return pixels_.get(); }
    const uint8_t* row(int y) const { return data() + ptrdiff_t(y) * stride(); }

private:
    std::unique_ptr<uint8_t[]> pixels_;
    int width_ = 0;
    int height_ = 0;
};

// Copies pixels of the same size into an RGB view, turning BGR into RGB and bottom-up into
// top-down as the source says.
void copyPixels(const PixelView& from, const RgbView& to);
// The same from a 32-bit picture of the view's size.
void copyPixels(const XrgbImage& from, const RgbView& to);

} // namespace qz
