/*
 * Computes and plays the tool bars' slide animation. slideOf picks the start, end and step in
 * twips for a side and direction, and slidePositions expands these into a list of positions.
 * qzSlideForm reads the bar's geometry and walks that list, moving the bar's top or left. It
 * repaints the bar while sliding in and the main window while sliding out.
 */
#include "station/core/mosaic/SlideForm.h"

#include "station/core/CommandLine.h"
#include "station/core/MasterState.h"

namespace qz::inline station {

namespace {

struct Slide {
    int start;
    int end;
    int step;
};

// Steps in twips at 15 twips a pixel: 38, -12.5, -10, 9, 2.5 and -2.5 pixels, halves to even.
constexpr int kLeftInStep = 570;
constexpr int kLeftOutStep = -188;
constexpr int kRightInStep = -150;
constexpr int kRightOutStep = 135;
constexpr int kTopInStep = 38;
constexpr int kTopOutStep = -38;

Slide slideOf(uint8_t side, uint8_t direction, const SlideGeometry& g)
{
    const bool in = direction == SlideIn;
    // On the second screen the bars open flush with its edges: every left is W further right.
    const int x0 = g.monitor == 2 ? g.screenWidth : 0;
    const int w = g.screenWidth;
    switch (side) {
    case SlideLeft:
        // Sliding in starts from the bar's current left and stops at the screen edge x0. Sliding
        // out moves it one full width past x0.
        return in ? Slide { g.startLeft, x0, kLeftInStep } : Slide { x0, x0 - g.width, kLeftOutStep };
    case SlideRight:
        return in ? Slide { g.startLeft, x0 + w - g.width, kRightInStep }
                  : Slide { g.startLeft, x0 + w + g.width, kRightOutStep };
    case SlideTop:
        return in ? Slide { g.startTop, 0, kTopInStep } : Slide { 0, -g.height, kTopOutStep };
    default:
        return { 0, 0, 0 };
    }
}

} // namespace

std::vector<int> slidePositions(uint8_t side, uint8_t direction, const SlideGeometry& geometry)
{
    std::vector<int> positions;
    // An unknown side or direction gives an empty list, so qzSlideForm moves nothing.
    if (side < SlideLeft || side > SlideTop || (direction != SlideIn && direction != SlideOut))
        return positions;
    const Slide s = slideOf(side, direction, geometry);
    // Left out with x0 = 0 and width 3000 yields 0, -188, ..., -2820; the next value, -3008, fails
    // pos >= -3000.
    for (int pos = s.start; s.step < 0 ? pos >= s.end : pos <= s.end; pos += s.step)
        positions.push_back(pos);
    // The end is always appended, so the bar lands exactly on it. If the start already lies beyond
    // the end, the bar jumps straight there.
    positions.push_back(s.end);
    return positions;
}

void qzSlideForm(SlidingWindow& bar, ToolBarWindows& main, uint8_t side, uint8_t direction)
{
    // Any monitor number other than 2 counts as 1, where x0 is 0.
    const SlideGeometry geometry { bar.left(), bar.top(), bar.width(), bar.height(), gMaster.gScreenWidth,
        gCommandLine.gMonitorNumber == 2 ? 2 : 1 };
    for (int pos : slidePositions(side, direction, geometry)) {
        if (side == SlideTop)
            bar.setTop(pos);
        else
            bar.setLeft(pos);
        if (direction == SlideIn)
            bar.repaint();
        else
            main.repaintMain();
    }
}

} // namespace qz::station
