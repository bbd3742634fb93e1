// Resizing, nearest-neighbour stretching and cropping of 24-bit pictures.
#pragma once

#include "platform/imaging/Image.h"

namespace qz {

// Resamples `from` into `to` (both sizes as the views say). Each axis on its own:
// - shrinking averages the source area that an output pixel covers (a box filter with
//   fractional weights at its edges), so detail is not dropped but blended;
// - enlarging interpolates linearly between the two nearest source pixels, pixel centres
//   aligned, edges held.
// An axis of equal size is copied. Weights are 8-bit fixed point and never negative, so no
// value overshoots. False for empty views or a failed allocation.
// With the linear filter, shrinking interpolates too (as a painter's smooth stretch does): each
// output pixel blends the two source pixels nearest its centre along each axis.
enum class ResizeFilter : uint8_t { Area, Linear };
bool resizePixels(const PixelView& from, const RgbView& to, ResizeFilter filter = ResizeFilter::Area);

// Convenience: allocates `to` at the new size and resizes into it.
bool resizeImage(
    const PixelView& from, RgbImage& to, int width, int height, ResizeFilter filter = ResizeFilter::Area);

// Copies the rectangle (x, y, width, height) of `from` into `to`, which must have that size.
// False when the rectangle does not lie inside `from`.
bool cropPixels(const PixelView& from, int x, int y, const RgbView& to);

} // namespace qz
