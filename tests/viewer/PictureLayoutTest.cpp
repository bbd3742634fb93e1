// The mosaics of picture boxes by camera count.
#include "viewer/PictureLayout.h"

#include <gtest/gtest.h>

namespace qz::viewer {
namespace {

// TwipRect braces read top, left, height, width, as the three-camera checks below show: the second
// box has left 9170 and the last is {5410, 9170, ...}. Boxes sit 60 twips apart, so 3050 + 6060 +
// 60 = 9170 and 580 + 4770 + 60 = 5410.
TEST(PictureLayout, CountsChooseTheMosaic)
{
    struct Case {
        int cameras;
        size_t boxes;
        TwipRect first, last;
    };
    const Case cases[] = {
        { 1, 1, { 580, 3050, 9600, 12180 }, { 580, 3050, 9600, 12180 } },
        { 3, 4, { 580, 3050, 4770, 6060 }, { 5410, 9170, 4770, 6060 } },
        { 8, 8, { 580, 3050, 3160, 4020 }, { 7020, 7130, 3160, 4020 } },
        { 16, 16, { 580, 3050, 2355, 3000 }, { 7825, 12230, 2355, 3000 } },
        { 17, 32, { 580, 3050, 1550, 1980 }, { 8630, 5090, 1550, 1980 } },
    };
    for (const auto& c : cases) {
        const auto layout = mosaicLayout(c.cameras);
        ASSERT_TRUE(layout) << c.cameras;
        ASSERT_EQ(layout->size(), c.boxes) << c.cameras;
        EXPECT_EQ(layout->front(), c.first) << c.cameras;
        EXPECT_EQ(layout->back(), c.last) << c.cameras;
    }
    // three cameras: four boxes, the second at (9170, 580), the third at (3050, 5410)
    const auto four = *mosaicLayout(3);
    EXPECT_EQ(four[1].left, 9170);
    EXPECT_EQ(four[2].top, 5410);
    // the six-column mosaic's last row holds boxes 30 and 31
    const auto many = *mosaicLayout(32);
    EXPECT_EQ(many[30], (TwipRect { 8630, 3050, 1550, 1980 }));
    EXPECT_EQ(many[29].left, 13250);
}

// Every layout, partial rows included, must reach the same right and bottom edge. For 32 boxes the
// sixth column ends at 13250 + 1980 = 15230 and the sixth row at 8630 + 1550 = 10180.
TEST(PictureLayout, EveryMosaicCoversTheSameArea)
{
    for (int cameras = 1; cameras <= 32; ++cameras) {
        const auto layout = *mosaicLayout(cameras);
        int32_t right = 0, bottom = 0;
        for (const auto& r : layout) {
            right = std::max(right, r.left + r.width);
            bottom = std::max(bottom, r.top + r.height);
        }
        EXPECT_EQ(right, kMosaicLeft + kMosaicWidth) << cameras;
        EXPECT_EQ(bottom, kMosaicTop + kMosaicHeight) << cameras;
    }
}

TEST(PictureLayout, CountsOutsideOneTo32HaveNoMosaic)
{
    for (int cameras : { 0, -1, 33 })
        EXPECT_FALSE(mosaicLayout(cameras)) << cameras;
    // Both checks fit 15 twips per pixel: 12180 / 15 = 812 and 9600 / 15 = 640.
    EXPECT_EQ(twipsToPixels(12180), 812);
    EXPECT_EQ(twipsToPixels(9600), 640);
}

} // namespace
} // namespace qz::viewer
