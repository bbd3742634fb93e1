#include "platform/imaging/Text.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// Rows and columns of the picture that differ from the flat grey it started as.
struct Ink {
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    int pixels = 0;
};

Ink inkOf(const RgbImage& img, uint8_t grey)
{
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const uint8_t* p = img.row(y) + x * 3;
            if (p[0] == grey && p[1] == grey && p[2] == grey) continue;
            ++ink.pixels;
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

// The cell of a line is `cellHeight` rows from the rectangle's top: capitals, descenders and
// accents of the code page fall inside it (the anti-aliased edge of a descender may touch the
// row below).
TEST(Text, DrawsTheLineInsideItsCell)
{
    for (const int height : { 8, 13, 24 }) {
        RgbImage img = test::flatPicture(320, 80, 128, 128, 128);
        const TextRect rect { 5, 20, 319, 79 };
        ASSERT_TRUE(drawText(img.view(), "\xC1gjp|Q \xC7\xE3o 12:34", "Arial", height, rect, 0xFFFFFF));
        const Ink ink = inkOf(img, 128);
        ASSERT_GT(ink.pixels, 0) << height;
        EXPECT_GE(ink.top, 20) << height;
        EXPECT_LE(ink.bottom, 20 + height) << height;
        EXPECT_GE(ink.left, 5);
        EXPECT_GT(ink.bottom - ink.top, height / 2) << "the line fills most of its cell";
    }
}

// The fonts are kept from line to line: a line refused (no picture, a height of none) costs only
// itself, and the next line is drawn as the first was.
TEST(Text, ARefusedLineCostsOnlyItself)
{
    const TextRect rect { 2, 2, 159, 39 };
    RgbImage want = test::flatPicture(160, 40, 128, 128, 128);
    ASSERT_TRUE(drawText(want.view(), "Camera 01 \xC7\xE3o", "Arial", 13, rect, 0xFFFFFF));
    RgbImage scratch = test::flatPicture(160, 40, 128, 128, 128);
    const struct {
        const char* what;
        RgbView pixels;
        int height;
    } refused[] = {
        { "no picture", {}, 13 },
        { "height 0", scratch.view(), 0 },
        { "negative height", scratch.view(), -13 },
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(drawText(r.pixels, "Camera 01", "Arial", r.height, rect, 0xFFFFFF)) << r.what;
        RgbImage img = test::flatPicture(160, 40, 128, 128, 128);
        ASSERT_TRUE(drawText(img.view(), "Camera 01 \xC7\xE3o", "Arial", 13, rect, 0xFFFFFF)) << r.what;
        EXPECT_EQ(0, std::memcmp(img.data(), want.data(), want.byteSize())) << r.what;
    }
}

TEST(Text, PaintsInTheColourGivenAsBlueGreenRed)
{
    RgbImage img = test::flatPicture(60, 30, 0, 0, 0);
    ASSERT_TRUE(drawText(img.view(), "MMM", "Arial", 24, { 0, 0, 59, 29 }, 0x0000FF)); // &H0000FF is red
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint8_t* p = img.row(y) + x * 3;
            if (p[0] == 255) ++red;
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
        }
    EXPECT_GT(red, 20);
}

TEST(Text, IsClippedToTheRectangleAndThePicture)
{
    RgbImage img = test::flatPicture(100, 40, 128, 128, 128);
    ASSERT_TRUE(drawText(img.view(), "WWWWWWWWWWWWWWWWWWWW", "Arial", 30, { 10, 5, 40, 20 }, 0xFFFFFF));
    const Ink ink = inkOf(img, 128);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 40);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 20);

    // A rectangle reaching past the picture, or starting left of it, writes nothing outside.
    RgbImage small = test::flatPicture(20, 10, 128, 128, 128);
    EXPECT_TRUE(drawText(small.view(), "Wide text", "Arial", 30, { -15, -8, 1000, 1000 }, 0xFFFFFF));
    EXPECT_TRUE(drawText(small.view(), "x", "Arial", 12, { 500, 500, 600, 600 }, 0xFFFFFF));
    EXPECT_FALSE(drawText(small.view(), "x", "Arial", 0, { 0, 0, 19, 9 }, 0xFFFFFF));
}

} // namespace
} // namespace qz
