// The still-image exports of libqzWDM32.so, called as the station and the transports call them.
#include "capture/StillImage.h"
#include "capture/qzWDM32.h"
#include "platform/draw/DrawTarget.h"
#include "platform/imaging/Endian.h"
#include "platform/imaging/Jpeg.h"
#include "platform/imaging/Resize.h"
#include "support/DamagedJpegs.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qz {
namespace {

using test::fillRect;
using test::flatPicture;
using test::jpegOf;
using test::packedBitmapOf;

constexpr size_t kLargestBitmapBytes = 40 + 768 * 576 * 3;

// A picture whose top-left quarter is red and the rest blue: shows orientation and channel order.
RgbImage redCorner(int w, int h)
{
    RgbImage img = flatPicture(w, h, 0, 0, 255);
    fillRect(img, 0, 0, w / 2, h / 2, 255, 0, 0);
    return img;
}

int headerWidth(const uint8_t* bmp)
{
    return readLe32s(bmp + 4);
}
int headerHeight(const uint8_t* bmp)
{
    return readLe32s(bmp + 8);
}

// Pixel (x, y) of a packed bitmap (bottom-up, BGR) as 0xRRGGBB.
uint32_t bitmapPixel(const uint8_t* bmp, int x, int y)
{
    const int w = headerWidth(bmp), h = headerHeight(bmp);
    const uint8_t* p = bmp + 40 + (size_t(h - 1 - y) * w + x) * 3;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

uint32_t targetPixel(const DrawTarget& t, int x, int y)
{
    uint32_t v = 0;
    t.read([&](const PixelView& p) {
        const uint8_t* q = p.row(y) + x * 3;
        v = (uint32_t(q[0]) << 16) | (uint32_t(q[1]) << 8) | q[2];
    });
    return v;
}

bool near(uint32_t a, uint32_t b, int tolerance = 40)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
    return true;
}

// --- JPEG to packed bitmap -------------------------------------------------------------------

TEST(ConvertJpgToBmp, GivesABottomUpBgrBitmapAndItsSize)
{
    const auto jpeg = jpegOf(redCorner(320, 240));
    std::vector<uint8_t> bmp(kLargestBitmapBytes, 0xEE);
    uint32_t size = uint32_t(jpeg.size());
    ASSERT_EQ(_qzConvertJPGToBMP_WDM(jpeg.data(), bmp.data(), &size), 0);
    EXPECT_EQ(size, 230440u);
    EXPECT_EQ(headerWidth(bmp.data()), 320);
    EXPECT_EQ(headerHeight(bmp.data()), 240);
    // The top-left pixel is the start of the last row, in blue-green-red order.
    const uint8_t* lastRow = bmp.data() + 40 + 239 * 320 * 3;
    EXPECT_LT(lastRow[0], 30);
    EXPECT_LT(lastRow[1], 30);
    EXPECT_GT(lastRow[2], 225);
    EXPECT_TRUE(near(bitmapPixel(bmp.data(), 300, 200), 0x0000FF));
    EXPECT_EQ(bmp[size], 0xEE) << "nothing written past the bitmap";
}

TEST(ConvertJpgToBmp, RefusesPicturesLargerThanTheLargestBitmap)
{
    for (const auto& [w, h] : { std::pair { 776, 8 }, { 8, 584 }, { 1280, 720 } }) {
        const auto jpeg = jpegOf(flatPicture(w, h, 1, 2, 3));
        std::vector<uint8_t> bmp(kLargestBitmapBytes + 16, 0xEE);
        uint32_t size = uint32_t(jpeg.size());
        EXPECT_EQ(_qzConvertJPGToBMP_WDM(jpeg.data(), bmp.data(), &size), -1) << w << "x" << h;
        EXPECT_EQ(size, jpeg.size()) << "size left as it was";
        EXPECT_EQ(bmp[0], 0xEE) << "output untouched";
    }
    // The C++ variant takes any picture that fits the capacity it is given.
    const auto jpeg = jpegOf(flatPicture(1280, 720, 1, 2, 3));
    std::vector<uint8_t> bmp(40 + 1280 * 720 * 3);
    uint32_t size = 0;
    EXPECT_EQ(convertJpgToBmp(jpeg, bmp, size), 0);
    EXPECT_EQ(size, bmp.size());
    EXPECT_EQ(convertJpgToBmp(jpeg, std::span(bmp).first(bmp.size() - 1), size), -1);
}

TEST(ConvertJpgToBmp, ReadsOnlyUpToTheEndMarkerAndRejectsGarbage)
{
    const auto good = jpegOf(test::scenePicture(64, 48));
    std::vector<uint8_t> padded = good;
    padded.resize(good.size() + 1000, 0x42);
    std::vector<uint8_t> bmp(kLargestBitmapBytes);
    uint32_t size = uint32_t(padded.size());
    EXPECT_EQ(_qzConvertJPGToBMP_WDM(padded.data(), bmp.data(), &size), 0);
    EXPECT_EQ(size, 40u + 64 * 48 * 3);

    std::vector<uint8_t> garbage(400, 0x42);
    size = 400;
    EXPECT_EQ(_qzConvertJPGToBMP_WDM(garbage.data(), bmp.data(), &size), -1);
    size = 0;
    EXPECT_EQ(_qzConvertJPGToBMP_WDM(good.data(), bmp.data(), &size), -1);
    EXPECT_EQ(_qzConvertJPGToBMP_WDM(good.data(), bmp.data(), nullptr), -1);
}

// --- Packed bitmap to JPEG, resize: the transports' path ------------------------------------

// The transports convert in place: the slot holds the bitmap and receives the JPEG.
TEST(ConvertBmpToJpg, ConvertsInTheBitmapsOwnBuffer)
{
    const RgbImage img = redCorner(320, 240);
    auto slot = packedBitmapOf(img);
    uint32_t size = uint32_t(slot.size());
    ASSERT_EQ(_qzConvertBMPToJPG_WDM(slot.data(), slot.data(), &size, 75), 0);
    ASSERT_GT(size, 0u);
    ASSERT_LT(size, slot.size());
    RgbImage back;
    ASSERT_TRUE(decodeJpeg(std::span(slot).first(size), back));
    ASSERT_EQ(back.width(), 320);
    EXPECT_LT(test::meanDifference(back.view(), img.view()), 3.0);
}

TEST(ConvertBmpToJpg, TooSmallACapacityGivesMinusOneAndSizeZero)
{
    const auto bmp = packedBitmapOf(test::scenePicture(160, 120));
    std::vector<uint8_t> out(bmp.size());
    uint32_t size = uint32_t(out.size());
    ASSERT_EQ(_qzConvertBMPToJPG_WDM(bmp.data(), out.data(), &size, 90), 0);
    const uint32_t needed = size;

    std::vector<uint8_t> small(needed - 1, 0xEE);
    small.resize(needed + 64, 0xAB); // guard bytes past the capacity
    size = needed - 1;
    EXPECT_EQ(_qzConvertBMPToJPG_WDM(bmp.data(), small.data(), &size, 90), -1);
    EXPECT_EQ(size, 0u);
    for (size_t i = needed - 1; i < small.size(); ++i)
        ASSERT_EQ(small[i], 0xAB) << "written past the capacity";

    size = needed;
    EXPECT_EQ(_qzConvertBMPToJPG_WDM(bmp.data(), out.data(), &size, 90), 0) << "an exact fit works";

    // A header that is not a 24-bit bitmap fails before encoding: the size is left alone.
    auto bad = bmp;
    writeLe16(bad.data() + 14, 32);
    size = 1234;
    EXPECT_EQ(_qzConvertBMPToJPG_WDM(bad.data(), out.data(), &size, 90), -1);
    EXPECT_EQ(size, 1234u);
}

TEST(ResizeBmp, ResizesInPlaceAndReportsTheNewSize)
{
    auto slot = packedBitmapOf(redCorner(640, 480));
    slot.resize(kLargestBitmapBytes);
    uint32_t size = 0;
    ASSERT_EQ(_qzResizeBMP_WDM(slot.data(), &size, 320, 240), 0);
    EXPECT_EQ(size, 230440u);
    EXPECT_EQ(headerWidth(slot.data()), 320);
    EXPECT_EQ(headerHeight(slot.data()), 240);
    EXPECT_EQ(bitmapPixel(slot.data(), 10, 10), 0xFF0000u);
    EXPECT_EQ(bitmapPixel(slot.data(), 300, 200), 0x0000FFu);
    EXPECT_EQ(bitmapPixel(slot.data(), 159, 119), 0xFF0000u);
    EXPECT_EQ(bitmapPixel(slot.data(), 160, 120), 0x0000FFu);

    // Then to JPEG in the same buffer, as a transport does next.
    ASSERT_EQ(_qzConvertBMPToJPG_WDM(slot.data(), slot.data(), &size, 50), 0);
    RgbImage back;
    ASSERT_TRUE(decodeJpeg(std::span(slot).first(size), back));
    EXPECT_EQ(back.width(), 320);
}

TEST(ResizeBmp, EnlargesAndTurnsTopDownBitmapsBottomUp)
{
    auto bmp = packedBitmapOf(redCorner(160, 120));
    // Make it top-down: negative height, rows reversed.
    std::vector<uint8_t> topDown(bmp.begin(), bmp.begin() + 40);
    writeLe32(topDown.data() + 8, uint32_t(-120));
    for (int y = 119; y >= 0; --y)
        topDown.insert(topDown.end(), bmp.begin() + 40 + y * 480, bmp.begin() + 40 + (y + 1) * 480);
    topDown.resize(kLargestBitmapBytes);
    uint32_t size = 0;
    ASSERT_EQ(_qzResizeBMP_WDM(topDown.data(), &size, 320, 240), 0);
    EXPECT_EQ(headerHeight(topDown.data()), 240);
    EXPECT_EQ(bitmapPixel(topDown.data(), 5, 5), 0xFF0000u);
    EXPECT_EQ(bitmapPixel(topDown.data(), 315, 235), 0x0000FFu);
}

TEST(ResizeBmp, RefusesSizesOutsideTheLimitsAndLeavesTheBufferAlone)
{
    const auto original = packedBitmapOf(test::scenePicture(64, 48));
    struct Case {
        int w, h;
    };
    for (const Case c : { Case { 0, 48 }, { -64, 48 }, { 64, 0 }, { 64, -48 }, { 769, 576 }, { 768, 577 },
             { 0x7FFFFFFF, 0x7FFFFFFF } }) {
        auto bmp = original;
        uint32_t size = 77;
        EXPECT_EQ(_qzResizeBMP_WDM(bmp.data(), &size, c.w, c.h), -1) << c.w << "x" << c.h;
        EXPECT_EQ(size, 77u);
        EXPECT_EQ(bmp, original);
    }
    // Headers that say 0 wide, 0 high or huge are refused too.
    for (const auto& [w, h] : { std::pair { 0, 48 }, { 64, 0 }, { 100000, 100000 } }) {
        auto bmp = original;
        writeLe32(bmp.data() + 4, uint32_t(w));
        writeLe32(bmp.data() + 8, uint32_t(h));
        uint32_t size = 0;
        EXPECT_EQ(_qzResizeBMP_WDM(bmp.data(), &size, 32, 24), -1);
    }
}

// --- Drawing a JPEG into a window -------------------------------------------------------------

struct DrawJpg : ::testing::Test {
    MemoryDrawTarget window { 1024, 768, 0x00FF00 }; // background green
    DrawTarget& target() { return window.target(); }
    // Bounding box of the pixels that are no longer the background (negative width: none).
    PixelRect painted()
    {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        target().read([&](const PixelView& p) {
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const uint8_t* q = p.row(y) + x * 3;
                    if (q[0] == 0 && q[1] == 255 && q[2] == 0) continue;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        });
        return { x0, y0, x1 - x0 + 1, y1 - y0 + 1 };
    }
};

TEST_F(DrawJpg, DrawingSizeZeroPaintsTheResizeSize)
{
    const auto jpeg = jpegOf(redCorner(704, 480), 50);
    ASSERT_EQ(_qzDrawJPGImage_WDM(
                  window.handle(), jpeg.data(), int32_t(jpeg.size()), 10, 20, 0, 0, 1, nullptr, 251, 183),
        0);
    const PixelRect r = painted();
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 251);
    EXPECT_EQ(r.height, 183);
    EXPECT_TRUE(near(targetPixel(target(), 12, 22), 0xFF0000));
    EXPECT_TRUE(near(targetPixel(target(), 258, 200), 0x0000FF));
}

// Full-screen style: resized to 720 x 576, then stretched over the whole tile.
TEST_F(DrawJpg, ResizesThenStretchesIntoTheDrawingSize)
{
    const auto jpeg = jpegOf(redCorner(352, 240), 50);
    std::vector<uint8_t> bmp(kLargestBitmapBytes, 0xEE);
    ASSERT_EQ(_qzDrawJPGImage_WDM(window.handle(), jpeg.data(), int32_t(jpeg.size()), 4, 4, 1016, 743, 1,
                  bmp.data(), 720, 576),
        0);
    const PixelRect r = painted();
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.width, 1016);
    EXPECT_EQ(r.height, 743);
    EXPECT_TRUE(near(targetPixel(target(), 500, 360), 0xFF0000));
    EXPECT_TRUE(near(targetPixel(target(), 520, 390), 0x0000FF));
    // The bitmap output holds the resized picture, not the drawn one.
    EXPECT_EQ(headerWidth(bmp.data()), 720);
    EXPECT_EQ(headerHeight(bmp.data()), 576);
    EXPECT_TRUE(near(bitmapPixel(bmp.data(), 350, 280), 0xFF0000));
    EXPECT_EQ(bmp[40 + 720 * 576 * 3], 0xEE);
}

TEST_F(DrawJpg, WithoutTheResizeFlagStretchesTheDecodedPictureAndNeverWritesTheBitmap)
{
    const auto jpeg = jpegOf(redCorner(320, 240), 50);
    for (const int32_t flag : { 0, 2, 0x100 }) { // only the low byte counts: 0x100 is not 1
        std::vector<uint8_t> bmp(kLargestBitmapBytes, 0xEE);
        target().fill();
        ASSERT_EQ(_qzDrawJPGImage_WDM(window.handle(), jpeg.data(), int32_t(jpeg.size()), 0, 0, 160, 120,
                      flag, bmp.data(), 640, 480),
            0)
            << flag;
        EXPECT_EQ(painted().width, 160);
        EXPECT_EQ(std::count(bmp.begin(), bmp.end(), 0xEE), ptrdiff_t(bmp.size())) << flag;
    }
    EXPECT_EQ(_qzDrawJPGImage_WDM(
                  window.handle(), jpeg.data(), int32_t(jpeg.size()), 0, 0, 160, 120, 0x101, nullptr, 80, 60),
        0);
    target().fill();
    // Drawing nothing is a failed drawing.
    EXPECT_EQ(
        _qzDrawJPGImage_WDM(window.handle(), jpeg.data(), int32_t(jpeg.size()), 0, 0, 0, 0, 0, nullptr, 0, 0),
        -1);
}

TEST_F(DrawJpg, ABadPictureFailsAndTheNextOneDraws)
{
    const auto good = jpegOf(redCorner(160, 120), 50);
    std::vector<uint8_t> bad = good;
    // Header destroyed up to the frame header's sizes: the decoder passes over the zeros (a warning)
    // and finds no frame header.
    std::fill(bad.begin() + 2, bad.begin() + ptrdiff_t(test::frameHeaderAt(good) + 10), 0x00);
    EXPECT_EQ(_qzDrawJPGImage_WDM(
                  window.handle(), bad.data(), int32_t(bad.size()), 0, 0, 0, 0, 1, nullptr, 160, 120),
        -1);
    EXPECT_LT(painted().width, 0) << "nothing drawn";
    EXPECT_EQ(_qzDrawJPGImage_WDM(
                  window.handle(), good.data(), int32_t(good.size()), 0, 0, 0, 0, 1, nullptr, 160, 120),
        0);
    EXPECT_EQ(painted().width, 160);
    // Other failures: unknown window, bad sizes, empty data, an output that cannot hold the size.
    const int32_t n = int32_t(good.size());
    EXPECT_EQ(_qzDrawJPGImage_WDM(0xDEAD, good.data(), n, 0, 0, 0, 0, 1, nullptr, 160, 120), -1);
    EXPECT_EQ(_qzDrawJPGImage_WDM(window.handle(), good.data(), n, 0, 0, 0, 0, 1, nullptr, 0, 120), -1);
    EXPECT_EQ(_qzDrawJPGImage_WDM(window.handle(), good.data(), n, 0, 0, 0, 0, 1, nullptr, -5, 120), -1);
    EXPECT_EQ(_qzDrawJPGImage_WDM(window.handle(), good.data(), 0, 0, 0, 0, 0, 1, nullptr, 160, 120), -1);
    EXPECT_EQ(_qzDrawJPGImage_WDM(window.handle(), nullptr, n, 0, 0, 0, 0, 1, nullptr, 160, 120), -1);
    std::vector<uint8_t> bmp(16);
    EXPECT_EQ(_qzDrawJPGImage_WDM(window.handle(), good.data(), n, 0, 0, 0, 0, 1, bmp.data(), 1024, 768), -1);
}

// The station draws a camera's pictures one after another into its tile: a picture whose header
// the JPEG library refuses fails alone, and the next good one draws, on every drawing path (a
// tile smaller than the picture, one larger, and with the resized bitmap written out).
TEST_F(DrawJpg, EachKindOfDamagedHeaderCostsOnlyItsOwnPicture)
{
    const auto good = jpegOf(redCorner(352, 240), 50);
    std::vector<uint8_t> bmp(kLargestBitmapBytes);
    struct Path {
        const char* what;
        int32_t width, height;
        uint8_t* bitmap;
    };
    const Path paths[] = { { "tile", 166, 121, nullptr }, { "enlarged", 720, 576, nullptr },
        { "with a bitmap", 166, 121, bmp.data() } };
    for (const auto& damaged : test::damagedJpegs(good))
        for (const Path& p : paths) {
            const std::string what = damaged.what + ", " + p.what;
            target().fill();
            EXPECT_EQ(_qzDrawJPGImage_WDM(window.handle(), damaged.bytes.data(),
                          int32_t(damaged.bytes.size()), 0, 0, 0, 0, 1, p.bitmap, p.width, p.height),
                -1)
                << what;
            ASSERT_EQ(_qzDrawJPGImage_WDM(window.handle(), good.data(), int32_t(good.size()), 0, 0, 0, 0, 1,
                          p.bitmap, p.width, p.height),
                0)
                << what;
            EXPECT_TRUE(near(targetPixel(target(), 5, 5), 0xFF0000)) << what;
            EXPECT_TRUE(near(targetPixel(target(), p.width - 5, p.height - 5), 0x0000FF)) << what;
        }
}

// A message handled while the picture is being drawn calls the routine again: that call is
// turned away with -3, and the first one finishes its work.
TEST_F(DrawJpg, ReentryIsTurnedAwayAndTheFirstCallCompletes)
{
    const auto first = jpegOf(redCorner(320, 240), 50);
    const auto second = jpegOf(flatPicture(320, 240, 255, 255, 0), 50);
    int inner = 99, calls = 0;
    target().setChangeListener([&](const PixelRect&) {
        if (calls++ == 0)
            inner = _qzDrawJPGImage_WDM(
                window.handle(), second.data(), int32_t(second.size()), 0, 0, 0, 0, 1, nullptr, 320, 240);
    });
    EXPECT_EQ(_qzDrawJPGImage_WDM(
                  window.handle(), first.data(), int32_t(first.size()), 0, 0, 0, 0, 1, nullptr, 320, 240),
        0);
    EXPECT_EQ(inner, -3);
    EXPECT_TRUE(near(targetPixel(target(), 10, 10), 0xFF0000));
    // The flag is clear again afterwards.
    target().setChangeListener(nullptr);
    EXPECT_EQ(_qzDrawJPGImage_WDM(
                  window.handle(), second.data(), int32_t(second.size()), 0, 0, 0, 0, 1, nullptr, 320, 240),
        0);
    EXPECT_TRUE(near(targetPixel(target(), 10, 10), 0xFFFF00));
}

TEST_F(DrawJpg, SmallTilesFromLargePicturesLookLikeAFullDecodeAndResize)
{
    const auto jpeg = jpegOf(test::scenePicture(1280, 720), 50);
    RgbImage full;
    ASSERT_TRUE(decodeJpeg(jpeg, full));
    for (const auto& [w, h] : { std::pair { 166, 121 }, { 251, 183 }, { 506, 370 } }) {
        target().fill();
        ASSERT_EQ(_qzDrawJPGImage_WDM(
                      window.handle(), jpeg.data(), int32_t(jpeg.size()), 0, 0, 0, 0, 1, nullptr, w, h),
            0);
        RgbImage expected, drawn;
        ASSERT_TRUE(resizeImage(full.view(), expected, w, h));
        ASSERT_TRUE(drawn.allocate(w, h));
        target().read([&](const PixelView& p) {
            copyPixels({ p.data, w, h, p.stride, p.order }, drawn.view());
        });
        EXPECT_LT(test::meanDifference(drawn.view(), expected.view()), 2.5) << w << "x" << h;
    }
}

TEST(DrawBmp, StretchesTheBitmapAndTurnsAwayReentry)
{
    MemoryDrawTarget window(200, 200, 0);
    const auto bmp = packedBitmapOf(redCorner(64, 48));
    int inner = 99;
    bool once = true;
    window.target().setChangeListener([&](const PixelRect&) {
        if (std::exchange(once, false))
            inner = _qzDrawBMPImage_WDM(window.handle(), bmp.data(), 0, 0, 10, 10);
    });
    // Only the low 16 bits of each coordinate count.
    EXPECT_EQ(_qzDrawBMPImage_WDM(window.handle(), bmp.data(), 0x10000 + 8, 8, 0xFFFF0000u + 128, 96), 0);
    EXPECT_EQ(inner, -3);
    EXPECT_EQ(targetPixel(window.target(), 8, 8), 0xFF0000u);
    EXPECT_EQ(targetPixel(window.target(), 8 + 63, 8 + 47), 0xFF0000u);
    EXPECT_EQ(targetPixel(window.target(), 8 + 64, 8 + 48), 0x0000FFu);
    EXPECT_EQ(targetPixel(window.target(), 8 + 127, 8 + 95), 0x0000FFu);
    EXPECT_EQ(targetPixel(window.target(), 8 + 128, 8 + 96), 0u);
    window.target().setChangeListener(nullptr);
    EXPECT_EQ(_qzDrawBMPImage_WDM(window.handle(), bmp.data(), 0, 0, 10, 10), 0);
    EXPECT_EQ(_qzDrawBMPImage_WDM(0xDEAD, bmp.data(), 0, 0, 10, 10), -1);
    EXPECT_EQ(_qzDrawBMPImage_WDM(window.handle(), nullptr, 0, 0, 10, 10), -1);
}

} // namespace
} // namespace qz
