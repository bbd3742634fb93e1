// The zoom rectangle on the preview of the whole picture (176 x 132 pixels): sized in percent of
// the preview and held inside it, or centred on the pointer while it is dragged.
#pragma once

#include "viewer/ViewSettings.h"

namespace qz::viewer {

// The rectangle as the preview's shape holds it: a drag may leave half pixels.
struct ZoomShape {
    double top = 0;
    double left = 0;
    double height = 0;
    double width = 0;
    static ZoomShape of(const ZoomRect& r) { return { double(r.top), double(r.left), double(r.height), double(r.width) }; }
};

// The preview's width x percent / 100 by its height x percent / 100, rounded; the top-left corner
// kept unless the rectangle would pass the right or bottom edge, where it is pushed back inside.
// The result is in whole pixels.
ZoomRect zoomRectSized(const ZoomShape& shape, int percent);

// Centred on the pointer (x, y) and held inside the preview; the size is kept.
ZoomShape zoomShapeCentred(const ZoomShape& shape, double x, double y);

// The point lies inside the rectangle: left <= x < left + width, top <= y < top + height.
bool zoomShapeHolds(const ZoomShape& shape, double x, double y);

} // namespace qz::viewer
