// Text on a picture, with FreeType glyphs from a font that fontconfig finds by family name
// ("Arial" resolves to a metric-compatible face such as Liberation Sans).
#pragma once

#include "platform/imaging/Image.h"

#include <cstdint>
#include <string_view>

namespace qz {

// Inclusive pixel rectangle, as the drawing routines pass it.
struct TextRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Draws one line of Windows-1252 text, its cell's top-left corner at (rect.left, rect.top),
// anti-aliased in `colour` (0x00BBGGRR, as a Windows colour value), clipped to the rectangle
// and the picture; no wrapping. `cellHeight` is the height of the line's cell (ascent plus
// descent) in pixels, as a positive font height is on Windows. False when no font can be had
// or the height is not positive; pixels outside the text are never touched.
bool drawText(const RgbView& pixels, std::string_view text, const char* family, int cellHeight,
    const TextRect& rect, uint32_t colour);

} // namespace qz
