/*
 * Sizes, centres and hit-tests the zoom rectangle in preview pixels, working in doubles and
 * rounding to whole pixels only for the stored ZoomRect.
 */
#include "viewer/ZoomModel.h"

#include <cmath>

namespace qz::viewer {

namespace {

int16_t whole(double v)
{
    return static_cast<int16_t>(std::nearbyint(v));
}

// Centred on the pointer along one side of the preview, never past its start or its end.
double centredStart(double pointer, double extent, double previewExtent)
{
    // While the far half fits, the start is the pointer minus half the extent, never below 0;
    // otherwise the rectangle sits against the end. With width 53 and the pointer at 170, 170 +
    // 26.5 is not below 176, so the start is 176 - 53 = 123.
    if (pointer + extent / 2 < previewExtent) {
        const double start = pointer - extent / 2;
        return start > 0 ? start : 0;
    }
    return previewExtent - extent;
}

} // namespace

ZoomRect zoomRectSized(const ZoomShape& shape, int percent)
{
    ZoomShape s = shape;
    // At 30 percent, 176 x 0.3 = 52.8 and 132 x 0.3 = 39.6 round to 53 by 40.
    s.width = std::nearbyint(kZoomPreviewWidth * percent / 100.0);
    s.height = std::nearbyint(kZoomPreviewHeight * percent / 100.0);
    if (s.left + s.width > kZoomPreviewWidth) s.left = kZoomPreviewWidth - s.width;
    if (s.top + s.height > kZoomPreviewHeight) s.top = kZoomPreviewHeight - s.height;
    return { whole(s.top), whole(s.left), whole(s.height), whole(s.width) };
}

ZoomShape zoomShapeCentred(const ZoomShape& shape, double x, double y)
{
    ZoomShape s = shape;
    s.left = centredStart(x, s.width, kZoomPreviewWidth);
    s.top = centredStart(y, s.height, kZoomPreviewHeight);
    return s;
}

bool zoomShapeHolds(const ZoomShape& shape, double x, double y)
{
    return shape.left <= x && x < shape.left + shape.width && shape.top <= y && y < shape.top + shape.height;
}

} // namespace qz::viewer
