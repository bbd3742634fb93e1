// The key events of the mosaic's tiles PctImagem(0..31) handed to the keyboard camera control.
// Auto-repeated presses and releases are not passed on: a key held down is one press and one
// release, however the window system repeats it (a release reaches the control a moment late).
#pragma once

class QWidget;

namespace qz::inline station {

// Installs the filter on a tile 0..31 (the filter is a child of the tile).
void installTileKeys(QWidget* tile, int index);

} // namespace qz::station
