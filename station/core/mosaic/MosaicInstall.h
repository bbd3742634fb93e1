// The mosaic and the server's command records joined to the rest of the station: the main
// window's life cycle (clear, lay out), the link engine's drawing step, command records, tile
// resets and slide-bar closing, and the post-connect sequence's default style, quality, streams,
// recording start and banners.
#pragma once

namespace qz {

void installMosaic();
// Takes back every hook installMosaic set.
void uninstallMosaic();

} // namespace qz
