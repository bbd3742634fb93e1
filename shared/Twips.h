// Twips, the unit the windows and picture boxes are designed in, and the pixels they become on a
// screen of 15 twips a pixel (96 dots an inch). The windows place their controls at the nearest
// pixel; the picture boxes count only whole pixels inside them.
#pragma once

namespace qz {

constexpr int kTwipsPerInch = 1440;
constexpr int kTwipsPerPixel = 15;

// Nearest pixel. A whole number of twips never lies half-way between two pixels (15 is odd), so
// no tie rule is needed.
constexpr int twipsToPixelsRounded(int twips)
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

// Whole pixels only, towards zero.
constexpr int twipsToPixelsTruncated(int twips)
{
    return twips / kTwipsPerPixel;
}

constexpr int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

} // namespace qz
