#include "platform/imaging/Jpeg.h"
#include "platform/imaging/Resize.h"
#include "support/DamagedJpegs.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qz {
namespace {

using test::fillRect;
using test::flatPicture;
using test::jpegOf;

TEST(Jpeg, DecodesRowsTopDownInRgbOrder)
{
    RgbImage img = flatPicture(64, 48, 0, 0, 255);
    fillRect(img, 0, 0, 16, 16, 255, 0, 0);
    RgbImage out;
    ASSERT_TRUE(decodeJpeg(jpegOf(img), out));
    ASSERT_EQ(out.width(), 64);
    ASSERT_EQ(out.height(), 48);
    const uint8_t* topLeft = out.row(4) + 4 * 3;
    EXPECT_GT(topLeft[0], 230);
    EXPECT_LT(topLeft[2], 30);
    const uint8_t* bottomRight = out.row(44) + 60 * 3;
    EXPECT_LT(bottomRight[0], 30);
    EXPECT_GT(bottomRight[2], 230);
}

// Callers hand over a buffer that holds more than the picture (a frame buffer read from the
// JPEG's first byte to its end).
TEST(Jpeg, IgnoresBytesAfterTheEndMarker)
{
    auto jpeg = jpegOf(test::scenePicture(80, 64));
    RgbImage plain, padded;
    ASSERT_TRUE(decodeJpeg(jpeg, plain));
    jpeg.resize(jpeg.size() + 5000, 0xD9);
    ASSERT_TRUE(decodeJpeg(jpeg, padded));
    EXPECT_EQ(0, std::memcmp(plain.data(), padded.data(), plain.byteSize()));
}

TEST(Jpeg, RefusesWhatIsNotAPictureOrTooLarge)
{
    const std::vector<uint8_t> garbage(500, 0x55);
    RgbImage out;
    EXPECT_FALSE(decodeJpeg(garbage, out));
    EXPECT_FALSE(decodeJpeg({}, out));
    const auto jpeg = jpegOf(flatPicture(100, 60, 9, 9, 9));
    EXPECT_FALSE(decodeJpeg(std::span(jpeg).first(20), out)) << "header cut short";
    EXPECT_FALSE(decodeJpeg(jpeg, out, 1, 99, 60)) << "wider than the limit";
    EXPECT_FALSE(decodeJpeg(jpeg, out, 3)) << "not a DCT scale";
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decodeJpeg(jpeg, out, 1, 100, 60));
}

TEST(Jpeg, EncodesOnlyIntoRoomEnough)
{
    const RgbImage img = test::scenePicture(96, 64);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(encodeJpegToVector(img.view(), 75, whole));
    std::vector<uint8_t> out(whole.size());
    EXPECT_EQ(encodeJpeg(img.view(), 75, std::span(out)), whole.size());
    EXPECT_EQ(out, whole);
    out.assign(whole.size() - 1, 0);
    EXPECT_EQ(encodeJpeg(img.view(), 75, std::span(out)), 0u);
    // Out-of-range qualities are clamped rather than refused.
    EXPECT_GT(encodeJpeg(img.view(), 0, std::span(out)), 0u);
    std::vector<uint8_t> big(whole.size() * 4);
    EXPECT_GT(encodeJpeg(img.view(), 250, std::span(big)), 0u);
}

TEST(Jpeg, ChoosesTheLargestDctScaleTheTargetAllows)
{
    struct Case {
        int w, h, tw, th, scale;
    };
    const Case cases[] = {
        { 1280, 720, 166, 121, 4 }, // 320 x 180 still covers the tile
        { 1280, 720, 160, 90, 8 },
        { 704, 480, 166, 121, 2 }, // a quarter would be 120 rows, one short
        { 704, 480, 352, 240, 2 },
        { 704, 480, 353, 240, 1 },
        { 1280, 720, 720, 576, 1 },
        { 640, 480, 640, 480, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(jpegScaleFor(c.w, c.h, c.tw, c.th), c.scale)
            << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
}

// A drawing may take a scaled picture a little smaller than itself, then enlarge it that little.
TEST(Jpeg, AShortfallLetsASlightlySmallerScaledPictureServe)
{
    struct Case {
        int w, h, tw, th, permille, scale;
    };
    const Case cases[] = {
        { 704, 480, 166, 121, 20, 4 }, // 176 x 120: one row, 0.8 %, short
        { 704, 480, 166, 121, 0, 2 },
        { 704, 480, 166, 123, 20, 2 }, // 2.4 % short: too much
        { 1280, 720, 163, 91, 20, 8 }, // 160 x 90
        { 1280, 720, 163, 92, 20, 4 },
        { 704, 480, 1016, 743, 20, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(jpegScaleFor(c.w, c.h, c.tw, c.th, c.permille), c.scale)
            << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th << " short by " << c.permille;
}

// The 32-bit decode holds the same pixels as the 24-bit one, each with a fourth byte of 255,
// and a buffer of the right size is used again.
TEST(Jpeg, DecodesInto32BitPixelsReusingTheBuffer)
{
    const auto jpeg = jpegOf(test::scenePicture(176, 96), 60);
    JpegDecoder decoder;
    RgbImage rgb;
    XrgbImage xrgb;
    ASSERT_TRUE(decoder.decode(jpeg, rgb, 2, DecodeSpeed::Fast));
    ASSERT_TRUE(decoder.decode(jpeg, xrgb, 2, DecodeSpeed::Fast));
    ASSERT_EQ(xrgb.width(), 88);
    ASSERT_EQ(xrgb.height(), 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 88; ++x) {
            const uint8_t* a = rgb.row(y) + x * 3;
            const uint8_t* b = xrgb.row(y) + x * 4;
            ASSERT_TRUE(a[0] == b[2] && a[1] == b[1] && a[2] == b[0] && b[3] == 255) << x << "," << y;
        }
    const uint8_t* buffer = xrgb.data();
    ASSERT_TRUE(decoder.decode(jpeg, xrgb, 2, DecodeSpeed::Fast));
    EXPECT_EQ(xrgb.data(), buffer);
    // A broken picture leaves it empty.
    const std::vector<uint8_t> broken(jpeg.begin(), jpeg.begin() + 20);
    EXPECT_FALSE(decoder.decode(broken, xrgb, 1, DecodeSpeed::Fast));
    EXPECT_TRUE(xrgb.empty());
}

// A kept decoder that refuses a picture (whatever part of its header the JPEG library read
// before refusing it) decodes the next good picture as a new decoder would: header, 24-bit and
// 32-bit decodes alike.
TEST(Jpeg, AKeptDecoderRefusesADamagedPictureAndDecodesTheNextGoodOne)
{
    const auto good = jpegOf(test::scenePicture(96, 64), 80);
    RgbImage wantRgb;
    XrgbImage wantXrgb;
    {
        JpegDecoder fresh;
        ASSERT_TRUE(fresh.decode(good, wantRgb, 1, DecodeSpeed::Exact));
        ASSERT_TRUE(fresh.decode(good, wantXrgb, 2, DecodeSpeed::Fast));
    }
    JpegDecoder decoder;
    RgbImage rgb;
    XrgbImage xrgb;
    ASSERT_TRUE(decoder.decode(good, rgb, 1, DecodeSpeed::Exact));
    for (const auto& damaged : test::damagedJpegs(good)) {
        JpegInfo info;
        EXPECT_FALSE(decoder.readInfo(damaged.bytes, info)) << damaged.what;
        ASSERT_TRUE(decoder.readInfo(good, info)) << "after a header read of " << damaged.what;
        EXPECT_EQ(info.width, 96);
        EXPECT_FALSE(decoder.readInfo(damaged.bytes, info)) << damaged.what;
        ASSERT_TRUE(decoder.decode(good, rgb, 1, DecodeSpeed::Exact)) << "after " << damaged.what;
        EXPECT_EQ(0, std::memcmp(rgb.data(), wantRgb.data(), wantRgb.byteSize())) << damaged.what;
        EXPECT_FALSE(decoder.decode(damaged.bytes, xrgb, 2, DecodeSpeed::Fast)) << damaged.what;
        ASSERT_TRUE(decoder.decode(good, xrgb, 2, DecodeSpeed::Fast)) << "after a decode of " << damaged.what;
        EXPECT_EQ(0, std::memcmp(xrgb.data(), wantXrgb.data(), size_t(48 * 32 * 4))) << damaged.what;
    }
}

// A few stray bytes before a marker are a warning of the JPEG library, not a refusal: the
// picture reads as the same picture without them, for one decode and for a kept decoder alike.
TEST(Jpeg, StrayBytesBeforeAMarkerReadAsThePicture)
{
    const auto good = jpegOf(test::scenePicture(96, 64), 80);
    const auto stray = test::withStrayBytes(good);
    ASSERT_EQ(stray.size(), good.size() + 2);
    RgbImage want, got;
    ASSERT_TRUE(decodeJpeg(good, want));
    JpegInfo info;
    ASSERT_TRUE(readJpegInfo(stray, info));
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 64);
    ASSERT_TRUE(decodeJpeg(stray, got));
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), want.byteSize()));
    ASSERT_TRUE(decodeJpegFor(stray, got, 48, 32));
    EXPECT_EQ(got.width(), 48);

    JpegDecoder decoder;
    XrgbImage xrgb;
    ASSERT_TRUE(decoder.readInfo(stray, info));
    ASSERT_TRUE(decoder.decode(stray, got, 1, DecodeSpeed::Exact));
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), want.byteSize()));
    ASSERT_TRUE(decoder.decode(stray, xrgb, 2, DecodeSpeed::Fast));
    EXPECT_EQ(xrgb.width(), 48);
}

// Decoding at a smaller DCT scale before shrinking must look like decoding whole and shrinking.
TEST(Jpeg, ScaledDecodeThenResizeMatchesFullDecodeThenResize)
{
    const auto jpeg = jpegOf(test::scenePicture(1280, 720), 50);
    for (const auto& [tw, th] : { std::pair { 166, 121 }, { 251, 183 }, { 160, 90 } }) {
        RgbImage full, scaled, a, b;
        ASSERT_TRUE(decodeJpeg(jpeg, full));
        const int s = jpegScaleFor(1280, 720, tw, th);
        ASSERT_GT(s, 1);
        ASSERT_TRUE(decodeJpeg(jpeg, scaled, s));
        EXPECT_EQ(scaled.width(), jpegScaledSide(1280, s));
        ASSERT_TRUE(resizeImage(full.view(), a, tw, th));
        ASSERT_TRUE(resizeImage(scaled.view(), b, tw, th));
        EXPECT_LT(test::meanDifference(a.view(), b.view()), 2.0) << tw << "x" << th;
    }
}

} // namespace
} // namespace qz
