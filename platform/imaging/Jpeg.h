// JPEG decoding and encoding in memory (libjpeg-turbo's TurboJPEG API).
#pragma once

#include "platform/imaging/Image.h"
#include "platform/imaging/TurboJpeg.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qz {

struct JpegInfo {
    int width = 0;
    int height = 0;
};

// Reads the frame header. False when the data is not a JPEG that the decoder takes; a warning
// (stray bytes before a marker) is no refusal.
bool readJpegInfo(std::span<const uint8_t> jpeg, JpegInfo& info);

enum class DecodeSpeed : uint8_t {
    Exact, // the decoder's default output
    Fast, // plain chroma upsampling and the fast inverse DCT: for pictures that are only shown
};

// Decodes to RGB at 1 / scaleDenominator of the picture's size (1, 2, 4 or 8; libjpeg-turbo
// scales in the inverse DCT, a side becoming ceil(side / denominator)). Bytes after the end
// marker are ignored, and so are the decoder's warnings (a picture with a corrupt tail decodes
// with the part that was read; stray bytes before a marker are passed over). Fails for a picture
// whose full size lies outside the limits.
bool decodeJpeg(std::span<const uint8_t> jpeg, RgbImage& out, int scaleDenominator = 1,
    int maxWidth = kMaxPictureSide, int maxHeight = kMaxPictureSide, DecodeSpeed speed = DecodeSpeed::Exact);

// Decodes a picture that is to be resized to target width x height, at the DCT scale that
// jpegScaleFor chooses (with no shortfall: the decoded picture covers the target).
bool decodeJpegFor(std::span<const uint8_t> jpeg, RgbImage& out, int targetWidth, int targetHeight,
    DecodeSpeed speed = DecodeSpeed::Exact);

// The largest of 8, 4 and 2 for which the picture decoded at that fraction still covers the
// target on both sides, short by at most `shortfallPermille` thousandths of the target's side
// (then enlarged that little); 1 when none does. With no shortfall: the target is that fraction
// of the picture or smaller.
int jpegScaleFor(
    int pictureWidth, int pictureHeight, int targetWidth, int targetHeight, int shortfallPermille = 0);

// A decoder kept from picture to picture, for a caller that decodes many: one thread at a time.
// Its decodes behave as decodeJpeg's; a picture it refuses costs only itself.
class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    bool readInfo(std::span<const uint8_t> jpeg, JpegInfo& info);
    bool decode(std::span<const uint8_t> jpeg, RgbImage& out, int scaleDenominator, DecodeSpeed speed,
        int maxWidth = kMaxPictureSide, int maxHeight = kMaxPictureSide);
    // Into 32-bit pixels; `out` keeps its buffer when the size is the same.
    bool decode(std::span<const uint8_t> jpeg, XrgbImage& out, int scaleDenominator, DecodeSpeed speed,
        int maxWidth = kMaxPictureSide, int maxHeight = kMaxPictureSide);

private:
    TurboJpegDecompressor decompressor_;
};

// What a picture that decodeJpegThroughLibjpeg read was.
enum class JpegThroughLibjpegKind : uint8_t {
    Cmyk,
    Ycck,
    UnnamedSampling, // YCbCr, grey or RGB: in a sampling TurboJPEG 2.1 has no name for (4:4:1 ...)
};

// Decodes to RGB through the plain libjpeg interface what TurboJPEG 2.1 will not: CMYK and YCCK
// pictures (Adobe's inverted inks) and samplings it cannot name. Slower than the TurboJPEG decodes
// and for those pictures only. The DCT scale is `scaleFor(width, height)` (1, 2, 4 or 8; anything
// else refuses the picture); limits, warnings and bytes after the end as decodeJpeg. `kind`
// receives what the picture was when its header was read; `error`, why a picture was refused.
bool decodeJpegThroughLibjpeg(std::span<const uint8_t> jpeg, RgbImage& out,
    const std::function<int(int width, int height)>& scaleFor, int maxWidth = kMaxPictureSide,
    int maxHeight = kMaxPictureSide, JpegThroughLibjpegKind* kind = nullptr, std::string* error = nullptr);

// The DCT scales the decoders take: 1, 2, 4 and 8.
constexpr bool validJpegScale(int scaleDenominator)
{
    return scaleDenominator == 1 || scaleDenominator == 2 || scaleDenominator == 4 || scaleDenominator == 8;
}

// The size of one side decoded at 1 / scaleDenominator.
constexpr int jpegScaledSide(int side, int scaleDenominator)
{
    return (side + scaleDenominator - 1) / scaleDenominator;
}

// Encodes 24-bit pixels as a baseline JPEG with 4:2:0 chroma at the quality (clamped to 1..100)
// into `out`. Returns the number of bytes written, or 0 when encoding failed or the result did
// not fit in `out` (which may then hold partial data). `out` may overlap the source pixels'
// buffer only when the pixels were copied out first; the encoder works in a buffer of its own.
size_t encodeJpeg(const PixelView& pixels, int quality, std::span<uint8_t> out);

// The same into a vector sized to the result; false when encoding failed.
bool encodeJpegToVector(const PixelView& pixels, int quality, std::vector<uint8_t>& out);

} // namespace qz
