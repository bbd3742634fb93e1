/*
 * Exposes C entry points that load a picture from JPEG bytes or a packed bitmap into an RgbImage
 * and then filter it, crop it, draw it, write it as a packed bitmap or encode it as a JPEG file.
 * Each returns 1 on success and 0 on any failure. Pictures are drawn through the draw target found
 * for the handle and are resized first when the requested size differs. Packed bitmaps that are
 * read or written are refused when their packed size exceeds kShwBitmapLimit.
 */
#include "viewer/shw32/qzSHW32.h"

#include "platform/draw/DrawTarget.h"
#include "platform/imaging/FileBytes.h"
#include "platform/imaging/Filters.h"
#include "platform/imaging/Jpeg.h"
#include "platform/imaging/PackedBitmap.h"
#include "platform/imaging/Resize.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace {

using namespace qz;

bool fitsBitmapLimit(int width, int height)
{
    return packedBitmapSize(width, height) <= kShwBitmapLimit;
}

// The picture of a source: JPEG data of `length` bytes, or a packed bitmap. A JPEG that is only
// shown may be decoded at a reduced size no smaller than `targetWidth` x `targetHeight`.
bool loadPicture(const uint8_t* source, int32_t kind, int32_t length, RgbImage& out, int targetWidth = 0,
    int targetHeight = 0)
{
    if (!source) return false;
    if (kind == kShwSourceJpeg) {
        if (length <= 0) return false;
        const std::span<const uint8_t> jpeg(source, static_cast<size_t>(length));
        JpegInfo info;
        if (!readJpegInfo(jpeg, info)) return false;
        // Only a draw passes a target, which lets the decoder pick a reduced scale; every other
        // caller decodes at full size.
        const int scale
            = targetWidth > 0 ? jpegScaleFor(info.width, info.height, targetWidth, targetHeight) : 1;
        // Drawing favours the fast decode, while pixels that are stored or encoded use the exact
        // one; both are capped at kMaxPictureSide per side.
        return decodeJpeg(jpeg, out, scale, kMaxPictureSide, kMaxPictureSide,
            targetWidth > 0 ? DecodeSpeed::Fast : DecodeSpeed::Exact);
    }
    if (kind == kShwSourceBitmap) {
        PackedBitmapInfo info;
        // The header is checked against the limit before a pixel is read, so a bitmap never
        // reaches past the buffer it was written into.
        if (!readPackedBitmapInfo(source, info) || !fitsBitmapLimit(info.width, info.height)) return false;
        if (!out.allocate(info.width, info.height)) return false;
        copyPixels(packedBitmapPixels(source, info), out.view());
        return true;
    }
    return false;
}

bool storeBitmap(const RgbImage& picture, uint8_t* dest)
{
    // A missing dest, an empty picture or one over the limit is refused before anything is
    // written.
    if (!dest || picture.empty() || !fitsBitmapLimit(picture.width(), picture.height())) return false;
    writePackedBitmap(picture.view(), dest);
    return true;
}

bool drawPicture(QZ_HWND dc, const PixelView& picture, int x, int y, int width, int height)
{
    const auto target = findDrawTarget(dc);
    if (!target || width <= 0 || height <= 0 || !validPictureSize(width, height)) return false;
    // Same size draws directly; otherwise a scaled copy is made first.
    if (picture.width == width && picture.height == height)
        return target->stretchDraw(picture, { x, y, width, height });
    RgbImage scaled;
    if (!resizeImage(picture, scaled, width, height)) return false;
    return target->stretchDraw(scaled.view(), { x, y, width, height });
}

uint8_t clampByte(double v)
{
    // Rounds, then clamps: 300.4 gives 255 and -3 gives 0.
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void adjustBrightnessContrast(RgbImage& picture, double brightness, double contrast)
{
    // Contrast gives a factor of 0..2 around 128, and brightness an offset of -255..255. E.g.
    // contrast 0.5 and brightness 0.1 map 200 to 72 × 1.5 + 128 + 25.5 = 261.5, so 255, and 100 to
    // 111.5, so 112.
    const double factor = 1 + std::clamp(contrast, -1.0, 1.0);
    const double offset = 255 * std::clamp(brightness, -1.0, 1.0);
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = clampByte((v - 128) * factor + 128 + offset);
    uint8_t* p = picture.data();
    for (size_t i = 0; i < picture.byteSize(); ++i)
        p[i] = table[p[i]];
}

void adjustSaturation(RgbImage& picture, double saturation)
{
    const double s = std::clamp(saturation, 0.0, 2.0);
    for (int y = 0; y < picture.height(); ++y) {
        uint8_t* p = picture.row(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            // The weights add up to 256, so grey stays within 0..255. s = 0 gives grey, 1 leaves
            // the pixel unchanged and 2 doubles its distance from grey.
            const double grey = (77.0 * p[0] + 150.0 * p[1] + 29.0 * p[2]) / 256;
            for (int c = 0; c < 3; ++c)
                p[c] = clampByte(grey + (p[c] - grey) * s);
        }
    }
}

// The part of the picture that a rectangle in preview coordinates covers, at least one pixel.
bool zoomPart(const RgbImage& picture, int top, int left, int height, int width, RgbImage& part)
{
    if (height <= 0 || width <= 0) return false;
    const int pw = picture.width(), ph = picture.height();
    // The rectangle is given in a 176 x 132 preview. For a 704 x 528 picture, left 44, top 33,
    // width 88 and height 66 become x 176, y 132, w 352, h 264.
    auto scale = [](int v, int size, int preview) {
        return static_cast<int>(std::lround(static_cast<double>(v) * size / preview));
    };
    int x = std::clamp(scale(left, pw, 176), 0, pw - 1);
    int y = std::clamp(scale(top, ph, 132), 0, ph - 1);
    // The clamps keep the part inside the picture and at least 1 x 1.
    int w = std::clamp(scale(width, pw, 176), 1, pw - x);
    int h = std::clamp(scale(height, ph, 132), 1, ph - y);
    if (!part.allocate(w, h)) return false;
    return cropPixels(picture.view(), x, y, part.view());
}

} // namespace

extern "C" {

int16_t _qzFilterImage_SHW(const uint8_t* image, int32_t kind, int32_t length, uint8_t* dest,
    double brightness, double contrast, double saturation, int32_t mask)
{
    RgbImage picture;
    // A picture over the bitmap limit is refused before any filter work is done.
    if (!loadPicture(image, kind, length, picture) || !fitsBitmapLimit(picture.width(), picture.height()))
        return 0;
    if (mask & kShwBrightnessContrast) adjustBrightnessContrast(picture, brightness, contrast);
    if (mask & kShwSaturation) adjustSaturation(picture, saturation);
    if (mask & kShwSharpen) {
        // Sharpening writes into a second image and reads the original unchanged; the result
        // replaces it.
        RgbImage sharp;
        if (!sharp.allocate(picture.width(), picture.height())
            || !sharpenPixels(picture.view(), sharp.view(), 100))
            return 0;
        picture = std::move(sharp);
    }
    // Despeckle works in place.
    if ((mask & kShwDespeckle) && !despecklePixels(picture.view())) return 0;
    return storeBitmap(picture, dest) ? 1 : 0;
}

// Only the JPEG, its length and the size are used; the picture is drawn at 0, 0, stretched to
// width x height.
int16_t _qzDrawJPGImage_SHW(QZ_HWND dc, const uint8_t* jpeg, int32_t length, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return 0;
    RgbImage picture;
    if (!loadPicture(jpeg, kShwSourceJpeg, length, picture, width, height)) return 0;
    return drawPicture(dc, picture.view(), 0, 0, width, height) ? 1 : 0;
}

int16_t _qzDrawBMPImage_SHW(
    QZ_HWND dc, const uint8_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height)
{
    RgbImage picture;
    // The length is 0 because a packed bitmap is read from its own header.
    if (!loadPicture(bitmap, kShwSourceBitmap, 0, picture)) return 0;
    return drawPicture(dc, picture.view(), x, y, width, height) ? 1 : 0;
}

int16_t _qzZoomImage_SHW(const uint8_t* source, int32_t kind, int32_t length, uint8_t* dest, int32_t top,
    int32_t left, int32_t rectHeight, int32_t rectWidth, int32_t draw, QZ_HWND dc, int32_t x, int32_t y,
    int32_t height, int32_t width)
{
    RgbImage picture, part;
    if (!loadPicture(source, kind, length, picture)) return 0;
    if (!zoomPart(picture, top, left, rectHeight, rectWidth, part)) return 0;
    // Any draw value other than 1 stores the part into dest instead of drawing it.
    if (draw == 1) return drawPicture(dc, part.view(), x, y, width, height) ? 1 : 0;
    return storeBitmap(part, dest) ? 1 : 0;
}

int16_t _qzWriteFileImage_SHW(const char* fileName, int32_t, const uint8_t* image, int32_t kind,
    int32_t capacity, int32_t quality, const char*, int32_t, int32_t, int32_t)
{
    if (!fileName || !*fileName) return 0;
    RgbImage picture;
    // capacity serves as the JPEG byte count when kind is JPEG.
    if (!loadPicture(image, kind, capacity, picture)) return 0;
    std::vector<uint8_t> jpeg;
    if (!encodeJpegToVector(picture.view(), quality, jpeg)) return 0;
    return replaceFileBytes(fileName, jpeg) ? 1 : 0;
}

int16_t _qzConvertJPGToBMP_SHW(const uint8_t* jpeg, uint8_t* dest, int32_t* length)
{
    // length is in and out: the JPEG byte count on entry, the size of the packed bitmap written on
    // success.
    if (!length) return 0;
    RgbImage picture;
    if (!loadPicture(jpeg, kShwSourceJpeg, *length, picture) || !storeBitmap(picture, dest)) return 0;
    *length = static_cast<int32_t>(packedBitmapSize(picture.width(), picture.height()));
    return 1;
}

} // extern "C"
