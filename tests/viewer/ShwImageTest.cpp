// The viewer's image library: drawing, filtering, zooming, converting and writing pictures, and
// its refusal of pictures larger than the image block.
#include "viewer/shw32/qzSHW32.h"

#include "JpegFixture.h"
#include "RecordingFixture.h"
#include "platform/imaging/FileBytes.h"
#include "platform/imaging/PackedBitmap.h"
#include "support/DamagedJpegs.h"

#include <gtest/gtest.h>

#include <functional>

namespace qz::viewer {
namespace {

using test::near;
using test::pixelAt;
using test::Rgb;

// Copies the JPEG to the front of a zero-filled block of kShwBitmapLimit bytes, so the library can
// write its bitmap back into the same block; the JPEG must not be longer than that limit.
std::vector<uint8_t> imageBlock(const std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> block(kShwBitmapLimit, 0);
    std::copy(jpeg.begin(), jpeg.end(), block.begin());
    return block;
}

TEST(ShwImage, DrawsAJpegScaledToTheBox)
{
    // The box starts filled with 0xB5B5B5, which reads back as 181 in each channel wherever
    // nothing is drawn.
    MemoryDrawTarget box(100, 80, 0xB5B5B5);
    const auto jpeg = test::solidJpeg({ 200, 40, 90 }, 64, 48);
    // Draws the 64 x 48 picture at the corner, scaled to 50 x 40 inside the 100 x 80 box, so pixel
    // (49, 39) is the last one drawn.
    EXPECT_EQ(_qzDrawJPGImage_SHW(
                  box.handle(), jpeg.data(), static_cast<int32_t>(jpeg.size()), 0, 0, 0, 0, 1, 0, 50, 40),
        1);
    EXPECT_TRUE(near(pixelAt(box.target(), 0, 0), { 200, 40, 90 }));
    EXPECT_TRUE(near(pixelAt(box.target(), 49, 39), { 200, 40, 90 }));
    EXPECT_TRUE(near(pixelAt(box.target(), 50, 40), { 181, 181, 181 }, 0)); // outside the drawn size

    // A length of 10 bytes cuts the JPEG short, so decoding fails and nothing is drawn.
    EXPECT_NE(_qzDrawJPGImage_SHW(box.handle(), jpeg.data(), 10, 0, 0, 0, 0, 1, 0, 50, 40), 1); // cut JPEG
    // A handle other than the box's reaches no target, so the call does not report success.
    EXPECT_NE(_qzDrawJPGImage_SHW(
                  0x7fff0001, jpeg.data(), static_cast<int32_t>(jpeg.size()), 0, 0, 0, 0, 1, 0, 50, 40),
        1);
    // A drawn width of zero is refused.
    EXPECT_NE(_qzDrawJPGImage_SHW(
                  box.handle(), jpeg.data(), static_cast<int32_t>(jpeg.size()), 0, 0, 0, 0, 1, 0, 0, 40),
        1);
}

// The playback draws picture after picture into one box: each damaged picture fails alone and the
// next one draws.
TEST(ShwImage, ADamagedPictureCostsOnlyItself)
{
    MemoryDrawTarget box(100, 80, 0xB5B5B5);
    const auto good = test::solidJpeg({ 200, 40, 90 }, 64, 48);
    const auto other = test::solidJpeg({ 30, 160, 220 }, 64, 48);
    // Each damaged variant must return exactly 0, not just something other than 1; the two good
    // pictures are then drawn in turn, so a picture left over from an earlier draw would show the
    // wrong colour.
    for (const auto& damaged : qz::test::damagedJpegs(good)) {
        EXPECT_EQ(_qzDrawJPGImage_SHW(box.handle(), damaged.bytes.data(), int32_t(damaged.bytes.size()), 0, 0,
                      0, 0, 1, 0, 50, 40),
            0)
            << damaged.what;
        for (const auto& [jpeg, colour] :
            { std::pair { &good, Rgb { 200, 40, 90 } }, { &other, Rgb { 30, 160, 220 } } }) {
            // ASSERT stops at the first good picture that fails to draw after a damaged one, so
            // the later checks don't pile up errors.
            ASSERT_EQ(_qzDrawJPGImage_SHW(
                          box.handle(), jpeg->data(), int32_t(jpeg->size()), 0, 0, 0, 0, 1, 0, 50, 40),
                1)
                << damaged.what;
            EXPECT_TRUE(near(pixelAt(box.target(), 25, 20), colour)) << damaged.what;
        }
    }
}

TEST(ShwImage, FiltersLeaveABitmapThatDraws)
{
    MemoryDrawTarget box(64, 48);
    struct Case {
        double brightness, contrast, saturation;
        int32_t mask;
        Rgb expected;
    };
    // A flat colour predicts each result: brightness 0.2 adds 51, a fifth of 255, so 200, 40, 90
    // becomes 251, 91, 141; contrast -1 flattens every channel to 128.
    const Case cases[] = {
        { 0, 0, 1, kShwSharpen | kShwDespeckle, { 200, 40, 90 } }, // flat picture: unchanged
        { 0.2, 0, 1, kShwBrightnessContrast, { 251, 91, 141 } },
        { 0, -1, 1, kShwBrightnessContrast, { 128, 128, 128 } },
        { 0, 0, 0, kShwSaturation, { 94, 94, 94 } }, // grey of (200, 40, 90)
        { 0.2, 0, 0, kShwSaturation, { 94, 94, 94 } }, // brightness without its bit does nothing
    };
    for (const auto& c : cases) {
        // A new block for each case, because the filter overwrites the JPEG with a packed bitmap
        // in the same block.
        auto block = imageBlock(test::solidJpeg({ 200, 40, 90 }));
        // The length passed is the JPEG's length, and the source and the destination are the same
        // block.
        ASSERT_EQ(_qzFilterImage_SHW(block.data(), kShwSourceJpeg,
                      static_cast<int32_t>(test::solidJpeg({ 200, 40, 90 }).size()), block.data(),
                      c.brightness, c.contrast, c.saturation, c.mask),
            1);
        PackedBitmapInfo info;
        ASSERT_TRUE(readPackedBitmapInfo(block.data(), info));
        EXPECT_EQ(info.width, 64);
        ASSERT_EQ(_qzDrawBMPImage_SHW(box.handle(), block.data(), 0, 0, 64, 48), 1);
        const Rgb got = pixelAt(box.target(), 32, 24);
        // A tolerance of 8 absorbs JPEG rounding; the message prints the mask and the colour that
        // was read.
        EXPECT_TRUE(near(got, c.expected, 8)) << c.mask << ": " << got.r << "," << got.g << "," << got.b;
    }
}

// A bitmap in an image block: a ramp of colours with one white speck at (20, 10).
std::vector<uint8_t> rampBitmap(int width, int height)
{
    RgbImage image;
    image.allocate(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.row(y) + x * 3;
            // The channels ramp with x and y, so a pixel's colour depends on where it is; at (20,
            // 10) green would be 100 + 10 = 110.
            p[0] = uint8_t(40 + x * 2), p[1] = uint8_t(100 + y), p[2] = uint8_t(200 - x);
        }
    // The white speck replaces (20, 10); the despeckle case passes only if that pixel's green
    // returns to its ramp value of 110.
    uint8_t* speck = image.row(10) + 20 * 3;
    speck[0] = speck[1] = speck[2] = 255;
    // The bitmap is written at the front of a zero-filled block, the same size as the blocks used
    // for JPEG input.
    std::vector<uint8_t> block(kShwBitmapLimit, 0);
    writePackedBitmap(image.view(), block.data());
    return block;
}

TEST(ShwImage, FilterPropertiesOnAPicture)
{
    struct Case {
        const char* what;
        double brightness, contrast, saturation;
        int32_t mask;
        std::function<bool(const uint8_t* pixel, int x, int y)> holds;
    };
    const Case cases[] = {
        { "saturation 0 gives grey", 0, 0, 0, kShwSaturation,
            [](const uint8_t* p, int, int) { return p[0] == p[1] && p[1] == p[2]; } },
        { "brightness +1 gives white", 1, 0, 1, kShwBrightnessContrast,
            [](const uint8_t* p, int, int) { return p[0] == 255 && p[1] == 255 && p[2] == 255; } },
        { "contrast -1 gives a flat picture", 0, -1, 1, kShwBrightnessContrast,
            [](const uint8_t* p, int, int) { return p[0] == 128 && p[1] == 128 && p[2] == 128; } },
        { "despeckle removes the speck", 0, 0, 1, kShwDespeckle,
            [](const uint8_t* p, int x, int y) { return x != 20 || y != 10 || p[1] == 110; } },
        { "all filters keep the size", 0.1, 0.1, 0.5, 15, [](const uint8_t*, int, int) { return true; } },
    };
    for (const auto& c : cases) {
        auto block = rampBitmap(64, 48);
        // kShwSourceBitmap with length 0: the source is the packed bitmap already in the block.
        ASSERT_EQ(_qzFilterImage_SHW(
                      block.data(), kShwSourceBitmap, 0, block.data(), c.brightness, c.contrast, c.saturation, c.mask),
            1)
            << c.what;
        PackedBitmapInfo info;
        ASSERT_TRUE(readPackedBitmapInfo(block.data(), info));
        EXPECT_EQ(info.width, 64) << c.what;
        EXPECT_EQ(info.height, 48) << c.what;
        const PixelView pixels = packedBitmapPixels(block.data(), info);
        int failures = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = pixels.row(y) + x * 3;
                // Packed bitmap pixels are stored blue first, so they are reordered before the
                // predicates, which read red first.
                const uint8_t rgb[3] = { p[2], p[1], p[0] }; // the bitmap is BGR
                failures += c.holds(rgb, x, y) ? 0 : 1;
            }
        EXPECT_EQ(failures, 0) << c.what;
    }
}

TEST(ShwImage, ZoomTakesThePartThatThePreviewRectangleMarks)
{
    // Left half red, right half blue.
    RgbImage image;
    image.allocate(176, 132);
    for (int y = 0; y < 132; ++y)
        for (int x = 0; x < 176; ++x) {
            uint8_t* p = image.row(y) + x * 3;
            // Red for x below 88, blue from 88 on, so each half of the 176-pixel width has one
            // colour.
            p[0] = x < 88 ? 255 : 0, p[1] = 0, p[2] = x < 88 ? 0 : 255;
        }
    std::vector<uint8_t> jpeg;
    encodeJpegToVector(image.view(), 95, jpeg);
    auto block = imageBlock(jpeg);
    MemoryDrawTarget box(80, 60);
    // the right quarter: all blue
    ASSERT_EQ(_qzZoomImage_SHW(block.data(), kShwSourceJpeg, static_cast<int32_t>(jpeg.size()), block.data(),
                  0, 132, 132, 44, 1, box.handle(), 0, 0, 60, 80),
        1);
    EXPECT_TRUE(near(pixelAt(box.target(), 0, 0), { 0, 0, 255 }, 12));
    EXPECT_TRUE(near(pixelAt(box.target(), 79, 59), { 0, 0, 255 }, 12));

    // cut without drawing: a bitmap of the marked part's size
    ASSERT_EQ(_qzZoomImage_SHW(block.data(), kShwSourceJpeg, static_cast<int32_t>(jpeg.size()), block.data(),
                  46, 66, 40, 53, 0, 0, 0, 0, 0, 0),
        1);
    PackedBitmapInfo info;
    ASSERT_TRUE(readPackedBitmapInfo(block.data(), info));
    EXPECT_EQ(info.width, 53);
    EXPECT_EQ(info.height, 40);
    // Zooming with height 0 is refused.
    EXPECT_NE(
        _qzZoomImage_SHW(block.data(), kShwSourceBitmap, 0, block.data(), 0, 0, 0, 53, 0, 0, 0, 0, 0, 0), 1);
}

TEST(ShwImage, PicturesLargerThanTheImageBlockAreRefused)
{
    // 800 x 600 needs 40 + 1,440,000 bytes as a bitmap.
    const auto big = test::solidJpeg({ 10, 20, 30 }, 800, 600);
    // The block has 4096 bytes of 0xEE beyond the limit, and the copy before the calls lets the
    // test check that refused calls change nothing.
    std::vector<uint8_t> block(kShwBitmapLimit + 4096, 0xEE);
    std::copy(big.begin(), big.end(), block.begin());
    const std::vector<uint8_t> before = block;
    int32_t length = static_cast<int32_t>(big.size());
    // 800 x 600 at 3 bytes a pixel plus a 40-byte head is more than kShwBitmapLimit, so filtering
    // and converting are both refused.
    EXPECT_NE(
        _qzFilterImage_SHW(block.data(), kShwSourceJpeg, length, block.data(), 0, 0, 1, kShwSharpen), 1);
    EXPECT_NE(_qzConvertJPGToBMP_SHW(block.data(), block.data(), &length), 1);
    // A refused conversion leaves the length as it was.
    EXPECT_EQ(length, static_cast<int32_t>(big.size()));
    EXPECT_EQ(block, before);
    // it still draws: drawing needs no bitmap in the block
    MemoryDrawTarget box(40, 30);
    EXPECT_EQ(_qzDrawJPGImage_SHW(
                  box.handle(), big.data(), static_cast<int32_t>(big.size()), 0, 0, 0, 0, 1, 0, 40, 30),
        1);

    // 768 x 576 fits
    const auto largest = test::solidJpeg({ 10, 20, 30 }, 768, 576);
    std::copy(largest.begin(), largest.end(), block.begin());
    length = static_cast<int32_t>(largest.size());
    EXPECT_EQ(_qzConvertJPGToBMP_SHW(block.data(), block.data(), &length), 1);
    // After conversion, the length is the packed bitmap's size: 768 x 576 x 3 = 1,327,104 bytes
    // plus its head.
    EXPECT_EQ(static_cast<uint64_t>(length), packedBitmapSize(768, 576));
}

TEST(ShwImage, WritesJpegFiles)
{
    test::TempDir dir;
    const auto jpeg = test::solidJpeg({ 0, 200, 0 });
    auto block = imageBlock(jpeg);
    const std::string name = (dir.path() / "out.jpg").string();
    // The length given is the whole block, not the JPEG's length.
    ASSERT_EQ(_qzWriteFileImage_SHW(name.c_str(), 1, block.data(), kShwSourceJpeg,
                  static_cast<int32_t>(kShwBitmapLimit), 100, "", 0, 0, 0),
        1);
    std::vector<uint8_t> written;
    // Reads at most 1 << 20 bytes of the written file.
    ASSERT_TRUE(readFileBytes(name.c_str(), 1 << 20, written));
    RgbImage decoded;
    ASSERT_TRUE(decodeJpeg(written, decoded));
    EXPECT_EQ(decoded.width(), 64);
    EXPECT_TRUE(near({ decoded.row(10)[0], decoded.row(10)[1], decoded.row(10)[2] }, { 0, 200, 0 }));
    // The folder "missing" is never created, so the write fails.
    EXPECT_NE(_qzWriteFileImage_SHW((dir.path() / "missing" / "x.jpg").c_str(), 1, block.data(),
                  kShwSourceJpeg, static_cast<int32_t>(kShwBitmapLimit), 100, "", 0, 0, 0),
        1);
}

} // namespace
} // namespace qz::viewer
