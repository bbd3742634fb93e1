#include "platform/imaging/Jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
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
    JpegHeader header;
    const bool ok = readJpegHeader(h, jpeg, header);
    width = ok ? header.width : 0;
    height = ok ? header.height : 0;
    return ok;
}

} // namespace

bool readJpegInfo(std::span<const uint8_t> jpeg, JpegInfo& info)
{
    TjHandle h(tjInitDecompress());
    return readHeader(h.h, jpeg, info.width, info.height);
}

namespace {

constexpr int decodeFlags(DecodeSpeed speed)
{
    return kDecodeFlags | (speed == DecodeSpeed::Fast ? TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT : 0);
}

// Reads the header, checks it against the limits, takes the DCT scale from
// `scaleFor(width, height)` and decodes into `out` in TurboJPEG's pixel format; a buffer of the
// decoded size already there is decoded into again. `out` is left empty on failure.
template <typename Image, typename ScaleFor>
bool decodeInto(tjhandle h, std::span<const uint8_t> jpeg, Image& out, ScaleFor scaleFor, int maxWidth,
    int maxHeight, DecodeSpeed speed, int pixelFormat)
{
    int width = 0, height = 0;
    bool ok = h && readHeader(h, jpeg, width, height) && validPictureSize(width, height, maxWidth, maxHeight);
    const int scale = ok ? scaleFor(width, height) : 0;
    ok = ok && validJpegScale(scale)
        && out.allocate(jpegScaledSide(width, scale), jpegScaledSide(height, scale))
        && turboJpegSucceeded(
            tjDecompress2(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), out.data(), out.width(),
                static_cast<int>(out.stride()), out.height(), pixelFormat, decodeFlags(speed)),
            h);
    if (!ok) out.reset();
    return ok;
}

auto fixedScale(int scale)
{
    return [scale](int, int) { return scale; };
}

} // namespace

bool decodeJpeg(std::span<const uint8_t> jpeg, RgbImage& out, int scaleDenominator, int maxWidth,
    int maxHeight, DecodeSpeed speed)
{
    TjHandle h(tjInitDecompress());
    return decodeInto(h.h, jpeg, out, fixedScale(scaleDenominator), maxWidth, maxHeight, speed, TJPF_RGB);
}

bool decodeJpegFor(
    std::span<const uint8_t> jpeg, RgbImage& out, int targetWidth, int targetHeight, DecodeSpeed speed)
{
    TjHandle h(tjInitDecompress());
    return decodeInto(h.h, jpeg, out,
        [&](int width, int height) { return jpegScaleFor(width, height, targetWidth, targetHeight); },
        kMaxPictureSide, kMaxPictureSide, speed, TJPF_RGB);
}

int jpegScaleFor(
    int pictureWidth, int pictureHeight, int targetWidth, int targetHeight, int shortfallPermille)
{
    // Side at 1/d covers target x (1 - shortfall), computed on the exact fraction side / d.
    const int64_t keep = 1000 - int64_t(shortfallPermille);
    for (int d : { 8, 4, 2 })
        if (int64_t(targetWidth) * d * keep <= int64_t(pictureWidth) * 1000
            && int64_t(targetHeight) * d * keep <= int64_t(pictureHeight) * 1000)
            return d;
    return 1;
}

JpegDecoder::JpegDecoder() = default;

JpegDecoder::~JpegDecoder() = default;

bool JpegDecoder::readInfo(std::span<const uint8_t> jpeg, JpegInfo& info)
{
    return decompressor_.renewedAfter(
        readHeader(static_cast<tjhandle>(decompressor_.handle()), jpeg, info.width, info.height));
}

bool JpegDecoder::decode(std::span<const uint8_t> jpeg, RgbImage& out, int scaleDenominator,
    DecodeSpeed speed, int maxWidth, int maxHeight)
{
    return decompressor_.renewedAfter(decodeInto(static_cast<tjhandle>(decompressor_.handle()), jpeg, out,
        fixedScale(scaleDenominator), maxWidth, maxHeight, speed, TJPF_RGB));
}

bool JpegDecoder::decode(std::span<const uint8_t> jpeg, XrgbImage& out, int scaleDenominator,
    DecodeSpeed speed, int maxWidth, int maxHeight)
{
    // TurboJPEG's BGRA sets the fourth byte to 255: in little-endian words, 0xFFRRGGBB.
    static_assert(std::endian::native == std::endian::little);
    return decompressor_.renewedAfter(decodeInto(static_cast<tjhandle>(decompressor_.handle()), jpeg, out,
        fixedScale(scaleDenominator), maxWidth, maxHeight, speed, TJPF_BGRA));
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
