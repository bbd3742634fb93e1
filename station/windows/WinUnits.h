// The two conversions every window of the station makes from its designed values: twips to
// pixels (15 twips a pixel, nearest pixel) and Windows colour values (&H00BBGGRR, or a system
// colour &H800000nn) to Qt colours.
#pragma once

#include <QColor>

#include <cstdint>

namespace qz::inline station {

constexpr int kScreenTwipsPerPixel = 15;

int twipsToPixels(int twips);

// A plain colour 0x00BBGGRR, or a system colour 0x80000000 + index (button face &H8000000F ...)
// translated into the current palette's colour.
QColor winColor(uint32_t colour);

constexpr uint32_t kButtonFaceColour = 0x8000000F;

} // namespace qz::station
