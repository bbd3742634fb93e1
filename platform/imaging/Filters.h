// Picture filters: grey scale, sharpen, despeckle. Each works on 24-bit RGB pixels and keeps the
// picture's size; border pixels see their nearest neighbours repeated.
#pragma once

#include "platform/imaging/Image.h"

namespace qz {

// Channels a filter works on: bit 1 red, 2 green, 4 blue.
constexpr int kAllChannels = 7;

// Grey = (77 R + 150 G + 29 B + 128) / 256, the ITU-R BT.601 luma in 8-bit weights, written to
// all three channels.
void toGreyScale(const RgbView& pixels);

// Unsharp masking: out = in + level / 100 x (in - mean of the 3 x 3 neighbourhood), clamped.
// `from` and `to` have the same size and must not overlap.
bool sharpenPixels(const PixelView& from, const RgbView& to, int level, int channels = kAllChannels);

// 3 x 3 median of each channel: a lone speck takes its neighbours' value, edges stay.
bool despecklePixels(const RgbView& pixels, int channels = kAllChannels);

} // namespace qz
