#include "capture/StillImage.h"

#include "platform/draw/DrawTarget.h"
#include "platform/imaging/Bmp.h"
#include "platform/imaging/FileBytes.h"
#include "platform/imaging/Filters.h"
#include "platform/imaging/Jpeg.h"
#include "platform/imaging/PackedBitmap.h"
#include "platform/imaging/Resize.h"
#include "platform/imaging/Text.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace qz {
namespace {

// Re-entry flags of the two drawing routines: a call that arrives while one is drawing (from a
// message handled during the drawing) is turned away.
std::atomic<int32_t> gDrawBmpBusy { 0 };
std::atomic<int32_t> gDrawJpgBusy { 0 };

class BusyGuard {
public:
    explicit BusyGuard(std::atomic<int32_t>& flag)
        : flag_(flag)
        , entered_(flag.exchange(1) == 0)
    {
    }
    ~BusyGuard()
    {
        if (entered_) flag_.store(0);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    bool entered() const { return entered_; }

private:
    std::atomic<int32_t>& flag_;
    bool entered_;
};

constexpr const char* kFont = "Arial";
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;
constexpr size_t kLargestBmpFile = 64u << 20;

// Pictures drawn into a target are only shown: the fast inverse DCT and plain chroma upsampling
// do not show there.
constexpr DecodeSpeed kDrawDecode = DecodeSpeed::Fast;

// Reads the bitmap's header; true when it is valid and `bitmap` holds all its pixels.
bool readBitmap(std::span<const uint8_t> bitmap, PackedBitmapInfo& info)
{
    return bitmap.size() >= kPackedBitmapHeaderSize && readPackedBitmapInfo(bitmap.data(), info)
        && packedBitmapSize(info.width, info.height) <= bitmap.size();
}

bool fitsBitmap(std::span<uint8_t> out, int width, int height, const BitmapLimit& limit)
{
    return validPictureSize(width, height, limit.maxWidth, limit.maxHeight)
        && packedBitmapSize(width, height) <= out.size();
}

// Decodes a packed bitmap (kind 0) or a JPEG (kind 1) into RGB pixels.
bool loadPicture(std::span<const uint8_t> data, int dataKind, RgbImage& pixels,
    int maxWidth = kMaxPictureSide, int maxHeight = kMaxPictureSide)
{
    if (dataKind == 0) {
        PackedBitmapInfo info;
        if (!readBitmap(data, info) || !pixels.allocate(info.width, info.height, maxWidth, maxHeight))
            return false;
        copyPixels(packedBitmapPixels(data.data(), info), pixels.view());
        return true;
    }
    return dataKind == 1 && decodeJpeg(data, pixels, 1, maxWidth, maxHeight);
}

// How much smaller than its drawing size a DCT-scaled picture may be, in thousandths of a side,
// and then enlarged that little: a 704 x 480 picture decoded at a quarter (176 x 120) then
// serves a 166 x 121 tile, at a cost far below the half-size decode it would need otherwise.
constexpr int kDrawShortfallPermille = 20;

// The decoder of the drawing routine, kept between pictures: the busy flag lets one drawing
// through at a time.
JpegDecoder& drawDecoder()
{
    static JpegDecoder decoder;
    return decoder;
}

// How a held picture is scaled when painted: smoothly where a side is enlarged twice or more,
// which the nearest pixel would show as blocks; elsewhere to the nearest pixel (a pixel becomes
// one or two, or a few columns are left out), the look of a plain stretch at half the cost.
Scaling paintScaling(int width, int height, const PixelRect& r)
{
    return r.width >= 2 * int64_t(width) || r.height >= 2 * int64_t(height) ? Scaling::Smooth
                                                                            : Scaling::Nearest;
}

// A picture that is only shown, drawn at the size of the rectangle it goes to, which lies inside
// the target. Decoded at the DCT scale for that size; a picture that covers the rectangle is
// resampled straight into it, and one that would be enlarged is held by the target at its decoded
// size and scaled when it is painted. Nothing when the target changed size meanwhile.
std::optional<int16_t> drawShown(DrawTarget& target, std::span<const uint8_t> jpeg, const PixelRect& rect)
{
    JpegDecoder& decoder = drawDecoder();
    JpegInfo info;
    if (!decoder.readInfo(jpeg, info) || !validPictureSize(info.width, info.height)) return kWdmFailed;
    const int scale = jpegScaleFor(info.width, info.height, rect.width, rect.height, kDrawShortfallPermille);
    if (scale == 1 && (info.width < rect.width || info.height < rect.height)) {
        XrgbImage picture = target.takeSpareBuffer();
        if (!decoder.decode(jpeg, picture, 1, kDrawDecode)) return kWdmFailed;
        const Scaling scaling = paintScaling(picture.width(), picture.height(), rect);
        if (!target.holdPicture(std::move(picture), rect, scaling)) return std::nullopt;
        return kWdmDone;
    }
    // Kept, as the decoder is, for the next picture: a camera's pictures come at one size.
    static RgbImage decoded;
    if (!decoder.decode(jpeg, decoded, scale, kDrawDecode)) return kWdmFailed;
    if (!target.resampleDraw(decoded.view(), rect)) return std::nullopt;
    return kWdmDone;
}

bool drawStampLine(RgbImage& pixels, const char* text, int left, int top, int fontHeight)
{
    const TextRect rect { left, top, pixels.width() - 1, pixels.height() - 1 };
    return drawText(pixels.view(), text, kFont, fontHeight, rect, kWhite);
}

} // namespace

int16_t drawBmpImage(QZ_HWND dc, std::span<const uint8_t> bitmap, int x, int y, int width, int height)
{
    BusyGuard busy(gDrawBmpBusy);
    if (!busy.entered()) return kWdmBusy;
    PackedBitmapInfo info;
    if (!readBitmap(bitmap, info)) return kWdmFailed;
    const auto target = findDrawTarget(dc);
    if (!target) return kWdmFailed;
    return target->stretchDraw(packedBitmapPixels(bitmap.data(), info), { x, y, width, height }) ? kWdmDone
                                                                                                 : kWdmFailed;
}

int16_t drawJpgImage(QZ_HWND dc, std::span<const uint8_t> jpeg, int x, int y, int drawWidth, int drawHeight,
    bool resizeFirst, std::span<uint8_t> bitmapOut, int resizeWidth, int resizeHeight, BitmapLimit limit)
{
    BusyGuard busy(gDrawJpgBusy);
    if (!busy.entered()) return kWdmBusy;
    const bool wantBitmap = resizeFirst && !bitmapOut.empty();
    if (resizeFirst && !validPictureSize(resizeWidth, resizeHeight)) return kWdmFailed;
    if (wantBitmap && !fitsBitmap(bitmapOut, resizeWidth, resizeHeight, limit)) return kWdmFailed;
    const auto target = findDrawTarget(dc);
    if (!target) return kWdmFailed;

    if (!resizeFirst) {
        RgbImage decoded;
        if (!decodeJpeg(jpeg, decoded, 1, kMaxPictureSide, kMaxPictureSide, kDrawDecode)) return kWdmFailed;
        return target->stretchDraw(decoded.view(), { x, y, drawWidth, drawHeight }) ? kWdmDone : kWdmFailed;
    }

    const PixelRect rect = drawWidth != 0 && drawHeight != 0 ? PixelRect { x, y, drawWidth, drawHeight }
                                                             : PixelRect { x, y, resizeWidth, resizeHeight };
    // Only shown: the resized picture itself is never seen, so the drawing size alone decides.
    if (!wantBitmap && target->contains(rect)) {
        if (const auto drawn = drawShown(*target, jpeg, rect)) return *drawn;
    }

    // A small target from a large picture: the decoder's DCT scaling does the first halvings.
    RgbImage decoded, resized;
    if (!decodeJpegFor(jpeg, decoded, resizeWidth, resizeHeight, kDrawDecode)) return kWdmFailed;
    const RgbImage* picture = &decoded;
    if (decoded.width() != resizeWidth || decoded.height() != resizeHeight) {
        if (!resizeImage(decoded.view(), resized, resizeWidth, resizeHeight)) return kWdmFailed;
        decoded.reset();
        picture = &resized;
    }
    if (!target->stretchDraw(picture->view(), rect)) return kWdmFailed;
    if (wantBitmap) writePackedBitmap(picture->view(), bitmapOut.data());
    return kWdmDone;
}

int16_t convertBmpToJpg(
    std::span<const uint8_t> bitmap, std::span<uint8_t> jpegOut, uint32_t& jpegLength, int quality)
{
    PackedBitmapInfo info;
    if (!readBitmap(bitmap, info)) return kWdmFailed;
    // The encoder reads every pixel before the result is copied out, so the output may be the
    // bitmap's own buffer.
    const size_t n = encodeJpeg(packedBitmapPixels(bitmap.data(), info), quality, jpegOut);
    jpegLength = static_cast<uint32_t>(n);
    return n != 0 ? kWdmDone : kWdmFailed;
}

int16_t writeFileImage(const char* fileName, int fileFormat, std::span<const uint8_t> data, int dataKind,
    int quality, const char* caption, bool resize, int width, int height)
{
    if (dataKind != 0 && dataKind != 1) return kWdmDone;
    if (!fileName || !*fileName) return kWdmFailed;
    RgbImage pixels;
    if (!loadPicture(data, dataKind, pixels)) return kWdmFailed;
    if (resize && (width != pixels.width() || height != pixels.height())) {
        RgbImage resized;
        if (!resizeImage(pixels.view(), resized, width, height)) return kWdmFailed;
        pixels = std::move(resized);
    }
    if (caption
        && !drawText(
            pixels.view(), caption, kFont, 15, { 5, 1, pixels.width() - 1, pixels.height() - 1 }, kBlack))
        return kWdmFailed;
    // Only a format that writes something opens the file: anything else leaves it as it was.
    std::vector<uint8_t> file;
    if (fileFormat == 0) {
        if (!encodeBmp(pixels.view(), file)) return kWdmFailed;
    } else if (fileFormat == 1) {
        if (!encodeJpegToVector(pixels.view(), quality, file)) return kWdmFailed;
    } else {
        return kWdmDone;
    }
    return replaceFileBytes(fileName, file) ? kWdmDone : kWdmFailed;
}

int16_t resizeBmp(
    std::span<uint8_t> bitmap, uint32_t& newSize, int newWidth, int newHeight, BitmapLimit limit)
{
    PackedBitmapInfo info;
    if (!readBitmap(bitmap, info) || !fitsBitmap(bitmap, newWidth, newHeight, limit)) return kWdmFailed;
    // The caller's buffer is both source and destination: resize into a work buffer first.
    RgbImage resized;
    if (!resizeImage(packedBitmapPixels(bitmap.data(), info), resized, newWidth, newHeight))
        return kWdmFailed;
    writePackedBitmap(resized.view(), bitmap.data());
    newSize = static_cast<uint32_t>(packedBitmapSize(newWidth, newHeight));
    return kWdmDone;
}

int16_t filterImage(
    std::span<const uint8_t> data, int dataKind, std::span<uint8_t> bitmapOut, int filter, BitmapLimit limit)
{
    RgbImage pixels;
    if (!loadPicture(data, dataKind, pixels, bitmapOut.empty() ? kMaxPictureSide : limit.maxWidth,
            bitmapOut.empty() ? kMaxPictureSide : limit.maxHeight))
        return kWdmFailed;
    if (!bitmapOut.empty() && !fitsBitmap(bitmapOut, pixels.width(), pixels.height(), limit))
        return kWdmFailed;
    // The codes are single values, not bits to combine; any other value runs no filter.
    switch (filter) {
    case 1:
        toGreyScale(pixels.view());
        break;
    case 2: {
        RgbImage sharpened;
        if (!sharpened.allocate(pixels.width(), pixels.height())
            || !sharpenPixels(pixels.view(), sharpened.view(), 50, kAllChannels))
            return kWdmFailed;
        pixels = std::move(sharpened);
        break;
    }
    case 4:
        if (!despecklePixels(pixels.view(), kAllChannels)) return kWdmFailed;
        break;
    default:
        break;
    }
    if (!bitmapOut.empty()) writePackedBitmap(pixels.view(), bitmapOut.data());
    return kWdmDone;
}

int16_t readFileImage(
    const char* fileName, std::span<uint8_t> bitmapOut, uint32_t* bitmapSize, BitmapLimit limit)
{
    std::vector<uint8_t> file;
    RgbImage pixels;
    if (!readFileBytes(fileName, kLargestBmpFile, file)
        || !decodeBmp(file, pixels, limit.maxWidth, limit.maxHeight)
        || !fitsBitmap(bitmapOut, pixels.width(), pixels.height(), limit))
        return kWdmFailed;
    writePackedBitmap(pixels.view(), bitmapOut.data());
    if (bitmapSize) *bitmapSize = static_cast<uint32_t>(packedBitmapSize(pixels.width(), pixels.height()));
    return kWdmDone;
}

int16_t convertJpgToBmp(
    std::span<const uint8_t> jpeg, std::span<uint8_t> bitmapOut, uint32_t& bitmapSize, BitmapLimit limit)
{
    RgbImage pixels;
    if (!decodeJpeg(jpeg, pixels, 1, limit.maxWidth, limit.maxHeight)
        || !fitsBitmap(bitmapOut, pixels.width(), pixels.height(), limit))
        return kWdmFailed;
    writePackedBitmap(pixels.view(), bitmapOut.data());
    bitmapSize = static_cast<uint32_t>(packedBitmapSize(pixels.width(), pixels.height()));
    return kWdmDone;
}

StampLayout stampLayout(int width, int height)
{
    struct Row {
        int width;
        StampLayout layout;
    };
    static constexpr Row kRows[] = {
        { 160, { 2, 1, 2, 113, 8 } },
        { 320, { 5, 1, 5, 226, 13 } },
        { 640, { 10, 2, 10, 452, 24 } },
    };
    for (const Row& r : kRows)
        if (r.width == width && r.layout.bottomTop < height) return r.layout;
    // Other sizes scale the 320 x 240 layout: the bottom line 14 rows of 240 above the bottom
    // edge, the font 13 rows of 240 high.
    const int left = width / 64;
    const int top = std::max(1, height / 240);
    const int font = std::max(1, (13 * height + 120) / 240);
    return { left, top, left, height - 14 * height / 240, font };
}

int16_t insertTxtJpg(std::span<const uint8_t> jpeg, std::span<uint8_t> jpegOut, uint32_t& jpegLength,
    int quality, const char* topText, const char* bottomText)
{
    if (!topText || !bottomText) return kWdmFailed;
    RgbImage pixels;
    if (!decodeJpeg(jpeg, pixels)) return kWdmFailed;
    const StampLayout at = stampLayout(pixels.width(), pixels.height());
    if (!drawStampLine(pixels, topText, at.topLeft, at.topTop, at.fontHeight)
        || !drawStampLine(pixels, bottomText, at.bottomLeft, at.bottomTop, at.fontHeight))
        return kWdmFailed;
    // The picture is decoded before anything is written, so the output may be the input.
    const size_t n = encodeJpeg(pixels.view(), quality, jpegOut);
    jpegLength = static_cast<uint32_t>(n);
    return n != 0 ? kWdmDone : kWdmFailed;
}

} // namespace qz
