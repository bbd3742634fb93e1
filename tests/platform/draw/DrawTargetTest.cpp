#include "platform/draw/DrawTarget.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// Reads one pixel of a target as 0xRRGGBB.
uint32_t pixelAt(const DrawTarget& t, int x, int y)
{
    uint32_t v = 0;
    t.read([&](const PixelView& p) {
        const uint8_t* q = p.row(y) + x * 3;
        v = (uint32_t(q[0]) << 16) | (uint32_t(q[1]) << 8) | q[2];
    });
    return v;
}

// A 2 x 2 source: red, green / blue, white.
RgbImage quad()
{
    RgbImage img = test::flatPicture(2, 2, 255, 255, 255);
    test::fillRect(img, 0, 0, 1, 1, 255, 0, 0);
    test::fillRect(img, 1, 0, 1, 1, 0, 255, 0);
    test::fillRect(img, 0, 1, 1, 1, 0, 0, 255);
    return img;
}

TEST(DrawTarget, StretchesEachSourcePixelOverItsShareOfTheRectangle)
{
    DrawTarget t(10, 10, 0x000000);
    ASSERT_TRUE(t.stretchDraw(quad().view(), { 2, 3, 4, 6 }));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            uint32_t expected = 0;
            if (x >= 2 && x < 6 && y >= 3 && y < 9) {
                const bool right = x >= 4, bottom = y >= 6;
                expected = bottom ? (right ? 0xFFFFFF : 0x0000FF) : (right ? 0x00FF00 : 0xFF0000);
            }
            ASSERT_EQ(pixelAt(t, x, y), expected) << x << "," << y;
        }
}

TEST(DrawTarget, ShrinksByPickingTheSourcePixelUnderEachCentre)
{
    RgbImage stripes = test::flatPicture(6, 1, 0, 0, 0);
    for (int x = 0; x < 6; ++x)
        stripes.row(0)[x * 3] = uint8_t(10 * x);
    DrawTarget t(3, 1);
    ASSERT_TRUE(t.stretchDraw(stripes.view(), { 0, 0, 3, 1 }));
    EXPECT_EQ(pixelAt(t, 0, 0) >> 16, 10u);
    EXPECT_EQ(pixelAt(t, 1, 0) >> 16, 30u);
    EXPECT_EQ(pixelAt(t, 2, 0) >> 16, 50u);
}

TEST(DrawTarget, ClipsRectanglesThatReachOutside)
{
    DrawTarget t(4, 4, 0x0000FF); // background red (blue-green-red order)
    // Two source pixels a target pixel, starting one pixel left of and above the picture.
    ASSERT_TRUE(t.stretchDraw(quad().view(), { -2, -2, 4, 4 }));
    EXPECT_EQ(pixelAt(t, 0, 0), 0xFFFFFFu); // the white quarter is all that shows
    EXPECT_EQ(pixelAt(t, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(t, 2, 0), 0xFF0000u);
    // Far outside: nothing drawn, not an error; empty rectangles and sources are errors.
    EXPECT_TRUE(t.stretchDraw(quad().view(), { 1 << 30, 0, 1 << 30, 4 }));
    EXPECT_TRUE(t.stretchDraw(quad().view(), { INT32_MIN, INT32_MIN, 100, 100 }));
    EXPECT_FALSE(t.stretchDraw(quad().view(), { 0, 0, 0, 4 }));
    EXPECT_FALSE(t.stretchDraw(quad().view(), { 0, 0, -4, 4 }));
    EXPECT_FALSE(t.stretchDraw(PixelView {}, { 0, 0, 4, 4 }));
    EXPECT_EQ(pixelAt(t, 3, 3), 0xFF0000u);
}

TEST(DrawTarget, DrawsBgrBottomUpSourcesTheRightWayUp)
{
    // Packed-bitmap rows: the bottom row first in memory, blue-green-red.
    const uint8_t mem[12] = { 255, 0, 0, 255, 255, 255, /* top: */ 0, 0, 255, 0, 255, 0 };
    DrawTarget t(2, 2);
    ASSERT_TRUE(t.stretchDraw({ mem + 6, 2, 2, -6, ChannelOrder::Bgr }, { 0, 0, 2, 2 }));
    EXPECT_EQ(pixelAt(t, 0, 0), 0xFF0000u);
    EXPECT_EQ(pixelAt(t, 1, 0), 0x00FF00u);
    EXPECT_EQ(pixelAt(t, 0, 1), 0x0000FFu);
}

TEST(DrawTarget, ReportsWhatChangedAndKeepsItsPictureWhenResized)
{
    DrawTarget t(6, 4, 0x00FF00);
    std::vector<PixelRect> changes;
    t.setChangeListener([&](const PixelRect& r) { changes.push_back(r); });
    ASSERT_TRUE(t.stretchDraw(quad().view(), { 4, 2, 4, 4 }));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].x, 4);
    EXPECT_EQ(changes[0].y, 2);
    EXPECT_EQ(changes[0].width, 2);
    EXPECT_EQ(changes[0].height, 2);

    ASSERT_TRUE(t.resize(8, 3));
    EXPECT_EQ(t.width(), 8);
    EXPECT_EQ(pixelAt(t, 4, 2), 0xFF0000u) << "kept";
    EXPECT_EQ(pixelAt(t, 7, 0), 0x00FF00u) << "new area in the background colour";
    EXPECT_FALSE(t.resize(-1, 3));
    t.setBackground(0x000000);
    t.fill();
    EXPECT_EQ(pixelAt(t, 4, 2), 0u);
    EXPECT_EQ(changes.size(), 3u);
}

TEST(DrawTargetRegistry, FindsTargetsByHandleUntilTheyAreRemoved)
{
    QZ_HWND h;
    {
        MemoryDrawTarget a(4, 4), b(2, 2);
        h = a.handle();
        EXPECT_NE(a.handle(), b.handle());
        EXPECT_NE(h, 0u);
        EXPECT_EQ(findDrawTarget(h).get(), &a.target());
        EXPECT_EQ(findDrawTarget(b.handle()).get(), &b.target());

        // A window's own handle can carry a target too.
        auto c = std::make_shared<DrawTarget>(1, 1);
        EXPECT_EQ(registerDrawTarget(c, 42), 42u);
        EXPECT_EQ(findDrawTarget(42), c);
        unregisterDrawTarget(42);
        EXPECT_EQ(findDrawTarget(42), nullptr);
        EXPECT_EQ(registerDrawTarget(nullptr, 43), 0u);
    }
    EXPECT_EQ(findDrawTarget(h), nullptr);
    EXPECT_EQ(findDrawTarget(0), nullptr);
}

} // namespace
} // namespace qz
