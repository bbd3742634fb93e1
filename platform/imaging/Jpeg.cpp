#include "platform/imaging/Jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace qz {
namespace {

struct TjHandle {
    tjhandle h;
    explicit TjHandle(tjhandle handle)
        : h(handle)
    {
    }
    ~TjHandle()
    {
        if (h) tjDestroy(h);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

struct TjBuffer {
    unsigned char* p = nullptr;
    ~TjBuffer() { tjFree(p); }
};

// Progressive pictures with an absurd number of scans take the decoder ages; cap them.
constexpr int kDecodeFlags = TJFLAG_LIMITSCANS;

bool readHeader(tjhandle h, std::span<const uint8_t> jpeg, int& width, int& height)
{
    if (jpeg.empty() || jpeg.size() > 0xFFFFFFFFu) return false;
    int subsamp = 0, colorspace = 0;
    return tjDecompressHeader3(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height,
               &subsamp, &colorspace)
        == 0;
}

} // namespace

bool readJpegInfo(std::span<const uint8_t> jpeg, JpegInfo& info)
{
    TjHandle h(tjInitDecompress());
    if (!h.h) return false;
    return readHeader(h.h, jpeg, info.width, info.height);
}

namespace {

// Reads the header, lets `scaleFor(width, height)` choose the DCT scale, and decodes.
template <typename ScaleFor>
bool decodeScaled(std::span<const uint8_t> jpeg, RgbImage& out, int maxWidth, int maxHeight,
    DecodeSpeed speed, ScaleFor scaleFor)
{
    out.reset();
    TjHandle h(tjInitDecompress());
    if (!h.h) return false;
    int width = 0, height = 0;
    if (!readHeader(h.h, jpeg, width, height)) return false;
    if (!validPictureSize(width, height, maxWidth, maxHeight)) return false;
    const int scale = scaleFor(width, height);
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return false;
    const int w = jpegScaledSide(width, scale);
    const int hgt = jpegScaledSide(height, scale);
    if (!out.allocate(w, hgt)) return false;
    const int flags = kDecodeFlags | (speed == DecodeSpeed::Fast ? TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT : 0);
    if (tjDecompress2(h.h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), out.data(), w,
            static_cast<int>(out.stride()), hgt, TJPF_RGB, flags)
            != 0
        && tjGetErrorCode(h.h) != TJERR_WARNING) {
        out.reset();
        return false;
    }
    return true;
}

} // namespace

bool decodeJpeg(std::span<const uint8_t> jpeg, RgbImage& out, int scaleDenominator, int maxWidth,
    int maxHeight, DecodeSpeed speed)
{
    return decodeScaled(jpeg, out, maxWidth, maxHeight, speed, [&](int, int) { return scaleDenominator; });
}

bool decodeJpegFor(
    std::span<const uint8_t> jpeg, RgbImage& out, int targetWidth, int targetHeight, DecodeSpeed speed)
{
    return decodeScaled(jpeg, out, kMaxPictureSide, kMaxPictureSide, speed,
        [&](int w, int h) { return jpegScaleFor(w, h, targetWidth, targetHeight); });
}

int jpegScaleFor(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight)
{
    for (int d : { 8, 4, 2 })
        if (int64_t(targetWidth) * d <= pictureWidth && int64_t(targetHeight) * d <= pictureHeight) return d;
    return 1;
}

namespace {

// Encodes into a buffer of TurboJPEG's worst-case size: with a fixed buffer TurboJPEG assumes it
// holds that much, so a caller's smaller buffer can only receive a copy. Returns the length.
unsigned long encodeToBuffer(const PixelView& pixels, int quality, TjBuffer& buf)
{
    if (!validPictureSize(pixels.width, pixels.height) || !pixels.data) return 0;
    TjHandle h(tjInitCompress());
    if (!h.h) return 0;
    unsigned long size = tjBufSize(pixels.width, pixels.height, TJSAMP_420);
    if (size == static_cast<unsigned long>(-1)) return 0;
    buf.p = tjAlloc(static_cast<int>(size));
    if (!buf.p) return 0;
    const uint8_t* first = pixels.data;
    int flags = TJFLAG_NOREALLOC;
    if (pixels.stride < 0) {
        // Bottom-up rows: hand TurboJPEG the lowest address and say so.
        first = pixels.row(pixels.height - 1);
        flags |= TJFLAG_BOTTOMUP;
    }
    const int pitch = static_cast<int>(pixels.stride < 0 ? -pixels.stride : pixels.stride);
    const int format = pixels.order == ChannelOrder::Rgb ? TJPF_RGB : TJPF_BGR;
    if (tjCompress2(h.h, first, pixels.width, pitch, pixels.height, format, &buf.p, &size, TJSAMP_420,
            std::clamp(quality, 1, 100), flags)
        != 0)
        return 0;
    return size;
}

} // namespace

size_t encodeJpeg(const PixelView& pixels, int quality, std::span<uint8_t> out)
{
    TjBuffer buf;
    const unsigned long size = encodeToBuffer(pixels, quality, buf);
    if (size == 0 || size > out.size()) return 0;
    std::memcpy(out.data(), buf.p, size);
    return size;
}

bool encodeJpegToVector(const PixelView& pixels, int quality, std::vector<uint8_t>& out)
{
    out.clear();
    TjBuffer buf;
    const unsigned long size = encodeToBuffer(pixels, quality, buf);
    if (size == 0) return false;
    try {
        out.assign(buf.p, buf.p + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace qz
