// qzSlideForm: a tool bar slid in or out at a screen edge, step by step.
#pragma once

#include "station/core/mosaic/MosaicPorts.h"

#include <cstdint>
#include <vector>

namespace qz::inline station {

enum SlideSide : uint8_t { SlideLeft = 1, SlideRight = 2, SlideTop = 3 };
enum SlideDirection : uint8_t { SlideIn = 1, SlideOut = 2 };

struct SlideGeometry {
    int startLeft = 0; // the bar's left and top when the slide starts
    int startTop = 0;
    int width = 0; // the bar's
    int height = 0;
    int screenWidth = 0; // W, twips
    int monitor = 1; // 2: the bars open on the second screen, W to the right of the first
};

// The positions (left for the sides, top for the top bar) the bar takes, in order: each step
// while the position has not passed the end, then the end itself.
std::vector<int> slidePositions(uint8_t side, uint8_t direction, const SlideGeometry& geometry);

// Moves the bar through the positions, repainting the bar after each step when sliding in and
// the main window when sliding out.
void qzSlideForm(SlidingWindow& bar, ToolBarWindows& main, uint8_t side, uint8_t direction);

} // namespace qz::station
