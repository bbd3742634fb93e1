// The five mosaics of the viewer's picture boxes, chosen by the number of searched cameras.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::viewer {

// Position and size of a picture box in twips.
struct TwipRect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t height = 0;
    int32_t width = 0;
    bool operator==(const TwipRect&) const = default;
};

constexpr int kPictureBoxes = 32;
constexpr int32_t kMosaicLeft = 3050;
constexpr int32_t kMosaicTop = 580;
constexpr int32_t kMosaicWidth = 12180;
constexpr int32_t kMosaicHeight = 9600;
constexpr int32_t kTwipsPerPixel = 15;

// The boxes a mosaic for `cameras` cameras uses, box i at index i; nothing for a count outside
// 1..32.
std::optional<std::vector<TwipRect>> mosaicLayout(int cameras);

// The single enlarged picture covers the whole mosaic area.
constexpr TwipRect kSinglePictureRect { kMosaicTop, kMosaicLeft, kMosaicHeight, kMosaicWidth };

// Inner drawing size of a box in whole pixels.
inline int32_t twipsToPixels(int32_t twips)
{
    return twips / kTwipsPerPixel;
}

} // namespace qz::viewer
