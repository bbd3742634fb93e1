/*
 * Builds the picture-box rectangles for the mosaic that fits a camera count, laid out row by row
 * in equal cells separated by a fixed gap.
 */
#include "viewer/PictureLayout.h"

namespace qz::viewer {

std::optional<std::vector<TwipRect>> mosaicLayout(int cameras)
{
    // boxes used, columns, rows
    int boxes = 0, columns = 0, rows = 0;
    if (cameras == 1) {
        boxes = 1, columns = 1, rows = 1;
    } else if (cameras >= 2 && cameras <= 4) {
        boxes = 4, columns = 2, rows = 2;
    } else if (cameras >= 5 && cameras <= 8) {
        // Eight boxes in a 3x3 grid leave the last cell empty; 32 boxes in a 6x6 grid leave four
        // cells empty.
        boxes = 8, columns = 3, rows = 3;
    } else if (cameras >= 9 && cameras <= 16) {
        boxes = 16, columns = 4, rows = 4;
    } else if (cameras >= 17 && cameras <= 32) {
        boxes = 32, columns = 6, rows = 6;
    } else {
        return std::nullopt;
    }
    constexpr int32_t gap = 60;
    // For example, four columns give (12180 - 180) / 4 = 3000 twips wide; the integer division
    // drops any remainder.
    const int32_t width = (kMosaicWidth - gap * (columns - 1)) / columns;
    const int32_t height = (kMosaicHeight - gap * (rows - 1)) / rows;
    std::vector<TwipRect> rects;
    rects.reserve(boxes);
    for (int i = 0; i < boxes; ++i) {
        const int row = i / columns, column = i % columns;
        rects.push_back(
            { kMosaicTop + row * (height + gap), kMosaicLeft + column * (width + gap), height, width });
    }
    return rects;
}

} // namespace qz::viewer
