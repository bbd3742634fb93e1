// Windows colour values as the forms give them (&H00BBGGRR, or a system colour &H800000nn) in Qt.
#pragma once

#include <QColor>

#include <cstdint>

namespace qz {

// A plain colour 0x00BBGGRR, or a system colour 0x80000000 + index (button face &H8000000F ...)
// translated into the current palette's colour.
QColor winColor(uint32_t colour);

constexpr uint32_t kButtonFaceColour = 0x8000000F;

} // namespace qz
