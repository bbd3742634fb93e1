// The mosaic of the main window FrmMaster: laying the tiles out for a style and page, drawing a
// received camera image into its tile (recorded first while local recording is on), style 4's
// large cell and clearing.
#pragma once

#include "station/core/MosaicState.h"
#include "station/core/mosaic/MosaicGeometry.h"
#include "station/core/mosaic/MosaicPorts.h"

#include <array>
#include <cstdint>

namespace qz::inline station {

// Attaches the main window's tiles (nullptr detaches) and lets the command records reach the
// mosaic.
void attachMosaicView(MosaicView* view);

// Hides every tile and its indicators, places the style's tiles, stops the streams of wanted
// cameras whose tiles leave the screen and starts those whose tiles come on it (the operator's
// choice kept), shows the page's tiles with their last images, and in style 4 brings the page's
// chosen camera into the large cell. A style outside 1..7 or a camera outside 1..32 only hides.
void qzLayoutMosaic(uint8_t style, uint8_t selectedCamera);

// Draws the camera's last received image into its tile (or the picture-adjustment preview):
// 0 when drawn or nothing to draw, else the image library's code. A picture is recorded once,
// when first drawn; redrawing it after a new layout does not record it again. On the network link
// every call paces the next image (gNextDrawTime).
int16_t qzDrawCameraImage(uint8_t camera);

// The drawing step of the image reception: a new picture of the camera is in its frame buffer
// (gCameraImageReady set); draws and, while recording, records it.
int16_t drawReceivedImage(uint8_t camera);

// Style 4: the incoming camera takes the large cell and the large one its place; the choice is
// kept in StationConfig.largeCell of the incoming camera's page.
void qzSwapLargeCell(uint8_t large, uint8_t incoming);

// Every tile cleared, every camera's alerts and names blanked, the modem link marked down, the
// server's name emptied and the caption back to the station's title.
void qzClearMosaic();

// The camera's pending input alarm raised (after returning to the default style).
void qzShowCameraInputAlarm(int16_t camera);

// StationConfig.mosaicStyle = gDefaultStyle and a new layout, when the style differs.
void returnToDefaultStyle();

} // namespace qz::station
