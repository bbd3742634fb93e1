// The main window's mouse on the mosaic: selecting a camera with its title strip, the
// double-click zoom cycle (mosaic -> single 640x480 -> full screen -> mosaic) and style 4's large
// cell, acknowledging alerts, the camera-control window, and the slide-in tool bars at the
// screen's left, right and top edges.
#pragma once

#include "station/core/Timer.h"
#include "station/core/mosaic/MosaicPorts.h"

#include <cstdint>

namespace qz::inline station {

// Buttons as the mouse events number them.
enum MouseButton : int16_t { MouseLeft = 1, MouseRight = 2, MouseMiddle = 4 };

// tile 0..31.
void PctImagem_DblClick(int tile);
void PctImagem_MouseUp(int tile, int16_t button);
// Moving over a tile closes an open bar and never opens one.
void PctImagem_MouseMove(int tile);
// x and y in twips of the main window's client area. (1, 1) closes the open bar: the bars'
// buttons and the disconnection call it so.
void Form_MouseMove(int16_t button, int16_t shift, int x, int y);

// TmTitle: 5 s after a camera was selected its title strip goes.
Timer& TmTitle();
void TmTitle_Timer();
// Stops TmTitle and hides the strip (every layout does).
void hideMosaicTitle();

// The bar that is slid in, if any.
ToolBar openToolBar();
// Forgets the open bar and makes a new TmTitle from the station's timers (with a new view).
void resetMosaicMouse();

} // namespace qz::station
