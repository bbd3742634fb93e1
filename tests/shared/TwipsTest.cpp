#include "shared/Twips.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Twips, RoundedAndTruncatedPixels)
{
    struct Case {
        int twips, rounded, truncated;
    };
    for (const Case& c : std::initializer_list<Case> {
             { 0, 0, 0 },
             { 7, 0, 0 }, // just under half a pixel
             { 8, 1, 0 }, // just over
             { 14, 1, 0 },
             { 15, 1, 1 },
             { 1425, 95, 95 },
             { 4005, 267, 267 },
             { 12187, 812, 812 },
             { 12188, 813, 812 },
             { -7, 0, 0 },
             { -8, -1, 0 },
             { -22, -1, -1 },
             { -23, -2, -1 },
         }) {
        EXPECT_EQ(qz::twipsToPixelsRounded(c.twips), c.rounded) << c.twips;
        EXPECT_EQ(qz::twipsToPixelsTruncated(c.twips), c.truncated) << c.twips;
    }
    EXPECT_EQ(qz::pixelsToTwips(1024), 15360);
}

// The windows were laid out with the nearest pixel of a floating division; every whole twip
// keeps its pixel.
TEST(Twips, RoundedMatchesTheNearestPixelOfADivision)
{
    for (int twips = -20000; twips <= 20000; ++twips)
        ASSERT_EQ(qz::twipsToPixelsRounded(twips), static_cast<int>(std::nearbyint(twips / 15.0))) << twips;
}

} // namespace
