// Tile geometry of the seven styles and their pages, and the slide-in bars' positions: pure.
#include "station/core/mosaic/MosaicGeometry.h"
#include "station/core/mosaic/SlideForm.h"

#include <gtest/gtest.h>

#include <set>

namespace qz {
namespace {

// One style's expected page size and the twips rectangle of each place on a page, in page order.
struct StyleCase {
    int style;
    int pageSize;
    std::vector<TwipsRect> places; // place 0, 1, ... of a page
};

// Style 6 is absent because its 32 places follow a column and row rule that is checked separately
// below. Style 4's place 7 is its large cell of 11415 by 8340.
const StyleCase kStyles[] = {
    { 1, 1, { { 60, 60, 15240, 11145 } } },
    { 2, 4,
        { { 60, 60, 7590, 5550 }, { 7710, 60, 7590, 5550 }, { 60, 5670, 7590, 5550 },
            { 7710, 5670, 7590, 5550 } } },
    { 3, 8,
        { { 60, 60, 5040, 3675 }, { 5160, 60, 5040, 3675 }, { 10260, 60, 5040, 3675 },
            { 60, 3795, 5040, 3675 }, { 5160, 3795, 5040, 3675 }, { 10260, 3795, 5040, 3675 },
            { 60, 7530, 5040, 3675 }, { 5160, 7530, 5040, 3675 } } },
    { 4, 8,
        { { 60, 60, 3765, 2745 }, { 60, 2861, 3765, 2745 }, { 60, 5662, 3765, 2745 },
            { 60, 8463, 3765, 2745 }, { 3885, 8463, 3765, 2745 }, { 7710, 8463, 3765, 2745 },
            { 11535, 8463, 3765, 2745 }, { 3885, 60, 11415, 8340 } } },
    { 5, 16,
        { { 60, 60, 3765, 2745 }, { 3885, 60, 3765, 2745 }, { 7710, 60, 3765, 2745 },
            { 11535, 60, 3765, 2745 }, { 60, 2861, 3765, 2745 }, { 3885, 2861, 3765, 2745 },
            { 7710, 2861, 3765, 2745 }, { 11535, 2861, 3765, 2745 }, { 60, 5662, 3765, 2745 },
            { 3885, 5662, 3765, 2745 }, { 7710, 5662, 3765, 2745 }, { 11535, 5662, 3765, 2745 },
            { 60, 8463, 3765, 2745 }, { 3885, 8463, 3765, 2745 }, { 7710, 8463, 3765, 2745 },
            { 11535, 8463, 3765, 2745 } } },
    { 7, 1, { { 2880, 2032, 9600, 7200 } } },
};

TEST(MosaicGeometry, EveryPlaceOfEveryStyle)
{
    for (const StyleCase& c : kStyles) {
        EXPECT_EQ(pageSize(c.style), c.pageSize) << "style " << c.style;
        for (std::size_t p = 0; p < c.places.size(); ++p)
            EXPECT_EQ(placeRect(c.style, static_cast<int>(p)), c.places[p])
                << "style " << c.style << " place " << p;
        // A place equal to the page size is one past the last, so placeRect gives an empty value,
        // e.g. place 4 of style 2.
        EXPECT_FALSE(placeRect(c.style, c.pageSize));
    }
    // Thirty-two: six columns, six rows, tiles 30 and 31 alone in the sixth.
    const int left[6] = { 60, 2610, 5160, 7710, 10260, 12810 };
    const int top[6] = { 60, 1925, 3790, 5655, 7520, 9385 };
    // Place p sits in column p % 6 and row p / 6, e.g. place 31 is column 1, row 5, giving left
    // 2610 and top 9385.
    for (int p = 0; p < 32; ++p)
        EXPECT_EQ(placeRect(6, p), (TwipsRect { left[p % 6], top[p / 6], 2490, 1815 })) << p;
    EXPECT_EQ(placeRect(6, 31), (TwipsRect { 2610, 9385, 2490, 1815 }));

    // Styles 0, 8, 255 and -1 lie outside 1..7, so every query gives zero or nothing.
    for (int style : { 0, 8, 255, -1 }) {
        EXPECT_EQ(pageSize(style), 0);
        EXPECT_FALSE(placeRect(style, 0));
        EXPECT_FALSE(tileRect(style, 0));
        EXPECT_TRUE(pageTiles(style, 1).empty());
    }
}

// Every page of every style: the selected camera decides the page, pages cover the 32 tiles once,
// the pattern of places repeats page after page, and no two tiles of a page overlap.
TEST(MosaicGeometry, PagesOfEveryStyle)
{
    // For each style every camera from 1 to 32 is selected in turn, and the union of the pages
    // they pick must be all 32 tiles.
    for (int style = 1; style <= 7; ++style) {
        const int size = pageSize(style);
        std::set<int> covered;
        for (int camera = 1; camera <= 32; ++camera) {
            const std::vector<int> tiles = pageTiles(style, camera);
            ASSERT_EQ(static_cast<int>(tiles.size()), size);
            // The page index is (camera - 1) / size, and its first tile is that index times the
            // size; with style 2 and camera 6, (6 - 1) / 4 * 4 = 4.
            EXPECT_EQ(tiles.front(), (camera - 1) / size * size) << "style " << style << " camera " << camera;
            // The selected camera's own tile, camera - 1, is always on the page it picks.
            EXPECT_NE(std::find(tiles.begin(), tiles.end(), camera - 1), tiles.end());
            covered.insert(tiles.begin(), tiles.end());
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                const TwipsRect a = *tileRect(style, tiles[i]);
                // A tile's rectangle equals the place of its position on the page, so the same
                // pattern repeats on every page.
                EXPECT_EQ(a, *placeRect(style, static_cast<int>(i)));
                EXPECT_GE(a.left, 0);
                // 15360 by 11520 twips bounds the mosaic area.
                EXPECT_LE(a.left + a.width, 15360);
                EXPECT_LE(a.top + a.height, 11520);
                for (std::size_t j = i + 1; j < tiles.size(); ++j) {
                    const TwipsRect b = *tileRect(style, tiles[j]);
                    // Two rectangles are apart when one ends at or before the other starts on
                    // either axis, so tiles with touching edges count as apart.
                    const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left
                        || a.top + a.height <= b.top || b.top + b.height <= a.top;
                    EXPECT_TRUE(apart) << "style " << style << " tiles " << tiles[i] << ", " << tiles[j];
                }
            }
        }
        EXPECT_EQ(covered.size(), 32u) << "style " << style;
    }
    // Quad with camera 6 selected: tiles 4..7.
    EXPECT_EQ(pageTiles(2, 6), (std::vector<int> { 4, 5, 6, 7 }));
    // Cameras 0 and 33 are outside 1..32 and pick no page.
    EXPECT_TRUE(pageTiles(2, 0).empty());
    EXPECT_TRUE(pageTiles(2, 33).empty());
}

TEST(MosaicGeometry, LargeCellCameraComesFromItsOwnPage)
{
    // Style 4 pages hold eight cameras, so entry i may name only cameras 8*i+1 to 8*i+8. Any other
    // entry falls back to the page's eighth camera.
    const std::array<uint8_t, 4> cells { 3, 20, 0, 40 };
    EXPECT_EQ(largeCellCamera(cells, 0), 3);
    EXPECT_EQ(largeCellCamera(cells, 1), 16); // 20 belongs to page 2
    // Entry 0 names no camera, so page 2 falls back to camera 24. Entry 40 is past camera 32 and
    // likewise gives 32.
    EXPECT_EQ(largeCellCamera(cells, 2), 24);
    EXPECT_EQ(largeCellCamera(cells, 3), 32);
    // Index 4 is past the four pages and yields 0.
    EXPECT_EQ(largeCellCamera(cells, 4), 0);
}

struct SlideCase {
    uint8_t side, direction;
    int monitor;
    int first, last, count;
};

TEST(SlideForm, PositionsOfEachSlide)
{
    // A bar 1200 wide and 900 high, loaded just outside its edge.
    const int w = 1200, h = 900, W = 15360;
    // Each case gives the first position, where the bar is loaded, the last, where it rests, and
    // how many positions the slide takes.
    const SlideCase cases[] = {
        { SlideLeft, SlideIn, 1, -1200, 0, 4 }, // -1200, -630, -60, then 0
        { SlideLeft, SlideOut, 1, 0, -1200, 8 }, // 0 .. -1128 by 188, then -1200
        { SlideRight, SlideIn, 1, W, W - w, 10 }, // by 150
        { SlideRight, SlideOut, 1, W - w, W + w, 19 }, // by 135
        { SlideTop, SlideIn, 1, -900, 0, 25 }, // by 38
        { SlideTop, SlideOut, 1, 0, -900, 25 },
        { SlideLeft, SlideIn, 2, W - w, W, 4 }, // flush with the second screen's left edge
        { SlideLeft, SlideOut, 2, W, W - w, 8 },
        { SlideRight, SlideIn, 2, 2 * W, 2 * W - w, 10 },
        { SlideTop, SlideIn, 2, -900, 0, 25 },
    };
    for (const SlideCase& c : cases) {
        SlideGeometry g;
        g.startLeft = c.first;
        // startTop is set as well so the same case serves the top side, which moves on the
        // vertical axis.
        g.startTop = c.first;
        g.width = w;
        g.height = h;
        g.screenWidth = W;
        g.monitor = c.monitor;
        const std::vector<int> positions = slidePositions(c.side, c.direction, g);
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.front(), c.first)
            << int(c.side) << "/" << int(c.direction) << " on " << c.monitor;
        EXPECT_EQ(positions.back(), c.last);
        EXPECT_EQ(static_cast<int>(positions.size()), c.count) << int(c.side) << "/" << int(c.direction);
    }
    // The braced fields are startLeft, startTop, width, height, screenWidth and monitor. Each step
    // adds 570, and the next step from -60 would reach 510, so the slide stops at 0.
    const std::vector<int> leftIn = slidePositions(SlideLeft, SlideIn, { -1200, 0, w, h, W, 1 });
    EXPECT_EQ(leftIn, (std::vector<int> { -1200, -630, -60, 0 }));
    // Side 4 is none of the slide sides, so no positions come back.
    EXPECT_TRUE(slidePositions(4, SlideIn, { 0, 0, w, h, W, 1 }).empty());
}

} // namespace
} // namespace qz
