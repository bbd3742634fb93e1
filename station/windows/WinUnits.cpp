/*
 * Converts designed twips to pixels at 15 twips a pixel, rounding to the nearest pixel. It also
 * maps Windows colour values to Qt colours, resolving system colours from the current application
 * palette.
 */
#include "station/windows/WinUnits.h"

#include <QApplication>
#include <QPalette>

#include <cmath>

namespace qz::inline station {

int twipsToPixels(int twips)
{
    // 15 is odd, so the quotient is never exactly a half: 22 twips gives 1.47, so 1 pixel, and 23
    // gives 1.53, so 2.
    return static_cast<int>(std::nearbyint(static_cast<double>(twips) / kScreenTwipsPerPixel));
}

QColor winColor(uint32_t colour)
{
    // The high bit marks a system colour. Only the low byte picks the palette role, and any index
    // not listed falls to the button colour.
    if (colour & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (colour & 0xFF) {
        case 5:
            return palette.color(QPalette::Base); // window background
        case 8:
            return palette.color(QPalette::Text); // window text
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 18:
            return palette.color(QPalette::ButtonText);
        case 15: // button face
        default:
            return palette.color(QPalette::Button);
        }
    }
    // Plain values hold red in the low byte, so 0x0000FF is pure red and 0xFF0000 pure blue.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
        static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace qz::station
