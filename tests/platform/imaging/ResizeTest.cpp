#include "platform/imaging/Resize.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace qz {
namespace {

using test::flatPicture;

// Halving averages each 2 x 2 block (rounded), so fine stripes become their mean, not one of
// their colours.
TEST(Resize, ShrinkingAveragesTheCoveredArea)
{
    RgbImage img;
    ASSERT_TRUE(img.allocate(8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = img.row(y) + x * 3;
            p[0] = x % 2 ? 200 : 0; // vertical stripes
            p[1] = uint8_t(10 * x + y);
            p[2] = y % 2 ? 255 : 0; // horizontal stripes
        }
    RgbImage out;
    ASSERT_TRUE(resizeImage(img.view(), out, 4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = out.row(y) + x * 3;
            EXPECT_EQ(p[0], 100);
            int sum = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    sum += img.row(2 * y + dy)[(2 * x + dx) * 3 + 1];
            EXPECT_EQ(p[1], (sum + 2) / 4);
            EXPECT_EQ(p[2], 128);
        }
}

// A shrink by a fraction still weighs every source pixel: a lone bright column of ten,
// shrunk to four, lands in one output pixel at 1 / 2.5 of its brightness.
TEST(Resize, FractionalShrinkKeepsTotalBrightness)
{
    RgbImage img = flatPicture(10, 4, 0, 0, 0);
    test::fillRect(img, 4, 0, 1, 4, 255, 255, 255);
    RgbImage out;
    ASSERT_TRUE(resizeImage(img.view(), out, 4, 4)); // 2.5 source columns a pixel
    int sum = 0;
    for (int x = 0; x < 4; ++x)
        sum += out.row(1)[x * 3];
    EXPECT_NEAR(sum, 255 * 4 / 10, 2);
}

TEST(Resize, EnlargingInterpolatesAndHoldsTheEdges)
{
    RgbImage img;
    ASSERT_TRUE(img.allocate(2, 1));
    const uint8_t px[6] = { 0, 0, 0, 200, 100, 50 };
    std::memcpy(img.data(), px, 6);
    RgbImage out;
    ASSERT_TRUE(resizeImage(img.view(), out, 8, 3));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(out.row(y)[0], 0); // left edge held
        EXPECT_EQ(out.row(y)[7 * 3], 200); // right edge held
        for (int x = 1; x < 8; ++x)
            EXPECT_GE(out.row(y)[x * 3], out.row(y)[(x - 1) * 3]);
    }
    EXPECT_NEAR(out.row(0)[3 * 3], 75, 1); // centre 3.5 / 8 of the way: 0.25 between the two
}

// The linear filter samples the two source pixels around each output centre, shrinking too,
// where the area filter averages everything an output pixel covers.
TEST(Resize, LinearFilterInterpolatesWhenShrinking)
{
    RgbImage img;
    ASSERT_TRUE(img.allocate(6, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            std::memset(img.row(y) + x * 3, 40 * x, 3);
    RgbImage linear, area;
    ASSERT_TRUE(resizeImage(img.view(), linear, 4, 2, ResizeFilter::Linear));
    ASSERT_TRUE(resizeImage(img.view(), area, 4, 2));
    // Centres at 0.25, 1.75, 3.25 and 4.75 source pixels.
    const int expected[4] = { 10, 70, 130, 190 };
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR(linear.row(1)[x * 3], expected[x], 1) << x;
    EXPECT_NEAR(area.row(1)[0], 13, 1); // (0 + 40 / 2) / 1.5
}

// RGB rows are resampled along x by gathering each tap's pixels first (with a permute where the
// processor has one), BGR rows pixel by pixel: both must give the same pixels, for every tap
// count and direction.
TEST(Resize, RgbAndBgrRowsGiveTheSamePixels)
{
    const RgbImage scene = test::scenePicture(176, 120);
    RgbImage swapped = test::scenePicture(176, 120);
    for (size_t i = 0; i < swapped.byteSize(); i += 3)
        std::swap(swapped.data()[i], swapped.data()[i + 2]);
    const PixelView bgr { swapped.data(), 176, 120, swapped.stride(), ChannelOrder::Bgr };
    struct Case {
        int w, h;
        ResizeFilter filter;
    };
    const Case cases[] = {
        { 166, 121, ResizeFilter::Area }, // 3 taps along x, enlarging in y
        { 125, 90, ResizeFilter::Area }, // 3 taps, shrinking in y
        { 60, 40, ResizeFilter::Area }, // 4 and more taps
        { 300, 200, ResizeFilter::Area }, // 2 taps, enlarging
        { 130, 100, ResizeFilter::Linear }, // 2 taps, shrinking
    };
    for (const Case& c : cases) {
        RgbImage a, b;
        ASSERT_TRUE(resizeImage(scene.view(), a, c.w, c.h, c.filter));
        ASSERT_TRUE(resizeImage(bgr, b, c.w, c.h, c.filter));
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.byteSize())) << c.w << "x" << c.h;
    }
}

TEST(Resize, ReadsBgrAndBottomUpViews)
{
    // A 2 x 2 BGR picture stored bottom-up: memory holds the bottom row first.
    const uint8_t mem[12] = { 1, 2, 3, 4, 5, 6, /* top: */ 255, 0, 0, 0, 0, 255 };
    const PixelView view { mem + 6, 2, 2, -6, ChannelOrder::Bgr };
    RgbImage out;
    ASSERT_TRUE(resizeImage(view, out, 2, 2));
    const uint8_t expected[12] = { 0, 0, 255, 255, 0, 0, 3, 2, 1, 6, 5, 4 };
    EXPECT_EQ(0, std::memcmp(out.data(), expected, 12));
    ASSERT_TRUE(resizeImage(view, out, 1, 1));
    EXPECT_NEAR(out.data()[0], (0 + 255 + 3 + 6 + 2) / 4, 1);
}

TEST(Resize, RefusesEmptyAndOversizedPictures)
{
    const RgbImage img = flatPicture(4, 4, 1, 2, 3);
    RgbImage out;
    EXPECT_FALSE(resizeImage(img.view(), out, 0, 4));
    EXPECT_FALSE(resizeImage(img.view(), out, 4, -1));
    EXPECT_FALSE(resizeImage(img.view(), out, kMaxPictureSide + 1, 4));
    EXPECT_FALSE(resizeImage(PixelView {}, out, 4, 4));
}

TEST(Crop, CopiesARectangleInsideThePicture)
{
    RgbImage img = flatPicture(10, 8, 0, 0, 0);
    test::fillRect(img, 3, 2, 2, 2, 9, 8, 7);
    RgbImage part;
    ASSERT_TRUE(part.allocate(4, 3));
    ASSERT_TRUE(cropPixels(img.view(), 2, 1, part.view()));
    EXPECT_EQ(part.row(1)[1 * 3], 9);
    EXPECT_EQ(part.row(0)[0], 0);
    EXPECT_FALSE(cropPixels(img.view(), 7, 1, part.view()));
    EXPECT_FALSE(cropPixels(img.view(), -1, 0, part.view()));
}

} // namespace
} // namespace qz
