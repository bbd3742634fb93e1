/*
 * Maps the mosaic's styles to tile rectangles and pages using fixed twip tables, with no state of
 * its own. pageSize drives the rest: pageOf and pageTiles turn a selected camera into its page's
 * tiles, and tileRect reduces a tile to its place within the page before placeRect looks up the
 * rectangle. Out-of-range input gives 0, an empty vector or nullopt rather than failing.
 */
#include "station/core/mosaic/MosaicGeometry.h"

namespace qz::inline station {

namespace {

constexpr int kSmallWidth = 3765; // the sixteen-tile cell, also style 4's small cells
constexpr int kSmallHeight = 2745;
// Columns step 3825 twips, the cell width 3765 plus a 60-twip gap; rows step 2801, the height 2745
// plus 56.
constexpr int kSixteenLeft[4] = { 60, 3885, 7710, 11535 };
constexpr int kSixteenTop[4] = { 60, 2861, 5662, 8463 };

} // namespace

bool isMosaicStyle(int style)
{
    return style >= 1 && style <= 7;
}

int pageSize(int style)
{
    constexpr int kSizes[7] = { 1, 4, 8, 8, 16, 32, 1 };
    // Style 5 gives kSizes[4] = 16. Any other style gives 0, which makes placeRect reject every
    // place and pageTiles return nothing.
    return isMosaicStyle(style) ? kSizes[style - 1] : 0;
}

int pageOf(int style, int camera)
{
    const int size = pageSize(style);
    // Cameras count from 1, so camera 9 in style 2 (size 4) is on page (9 - 1) / 4 = 2. A bad
    // style or a camera below 1 falls back to page 0.
    return size > 0 && camera >= 1 ? (camera - 1) / size : 0;
}

std::optional<TwipsRect> placeRect(int style, int place)
{
    if (place < 0 || place >= pageSize(style)) return std::nullopt;
    switch (style) {
    case 1:
        return TwipsRect { 60, 60, 15240, 11145 };
    case 2:
        return TwipsRect { place % 2 == 0 ? 60 : 7710, place < 2 ? 60 : 5670, 7590, 5550 };
    case 3: {
        constexpr int kLeft[3] = { 60, 5160, 10260 };
        constexpr int kTop[3] = { 60, 3795, 7530 };
        // Eight places fill a 3 x 3 grid row by row, so the bottom-right slot stays empty.
        return TwipsRect { kLeft[place % 3], kTop[place / 3], 5040, 3675 };
    }
    case 4: {
        // The left column top to bottom, then the bottom row left to right, then the large cell.
        constexpr int kLeft[7] = { 60, 60, 60, 60, 3885, 7710, 11535 };
        constexpr int kTop[7] = { 60, 2861, 5662, 8463, 8463, 8463, 8463 };
        if (place == 7) return kLargeCell;
        return TwipsRect { kLeft[place], kTop[place], kSmallWidth, kSmallHeight };
    }
    case 5:
        return TwipsRect { kSixteenLeft[place % 4], kSixteenTop[place / 4], kSmallWidth, kSmallHeight };
    case 6: {
        constexpr int kLeft[6] = { 60, 2610, 5160, 7710, 10260, 12810 };
        constexpr int kTop[6] = { 60, 1925, 3790, 5655, 7520, 9385 };
        return TwipsRect { kLeft[place % 6], kTop[place / 6], 2490, 1815 };
    }
    case 7:
        return TwipsRect { 2880, 2032, 9600, 7200 };
    default:
        return std::nullopt;
    }
}

std::optional<TwipsRect> tileRect(int style, int tile)
{
    if (tile < 0 || tile >= kMosaicTiles || !isMosaicStyle(style)) return std::nullopt;
    // Style 3, tile 13: place 13 % 8 = 5, column 5 % 3 = 2, row 5 / 3 = 1, giving {10260, 3795,
    // 5040, 3675}.
    return placeRect(style, tile % pageSize(style));
}

std::vector<int> pageTiles(int style, int selectedCamera)
{
    std::vector<int> tiles;
    const int size = pageSize(style);
    if (size == 0 || selectedCamera < 1 || selectedCamera > kMosaicTiles) return tiles;
    // Style 2, camera 6: page 1, first tile 4, tiles 4..7.
    const int first = pageOf(style, selectedCamera) * size;
    for (int tile = first; tile < first + size; ++tile)
        tiles.push_back(tile);
    return tiles;
}

int largeCellCamera(const std::array<uint8_t, 4>& largeCell, int page)
{
    if (page < 0 || page > 3) return 0;
    const int first = page * kLargeCellPage + 1;
    const int configured = largeCell[static_cast<std::size_t>(page)];
    // Page 1 covers cameras 9..16, so a stored 12 is kept, while 0 or 20 yields 16.
    return configured >= first && configured < first + kLargeCellPage ? configured
                                                                      : first + kLargeCellPage - 1;
}

} // namespace qz::station
