#include "platform/draw/DrawTarget.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// A 2 x 1 picture of 32-bit pixels: black, then the colour 0xRRGGBB.
XrgbImage blackAnd(uint32_t colour)
{
    XrgbImage img;
    img.allocate(2, 1);
    const uint32_t words[2] = { 0xFF000000u, 0xFF000000u | colour };
    std::memcpy(img.data(), words, sizeof words);
    return img;
}

// A held picture is scaled when the target is read: smoothly (interpolated, edges held) or to
// the nearest pixel; the rest of the target keeps its picture.
TEST(DrawTarget, HeldPictureIsScaledWhenRead)
{
    DrawTarget t(10, 3, 0x00FF00);
    std::vector<PixelRect> changes;
    t.setChangeListener([&](const PixelRect& r) { changes.push_back(r); });
    ASSERT_TRUE(t.holdPicture(blackAnd(0xC86432), { 1, 1, 8, 2 }, Scaling::Smooth));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].width, 8);
    EXPECT_EQ(pixelAt(t, 1, 1), 0u); // left edge held
    EXPECT_EQ(pixelAt(t, 8, 2), 0xC86432u); // right edge held
    EXPECT_NEAR(int(pixelAt(t, 4, 1) >> 16), 75, 1); // 3.5 / 8 of the way: a quarter
    EXPECT_EQ(pixelAt(t, 0, 0), 0x00FF00u);
    EXPECT_EQ(pixelAt(t, 9, 2), 0x00FF00u);

    ASSERT_TRUE(t.holdPicture(blackAnd(0xC86432), { 1, 1, 8, 2 }, Scaling::Nearest));
    EXPECT_EQ(pixelAt(t, 4, 1), 0u);
    EXPECT_EQ(pixelAt(t, 5, 1), 0xC86432u);
    const RgbImage shot = t.snapshot();
    EXPECT_EQ(shot.row(1)[5 * 3], 0xC8);

    // The painter sees the 24-bit picture and the held one apart.
    t.paint([](const PixelView& base, const HeldPicture* held) {
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->width, 2);
        EXPECT_EQ(held->rect.x, 1);
        EXPECT_EQ(held->rect.width, 8);
        EXPECT_EQ(held->scaling, Scaling::Nearest);
        EXPECT_EQ(base.row(1)[5 * 3 + 1], 0xFF); // still the background underneath
    });
}

// Drawing over a held picture drops it where the drawing covers it all (its buffer becomes the
// spare one) and settles it into the picture otherwise; a new size settles it, a fill drops it.
TEST(DrawTarget, OtherDrawingSettlesOrDropsTheHeldPicture)
{
    const uint8_t red[3] = { 255, 0, 0 };
    const PixelView redPixel { red, 1, 1, 3, ChannelOrder::Rgb };
    DrawTarget t(10, 3, 0x00FF00);
    EXPECT_TRUE(t.takeSpareBuffer().empty());

    ASSERT_TRUE(t.holdPicture(blackAnd(0xFFFFFF), { 0, 0, 4, 3 }, Scaling::Nearest));
    ASSERT_TRUE(t.stretchDraw(redPixel, { 0, 0, 10, 3 })); // covers it: dropped
    EXPECT_EQ(pixelAt(t, 3, 1), 0xFF0000u);
    const XrgbImage spare = t.takeSpareBuffer();
    EXPECT_EQ(spare.width(), 2);
    EXPECT_TRUE(t.takeSpareBuffer().empty());

    ASSERT_TRUE(t.holdPicture(blackAnd(0xFFFFFF), { 0, 0, 4, 3 }, Scaling::Nearest));
    ASSERT_TRUE(t.resampleDraw(redPixel, { 3, 0, 2, 1 })); // partly over it: settled first
    t.paint([](const PixelView&, const HeldPicture* held) { EXPECT_EQ(held, nullptr); });
    EXPECT_EQ(pixelAt(t, 0, 0), 0u);
    EXPECT_EQ(pixelAt(t, 3, 0), 0xFF0000u);
    EXPECT_EQ(pixelAt(t, 3, 1), 0xFFFFFFu);

    ASSERT_TRUE(t.holdPicture(blackAnd(0x0000FF), { 6, 0, 4, 3 }, Scaling::Nearest));
    ASSERT_TRUE(t.resize(9, 3));
    EXPECT_EQ(pixelAt(t, 8, 2), 0x0000FFu);
    EXPECT_EQ(pixelAt(t, 3, 1), 0xFFFFFFu);
    ASSERT_TRUE(t.holdPicture(blackAnd(0x0000FF), { 0, 0, 9, 3 }, Scaling::Smooth));
    t.fill();
    EXPECT_EQ(pixelAt(t, 0, 0), 0x00FF00u);
    EXPECT_EQ(pixelAt(t, 8, 2), 0x00FF00u);

    // Only rectangles inside the picture are taken, and nothing changes otherwise.
    for (const PixelRect& r : { PixelRect { -1, 0, 4, 3 }, PixelRect { 6, 0, 4, 3 }, PixelRect { 0, 0, 0, 3 },
             PixelRect { 0, 1, 9, 3 } }) {
        EXPECT_FALSE(t.holdPicture(blackAnd(0), r, Scaling::Smooth)) << r.x << "," << r.width;
        EXPECT_FALSE(t.resampleDraw(redPixel, r)) << r.x << "," << r.width;
    }
    EXPECT_FALSE(t.holdPicture(XrgbImage {}, { 0, 0, 2, 2 }, Scaling::Smooth));
    EXPECT_EQ(pixelAt(t, 0, 0), 0x00FF00u);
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
