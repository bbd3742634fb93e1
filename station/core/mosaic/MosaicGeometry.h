// Where the mosaic's 32 tiles go in each of the seven styles, in twips of the 1024 x 768 screen
// (15 twips a pixel), relative to the main window's client area. Tile n shows camera n + 1.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::inline station {

constexpr int kMosaicTiles = 32;

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const TwipsRect&) const = default;
};

// Style 4's large cell, where the page's chosen camera is shown.
constexpr TwipsRect kLargeCell { 3885, 60, 11415, 8340 };
// Cameras per page of style 4 (the large cell's page).
constexpr int kLargeCellPage = 8;

bool isMosaicStyle(int style);

// Tiles per page: 1, 4, 8, 8, 16, 32, 1 for styles 1..7; 0 for any other style.
int pageSize(int style);

// The page (from 0) that shows a camera 1..32.
int pageOf(int style, int camera);

// The rectangle of a place within a page (0 .. page size - 1); nothing outside.
std::optional<TwipsRect> placeRect(int style, int place);

// The rectangle a tile takes in a style: its place is the tile modulo the page size, so the
// pattern repeats page after page. Styles 1 and 7 place every tile alike (only the selected one
// is ever shown).
std::optional<TwipsRect> tileRect(int style, int tile);

// The tiles of the page that the selected camera decides, in ascending order; none for a style
// or camera out of range.
std::vector<int> pageTiles(int style, int selectedCamera);

// The camera in the large cell of style 4's page k (0..3): the configured one when it belongs to
// the page, else the page's eighth camera 8k + 8.
int largeCellCamera(const std::array<uint8_t, 4>& largeCell, int page);

} // namespace qz::station
