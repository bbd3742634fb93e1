#include "platform/capture/FrameConversion.h"
#include "platform/imaging/Jpeg.h"
#include "platform/imaging/TurboJpeg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <linux/videodev2.h>
#include <turbojpeg.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace qz {
namespace {

// Room behind the frame and behind each output row: the scaler's vector code reads and writes
// whole blocks.
constexpr size_t kSlack = 256;

bool compressed(uint32_t f)
{
    return f == V4L2_PIX_FMT_MJPEG || f == V4L2_PIX_FMT_JPEG;
}

bool bayer(uint32_t f)
{
    return f == V4L2_PIX_FMT_SBGGR8 || f == V4L2_PIX_FMT_SGBRG8 || f == V4L2_PIX_FMT_SGRBG8
        || f == V4L2_PIX_FMT_SRGGB8;
}

// The swscale format a raw format is read as (NV16 after its chroma is split into planes, YV12
// with its chroma planes swapped); AV_PIX_FMT_NONE for any other.
AVPixelFormat scalerFormat(uint32_t f)
{
    switch (f) {
    case V4L2_PIX_FMT_BGR24:
        return AV_PIX_FMT_BGR24;
    case V4L2_PIX_FMT_RGB24:
        return AV_PIX_FMT_RGB24;
    case V4L2_PIX_FMT_YUYV:
        return AV_PIX_FMT_YUYV422;
    case V4L2_PIX_FMT_UYVY:
        return AV_PIX_FMT_UYVY422;
    case V4L2_PIX_FMT_YVYU:
        return AV_PIX_FMT_YVYU422;
    case V4L2_PIX_FMT_NV12:
        return AV_PIX_FMT_NV12;
    case V4L2_PIX_FMT_NV16:
        return AV_PIX_FMT_YUV422P;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return AV_PIX_FMT_YUV420P;
    case V4L2_PIX_FMT_RGB565:
        return AV_PIX_FMT_RGB565LE;
    case V4L2_PIX_FMT_SBGGR8:
        return AV_PIX_FMT_BAYER_BGGR8;
    case V4L2_PIX_FMT_SGBRG8:
        return AV_PIX_FMT_BAYER_GBRG8;
    case V4L2_PIX_FMT_SGRBG8:
        return AV_PIX_FMT_BAYER_GRBG8;
    case V4L2_PIX_FMT_SRGGB8:
        return AV_PIX_FMT_BAYER_RGGB8;
    case V4L2_PIX_FMT_GREY:
        return AV_PIX_FMT_GRAY8;
    default:
        return AV_PIX_FMT_NONE;
    }
}

bool yuv(uint32_t f)
{
    switch (f) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_NV16:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return true;
    default:
        return false;
    }
}

// The shortest line of the first plane.
size_t lineBytes(uint32_t f, int width)
{
    const size_t w = size_t(width);
    switch (f) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
        return w * 3;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
        return (w + 1) / 2 * 4;
    case V4L2_PIX_FMT_RGB565:
        return w * 2;
    default:
        return w;
    }
}

// The planes of a raw frame: where each starts, its line stride, its rows and its shortest line.
struct Plane {
    size_t offset = 0;
    size_t stride = 0;
    size_t rows = 0;
    size_t line = 0;
};
struct Layout {
    Plane planes[3];
    int count = 0;
    size_t bytes = 0; // up to the end of the last plane's last line
};

// As V4L2 lays out one buffer: the chroma lines of a planar format scale with the first plane's
// (half of it for YU12 and YV12, rounded up; the whole of it, made even, for NV12 and NV16), and
// an odd side keeps its last chroma sample.
Layout layoutOf(uint32_t f, int width, int height, uint32_t bytesPerLine)
{
    Layout l;
    const size_t w = size_t(width), h = size_t(height), cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t stride = std::max<size_t>(bytesPerLine, lineBytes(f, width));
    auto add = [&](size_t planeStride, size_t rows, size_t line) {
        const size_t offset = l.count == 0
            ? 0
            : l.planes[l.count - 1].offset + l.planes[l.count - 1].stride * l.planes[l.count - 1].rows;
        l.planes[l.count++] = { offset, planeStride, rows, line };
        l.bytes = offset + planeStride * (rows - 1) + line;
    };
    add(stride, h, lineBytes(f, width));
    switch (f) {
    case V4L2_PIX_FMT_NV12:
        add((stride + 1) & ~size_t(1), ch, cw * 2);
        break;
    case V4L2_PIX_FMT_NV16:
        add((stride + 1) & ~size_t(1), h, cw * 2);
        break;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        add((stride + 1) / 2, ch, cw);
        add((stride + 1) / 2, ch, cw);
        break;
    default:
        break;
    }
    return l;
}

// FFmpeg's log goes to stderr; the scaler's notes (about small sources, unaligned lines) are no
// concern of the library's caller, who is told nothing by a connection.
void scalerLog(void* context, int level, const char* format, va_list args)
{
    if (context) {
        const AVClass* c = *static_cast<const AVClass* const*>(context);
        if (c && c->class_name && std::strcmp(c->class_name, "SWScaler") == 0) return;
    }
    av_log_default_callback(context, level, format, args);
}

// Installed at the first converter; given back to FFmpeg's default when the library that holds
// it is unloaded, so that FFmpeg never calls into a library that has gone.
struct ScalerLogRoute {
    ScalerLogRoute() { av_log_set_callback(scalerLog); }
    ~ScalerLogRoute() { av_log_set_callback(av_log_default_callback); }
    ScalerLogRoute(const ScalerLogRoute&) = delete;
    ScalerLogRoute& operator=(const ScalerLogRoute&) = delete;
};

void quietenScalerLog()
{
    static const ScalerLogRoute route;
}

// Moves each plane's start to the pixel (x, y), x and y multiples of the format's chroma
// subsampling (and even for packed 4:2:2 and Bayer cells).
void offsetPlanes(AVPixelFormat format, const uint8_t* planes[4], const int strides[4], int x, int y)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || (x == 0 && y == 0)) return;
    for (int i = 0; i < 4 && planes[i]; ++i) {
        int step = 1;
        for (int c = 0; c < d->nb_components; ++c)
            if (d->comp[c].plane == i) {
                step = d->comp[c].step;
                break;
            }
        const bool chroma = (i == 1 || i == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB);
        const int px = chroma ? x >> d->log2_chroma_w : x;
        const int py = chroma ? y >> d->log2_chroma_h : y;
        planes[i] += ptrdiff_t(py) * strides[i] + ptrdiff_t(px) * step;
    }
}

// The swscale format of a JPEG's planes as libjpeg-turbo decodes them (chroma planes as wide as
// the subsampling makes them, rounded up); AV_PIX_FMT_NONE for a sampling or colour space taken
// through RGB instead.
AVPixelFormat jpegPlanesFormat(int subsampling, int colorspace)
{
    if (colorspace == TJCS_GRAY) return subsampling == TJSAMP_GRAY ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_NONE;
    if (colorspace != TJCS_YCbCr) return AV_PIX_FMT_NONE;
    switch (subsampling) {
    case TJSAMP_444:
        return AV_PIX_FMT_YUV444P;
    case TJSAMP_422:
        return AV_PIX_FMT_YUV422P;
    case TJSAMP_420:
        return AV_PIX_FMT_YUV420P;
    case TJSAMP_440:
        return AV_PIX_FMT_YUV440P;
    case TJSAMP_411:
        return AV_PIX_FMT_YUV411P;
    default:
        return AV_PIX_FMT_NONE;
    }
}

bool jpegFrameFits(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide
        && size_t(width) * size_t(height) * 3 <= kMaxFrameBytes;
}

// Progressive pictures with an absurd number of scans take the decoder ages; cap them.
constexpr int kJpegFlags = TJFLAG_LIMITSCANS;

} // namespace

bool bgrToBottomUp(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out)
{
    const size_t row = size_t(width) * 3;
    if (width <= 0 || height <= 0 || stride < row) return false;
    if (in.size() < stride * size_t(height - 1) + row || out.size() < row * size_t(height)) return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(height - 1 - y) * row, in.data() + size_t(y) * stride, row);
    return true;
}

bool sameShape(int frameWidth, int frameHeight, int shapeWidth, int shapeHeight)
{
    const int64_t across = int64_t(frameWidth) * shapeHeight, down = int64_t(shapeWidth) * frameHeight;
    return std::abs(across - down) * 50 <= down;
}

FrameCrop pictureCrop(int frameWidth, int frameHeight, int shapeWidth, int shapeHeight)
{
    if (shapeWidth <= 0 || shapeHeight <= 0 || sameShape(frameWidth, frameHeight, shapeWidth, shapeHeight))
        return { 0, 0, frameWidth, frameHeight };
    int64_t w = frameWidth, h = frameHeight;
    if (w * shapeHeight > h * shapeWidth)
        w = std::max<int64_t>(1, (h * shapeWidth * 2 + shapeHeight) / (shapeHeight * 2));
    else
        h = std::max<int64_t>(1, (w * shapeHeight * 2 + shapeWidth) / (shapeWidth * 2));
    return { int((frameWidth - w) / 2) & ~3, int((frameHeight - h) / 2) & ~3, int(w), int(h) };
}

bool convertibleFrames(uint32_t pixelFormat, int width, int height)
{
    if (compressed(pixelFormat)) return jpegFrameFits(width, height);
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide) return false;
    if (scalerFormat(pixelFormat) == AV_PIX_FMT_NONE) return false;
    if (layoutOf(pixelFormat, width, height, 0).bytes > kMaxFrameBytes) return false;
    // The demosaic works on whole 2 x 2 cells, and with a side of one cell it reads scratch rows
    // it never filled.
    return !bayer(pixelFormat) || (width % 2 == 0 && height % 2 == 0 && width >= 4 && height >= 4);
}

FrameConverter::FrameConverter(
    const DeviceFormat& from, int width, int height, int shapeWidth, int shapeHeight)
    : from_(from)
    , width_(width)
    , height_(height)
    , shapeWidth_(shapeWidth > 0 && shapeHeight > 0 ? shapeWidth : width)
    , shapeHeight_(shapeWidth > 0 && shapeHeight > 0 ? shapeHeight : height)
{
    quietenScalerLog();
    if (!convertibleFrames(from.pixelFormat, from.width, from.height) || !validPictureSize(width, height))
        return;
    if (compressed(from.pixelFormat) && !jpeg_.emplace().handle()) return;
    topDownStride_ = (size_t(width) * 3 + 63) / 64 * 64;
    topDown_.resize(topDownStride_ * size_t(height) + kSlack);
    out_.resize(size_t(width) * size_t(height) * 3);
    valid_ = true;
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(scaler_);
}

bool FrameConverter::scale(int sourceFormat, bool fullRange, int width, int height,
    const uint8_t* const planes[4], const int strides[4])
{
    const ScalerKey key { sourceFormat + (fullRange ? 0x10000 : 0), width, height };
    if (!scaler_ || !(key == scalerKey_)) {
        sws_freeContext(scaler_);
        scalerKey_ = key;
        scaler_ = sws_getContext(width, height, AVPixelFormat(sourceFormat), width_, height_,
            AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_) {
            scalerKey_ = {};
            return false;
        }
        if (fullRange || yuv(from_.pixelFormat)) {
            const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler_, bt601, fullRange ? 1 : 0, bt601, 1, 0, 1 << 16, 1 << 16);
        }
    }
    uint8_t* dst[4] = { topDown_.data(), nullptr, nullptr, nullptr };
    const int dstStrides[4] = { int(topDownStride_), 0, 0, 0 };
    if (sws_scale(scaler_, planes, strides, 0, height, dst, dstStrides) != height_) return false;
    return bgrToBottomUp(topDown_, topDownStride_, width_, height_, out_);
}

bool FrameConverter::convertRaw(std::span<const uint8_t> frame)
{
    const uint32_t f = from_.pixelFormat;
    const int w = from_.width, h = from_.height;
    const Layout l = layoutOf(f, w, h, from_.bytesPerLine);
    if (frame.size() < l.bytes) return false;
    // A copy with room behind it, so no read of the scaler goes past what is ours.
    const size_t used = std::min(frame.size(),
        l.planes[l.count - 1].offset + l.planes[l.count - 1].stride * l.planes[l.count - 1].rows);
    source_.resize(used + kSlack);
    std::memcpy(source_.data(), frame.data(), used);
    std::fill(source_.begin() + ptrdiff_t(used), source_.end(), uint8_t(0));

    const uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int i = 0; i < l.count; ++i) {
        planes[i] = source_.data() + l.planes[i].offset;
        strides[i] = int(l.planes[i].stride);
    }
    if (f == V4L2_PIX_FMT_YVU420) {
        std::swap(planes[1], planes[2]);
    } else if (f == V4L2_PIX_FMT_NV16) {
        // Cb and Cr interleaved into two planes of half the width.
        const Plane& uv = l.planes[1];
        const size_t cw = (size_t(w) + 1) / 2, rows = uv.rows;
        chroma_.resize(cw * rows * 2 + kSlack);
        uint8_t* cb = chroma_.data();
        uint8_t* cr = cb + cw * rows;
        for (size_t y = 0; y < rows; ++y) {
            const uint8_t* s = source_.data() + uv.offset + y * uv.stride;
            for (size_t x = 0; x < cw; ++x) {
                cb[y * cw + x] = s[2 * x];
                cr[y * cw + x] = s[2 * x + 1];
            }
        }
        planes[1] = cb;
        planes[2] = cr;
        strides[1] = strides[2] = int(cw);
    }
    FrameCrop crop = pictureCrop(w, h, shapeWidth_, shapeHeight_);
    if (bayer(f)) { // whole cells, at least two each way
        crop.width &= ~1;
        crop.height &= ~1;
        if (crop.width < 4 || crop.height < 4) crop = { 0, 0, w, h };
    }
    offsetPlanes(scalerFormat(f), planes, strides, crop.x, crop.y);
    return scale(scalerFormat(f), false, crop.width, crop.height, planes, strides);
}

bool FrameConverter::convertJpeg(std::span<const uint8_t> frame)
{
    // The picture's own size and sampling: a camera may send another size than the one it was
    // set to.
    JpegHeader header;
    if (!jpeg_->renewedAfter(readJpegHeader(jpeg_->handle(), frame, header))) {
        // Damaged, or a sampling TurboJPEG has no name for (4:4:1): libjpeg tells them apart.
        return convertJpegThroughLibjpeg(frame);
    }
    const int w = header.width, h = header.height;
    if (!modeGives(w, h)) return false;
    // TurboJPEG 2.1 gives no RGB from CMYK or YCCK.
    if (header.colorspace == TJCS_CMYK || header.colorspace == TJCS_YCCK)
        return convertJpegThroughLibjpeg(frame);
    // The decoder halves the picture as often as the picture asked for still fits in the part
    // of the frame it is taken from.
    const FrameCrop whole = pictureCrop(w, h, shapeWidth_, shapeHeight_);
    const int denominator = jpegScaleFor(whole.width, whole.height, width_, height_);
    const int sw = jpegScaledSide(w, denominator), sh = jpegScaledSide(h, denominator);
    const AVPixelFormat format = jpegPlanesFormat(header.subsampling, header.colorspace);
    return jpeg_->renewedAfter(format != AV_PIX_FMT_NONE
            ? convertJpegPlanes(frame, sw, sh, header.subsampling, format)
            : convertJpegRgb(frame, sw, sh));
}

bool FrameConverter::modeGives(int width, int height) const
{
    return jpegFrameFits(width, height) && width <= 2 * from_.width && height <= 2 * from_.height;
}

// CMYK, YCCK and samplings TurboJPEG cannot name. A stream's first such frame, and its first frame
// that cannot be read at all, each leave one line on stderr: the camera sends something the
// converter takes slowly or not at all.
bool FrameConverter::convertJpegThroughLibjpeg(std::span<const uint8_t> frame)
{
    JpegThroughLibjpegKind kind = JpegThroughLibjpegKind::UnnamedSampling;
    std::string error;
    const auto scaleFor = [this](int w, int h) {
        if (!modeGives(w, h)) return 0;
        const FrameCrop whole = pictureCrop(w, h, shapeWidth_, shapeHeight_);
        return jpegScaleFor(whole.width, whole.height, width_, height_);
    };
    if (!decodeJpegThroughLibjpeg(
            frame, throughLibjpeg_, scaleFor, kMaxFrameSide, kMaxFrameSide, &kind, &error)) {
        if (!toldUnread_)
            std::fprintf(stderr,
                "qzWDM32: a camera's JPEG frame was not read (%s); such frames give no picture\n",
                error.c_str());
        toldUnread_ = true;
        return false;
    }
    if (!toldThroughLibjpeg_) {
        static const char* const kKinds[] = { "in CMYK", "in YCCK", "of a sampling with no planes" };
        std::fprintf(stderr, "qzWDM32: a camera sends JPEG frames %s: decoded through RGB, more slowly\n",
            kKinds[int(kind)]);
        toldThroughLibjpeg_ = true;
    }
    const int width = throughLibjpeg_.width(), height = throughLibjpeg_.height();
    const size_t stride = rgbRows(width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(planes_.data() + size_t(y) * stride, throughLibjpeg_.row(y), size_t(width) * 3);
    return scaleRgbRows(width, height, stride);
}

// Decoded into the planes of the scaled picture; each plane's lines padded to 32 bytes.
bool FrameConverter::convertJpegPlanes(
    std::span<const uint8_t> frame, int width, int height, int subsampling, int format)
{
    const int count = subsampling == TJSAMP_GRAY ? 1 : 3;
    int strides[4] = {};
    size_t offsets[3] = {}, total = 0;
    for (int i = 0; i < count; ++i) {
        const int pw = tjPlaneWidth(i, width, subsampling), ph = tjPlaneHeight(i, height, subsampling);
        if (pw <= 0 || ph <= 0) return false;
        strides[i] = (pw + 31) & ~31;
        offsets[i] = total;
        total += size_t(strides[i]) * size_t(ph);
    }
    if (total > kMaxFrameBytes) return false;
    planes_.resize(total + kSlack);
    unsigned char* dst[3] = {};
    for (int i = 0; i < count; ++i)
        dst[i] = planes_.data() + offsets[i];
    if (!turboJpegSucceeded(
            tjDecompressToYUVPlanes(static_cast<tjhandle>(jpeg_->handle()), frame.data(),
                static_cast<unsigned long>(frame.size()), dst, width, strides, height, kJpegFlags),
            jpeg_->handle()))
        return false;
    const uint8_t* planes[4] = { dst[0], dst[1], dst[2], nullptr };
    return scalePicture(format, true, width, height, planes, strides);
}

// Pictures in RGB (no colour transform): decoded to RGB rows.
bool FrameConverter::convertJpegRgb(std::span<const uint8_t> frame, int width, int height)
{
    const size_t stride = rgbRows(width, height);
    if (!turboJpegSucceeded(tjDecompress2(static_cast<tjhandle>(jpeg_->handle()), frame.data(),
                                static_cast<unsigned long>(frame.size()), planes_.data(), width, int(stride),
                                height, TJPF_RGB, kJpegFlags),
            jpeg_->handle()))
        return false;
    return scaleRgbRows(width, height, stride);
}

size_t FrameConverter::rgbRows(int width, int height)
{
    const size_t stride = (size_t(width) * 3 + 31) & ~size_t(31);
    planes_.resize(stride * size_t(height) + kSlack);
    return stride;
}

bool FrameConverter::scaleRgbRows(int width, int height, size_t stride)
{
    const uint8_t* planes[4] = { planes_.data(), nullptr, nullptr, nullptr };
    int strides[4] = { int(stride), 0, 0, 0 };
    return scalePicture(AV_PIX_FMT_RGB24, false, width, height, planes, strides);
}

bool FrameConverter::scalePicture(
    int format, bool fullRange, int width, int height, const uint8_t* planes[4], int strides[4])
{
    const FrameCrop crop = pictureCrop(width, height, shapeWidth_, shapeHeight_);
    offsetPlanes(AVPixelFormat(format), planes, strides, crop.x, crop.y);
    return scale(format, fullRange, crop.width, crop.height, planes, strides);
}

std::span<const uint8_t> FrameConverter::convert(std::span<const uint8_t> frame)
{
    if (!valid_ || frame.empty()) return {};
    const bool ok = compressed(from_.pixelFormat) ? convertJpeg(frame) : convertRaw(frame);
    if (!ok) return {};
    return out_;
}

} // namespace qz
