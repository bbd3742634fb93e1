/*
 * Tests the in-place RGB filters on small pictures. toGreyScale is checked as a rounded luma whose
 * weights sum to 256. despecklePixels is checked as a per-channel 3 x 3 median that repeats the
 * edge pixels. sharpenPixels is checked as an unsharp mask against the 3 x 3 mean, with a percent
 * strength and an optional channel mask.
 */
#include "platform/imaging/Filters.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace qz {
namespace {

using test::fillRect;
using test::flatPicture;

TEST(Filters, GreyIsTheWeightedLumaInAllChannels)
{
    RgbImage img = flatPicture(3, 1, 0, 0, 0);
    const uint8_t px[9] = { 255, 0, 0, 0, 255, 0, 10, 200, 30 };
    std::memcpy(img.data(), px, 9);
    toGreyScale(img.view());
    // The weights 77, 150 and 29 sum to 256, and +128 rounds: pure green gives (38250 + 128) / 256
    // = 149, and the mixed pixel gives 31768 / 256 = 124.
    const int expected[3] = { 77, 149, (77 * 10 + 150 * 200 + 29 * 30 + 128) / 256 };
    for (int x = 0; x < 3; ++x) {
        const uint8_t* p = img.data() + x * 3;
        EXPECT_EQ(p[0], expected[x]);
        EXPECT_EQ(p[1], p[0]);
        EXPECT_EQ(p[2], p[0]);
    }
}

TEST(Filters, DespeckleRemovesALoneSpeckAndKeepsEdges)
{
    RgbImage img = flatPicture(12, 10, 50, 50, 50);
    fillRect(img, 6, 0, 6, 10, 200, 200, 200); // a straight edge
    fillRect(img, 2, 4, 1, 1, 255, 0, 0); // a speck
    // With edges repeated, the corner window holds the corner pixel four times out of nine, one
    // short of the five needed to be the median, so it becomes 50.
    fillRect(img, 0, 0, 1, 1, 0, 255, 0); // a speck in the corner
    ASSERT_TRUE(despecklePixels(img.view()));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(img.row(y)[x * 3 + 1], x < 6 ? 50 : 200) << x << "," << y;
}

TEST(Filters, DespeckleIsTheMedianOfEachNeighbourhood)
{
    RgbImage img;
    ASSERT_TRUE(img.allocate(9, 7));
    // A fixed seed makes the random picture the same on every run.
    std::mt19937 rng(7);
    for (size_t i = 0; i < img.byteSize(); ++i)
        img.data()[i] = uint8_t(rng());
    RgbImage copy;
    ASSERT_TRUE(copy.allocate(9, 7));
    std::memcpy(copy.data(), img.data(), img.byteSize());
    ASSERT_TRUE(despecklePixels(img.view()));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            for (int c = 0; c < 3; ++c) {
                std::vector<int> v;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        v.push_back(copy.row(std::clamp(y + dy, 0, 6))[std::clamp(x + dx, 0, 8) * 3 + c]);
                std::nth_element(v.begin(), v.begin() + 4, v.end());
                ASSERT_EQ(img.row(y)[x * 3 + c], v[4]) << x << "," << y << "," << c;
            }
}

TEST(Filters, SharpenLeavesFlatAreasAndSteepensEdges)
{
    RgbImage img = flatPicture(10, 6, 100, 100, 100);
    fillRect(img, 5, 0, 5, 6, 160, 160, 160);
    RgbImage out;
    ASSERT_TRUE(out.allocate(10, 6));
    // Strength 50 means half of the difference between a pixel and its 3 x 3 mean is added back.
    ASSERT_TRUE(sharpenPixels(img.view(), out.view(), 50));
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(out.row(y)[1 * 3], 100);
        EXPECT_EQ(out.row(y)[8 * 3], 160);
        EXPECT_EQ(out.row(y)[4 * 3], 100 - 10); // 0.5 x (100 - (6 x 100 + 3 x 160) / 9)
        // 160 + 0.5 x (160 - (3 x 100 + 6 x 160) / 9) = 160 + 0.5 x 20 = 170.
        EXPECT_EQ(out.row(y)[5 * 3], 160 + 10);
    }
    // Channels left out of the mask pass unchanged.
    ASSERT_TRUE(sharpenPixels(img.view(), out.view(), 50, 1));
    EXPECT_EQ(out.row(2)[4 * 3 + 0], 90);
    EXPECT_EQ(out.row(2)[4 * 3 + 1], 100);
    EXPECT_EQ(out.row(2)[4 * 3 + 2], 100);
}

} // namespace
} // namespace qz
