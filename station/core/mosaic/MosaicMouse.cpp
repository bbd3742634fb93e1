/*
 * Handles the main window's mouse on the mosaic and keeps this module's state: the open slide-in
 * bar, its window and the title timer. A left or middle release selects a camera and shows its
 * name strip for five seconds. A middle release may also open the camera-control window, and a
 * right release acknowledges alerts. Double-clicks drive the zoom cycle through gZoomStep and
 * gZoomSavedStyle, plus style 4's large-cell swaps. Form_MouseMove slides a bar in at the left,
 * right or top edge and slides the open one out on the next move.
 */
#include "station/core/mosaic/MosaicMouse.h"

#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationServices.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/mosaic/SlideForm.h"
#include "station/core/snapshot/ServerTables.h"

#include <memory>

namespace qz::inline station {

namespace {

constexpr uint32_t kTitleMs = 5000;

// Built by resetMosaicMouse, which TmTitle() calls on first use; each reset replaces it.
std::unique_ptr<Timer> gTmTitle;
ToolBar gOpenBar = ToolBar::None;
SlidingWindow* gOpenWindow = nullptr; // the open bar's window, while it is loaded

bool validTile(int tile)
{
    return tile >= 0 && tile < kMosaicTiles;
}

const MosaicTile& tileState(int tile)
{
    return gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)];
}

void focusTileIfShown(int tile)
{
    if (!validTile(tile)) return;
    const MosaicTile& t = tileState(tile);
    // Focus goes only to a tile that is both enabled and visible, and only when a view is
    // attached.
    if (t.enabled && t.visible && mosaicPorts().view) mosaicPorts().view->focusTile(tile);
}

void layOut()
{
    qzLayoutMosaic(gStationConfig.mosaicStyle, gStationConfig.selectedCamera);
}

void zoomToSingle(uint8_t style)
{
    // A cycle from style 5: double-click gives style 7 at step 1, again gives style 1 at step 2,
    // and again restores style 5 at step 0.
    gMosaic.gZoomSavedStyle = style;
    gStationConfig.mosaicStyle = 7;
    layOut();
    gMosaic.gZoomStep = 1;
}

// The middle button opens the camera-control window only for a camera the server has, the user
// may see, and that moves.
bool cameraMovable(int camera)
{
    // Cameras count from 1, while the server tables are indexed from 0.
    const auto i = static_cast<std::size_t>(camera - 1);
    return gServer.gServerState.cameraEnabled[i] == 1 && gUserAccount.mayView(camera)
        && gServer.gServerConfig.camera.cameraMovable[i] == 1;
}

bool rightBarOffered()
{
    // The right bar needs a network connection or the modem link, and the first I/O module in use.
    // Then any module that is enabled, present and not of kind 8 offers it.
    if (!(gLink.gNetConnection > 0 || gLink.gModemConnected == -1)) return false;
    if (gServer.gIoModuleConfig[0].head.inUse != 1) return false;
    for (std::size_t m = 0; m < gServer.gIoModuleConfig.size(); ++m) {
        if (gServer.gIoModuleConfig[m].head.enabled == -1 && gServer.gIoModuleState[m].present == -1
            && gServer.gIoModuleState[m].kind != 8)
            return true;
    }
    return false;
}

void openBar(ToolBarWindows& bars, ToolBar bar, uint8_t side)
{
    SlidingWindow* window = bars.load(bar);
    if (!window) return;
    gOpenBar = bar;
    gOpenWindow = window;
    qzSlideForm(*window, bars, side, SlideIn);
}

void closeBar(ToolBarWindows& bars)
{
    const ToolBar bar = gOpenBar;
    const uint8_t side = bar == ToolBar::Left ? SlideLeft : bar == ToolBar::Right ? SlideRight : SlideTop;
    if (bar == ToolBar::Right) bars.stopRightBarUpdates();
    if (gOpenWindow) qzSlideForm(*gOpenWindow, bars, side, SlideOut);
    bars.unload(bar);
    gOpenBar = ToolBar::None;
    gOpenWindow = nullptr;
    // Focus returns to the selected camera's tile. A selectedCamera of 0 gives tile -1, which
    // focusTileIfShown rejects.
    focusTileIfShown(gStationConfig.selectedCamera - 1);
}

} // namespace

Timer& TmTitle()
{
    if (!gTmTitle) resetMosaicMouse();
    return *gTmTitle;
}

void TmTitle_Timer()
{
    hideMosaicTitle();
}

void hideMosaicTitle()
{
    TmTitle().stop();
    if (MosaicView* view = mosaicPorts().view) view->hideTitle();
}

ToolBar openToolBar()
{
    return gOpenBar;
}

void resetMosaicMouse()
{
    gOpenBar = ToolBar::None;
    gOpenWindow = nullptr;
    gTmTitle = createStationTimer();
    gTmTitle->onTimeout = [] { TmTitle_Timer(); };
}

void PctImagem_DblClick(int tile)
{
    // Reads and clears the button stored by the last PctImagem_MouseUp, so one left release feeds
    // at most one double-click.
    const bool leftRelease = gMosaic.gTileMouseButton == MouseLeft;
    gMosaic.gTileMouseButton = 0;
    if (!leftRelease || !validTile(tile)) return;

    const int camera = tile + 1;
    gStationConfig.selectedCamera = static_cast<uint8_t>(camera);
    if (gMosaic.gZoomStep == 2) {
        gStationConfig.mosaicStyle = gMosaic.gZoomSavedStyle;
        layOut();
        gMosaic.gZoomStep = 0;
    } else {
        const uint8_t style = gStationConfig.mosaicStyle;
        if (style == 4) {
            const int page = pageOf(4, camera);
            const int large = largeCellCamera(gStationConfig.largeCell, page);
            // Page 0 with large camera 8: double-clicking camera 3 swaps 3 into the large cell and
            // stores 3 in largeCell[0]. Double-clicking camera 8 itself zooms instead.
            if (camera != large) {
                qzSwapLargeCell(static_cast<uint8_t>(large), static_cast<uint8_t>(camera));
                gStationConfig.largeCell[static_cast<std::size_t>(page)] = static_cast<uint8_t>(camera);
            } else {
                zoomToSingle(style);
            }
        } else if (style == 7) {
            gStationConfig.mosaicStyle = 1;
            layOut();
            gMosaic.gZoomStep = 2;
        } else if (style >= 2 && style <= 6) {
            zoomToSingle(style);
        }
    }
    focusTileIfShown(tile);
}

void PctImagem_MouseUp(int tile, int16_t button)
{
    // Stored even for an invalid tile or another button, so a following double-click sees exactly
    // this release.
    gMosaic.gTileMouseButton = button;
    if (!validTile(tile)) return;
    const int camera = tile + 1;
    if (button == MouseRight) {
        // A right release neither selects the camera nor shows a title.
        stationAlerts().acknowledgeFromTile(tile);
        return;
    }
    if (button != MouseLeft && button != MouseMiddle) return;
    // This array is indexed by the 1-based camera number, not by the tile.
    if (gMosaic.gCameraImageReady[static_cast<std::size_t>(camera)] != -1) return;
    if (button == MouseMiddle && !cameraMovable(camera)) return;

    TmTitle().stop();
    if (!stationAlerts().errorBannerBlinking()) {
        if (MosaicView* view = mosaicPorts().view)
            view->showTitle(cameraNameUtf8(camera), tileState(tile).rect);
        TmTitle().start(kTitleMs);
    }

    gStationConfig.selectedCamera = static_cast<uint8_t>(camera);
    gMosaic.gCurrentCamera = static_cast<uint8_t>(camera);
    focusTileIfShown(tile);

    if (button == MouseMiddle) {
        const int16_t result = qzCheckUserAccount(AccountRightMode, AccountMessageModeless, RightPtz, {}, {});
        if (result == AccountAllowed && cameraMovable(camera) && mosaicPorts().showPtzWindow)
            mosaicPorts().showPtzWindow(camera);
    }
}

void PctImagem_MouseMove(int)
{
    Form_MouseMove(0, 0, 1, 1);
}

void Form_MouseMove(int16_t, int16_t, int x, int y)
{
    ToolBarWindows* bars = mosaicPorts().toolBars;
    if (!bars) return;
    // Any move reported while a bar is open closes it, and nothing opens in the same call.
    if (gOpenBar != ToolBar::None) {
        closeBar(*bars);
        return;
    }
    if (!bars->mainWindowActive()) return;
    // Edges are tested left, right, then top, so the top-left corner opens the left bar.
    if (x == 0) {
        openBar(*bars, ToolBar::Left, SlideLeft);
    } else if (x == gMaster.gScreenWidth - kTwipsPerPixel) {
        if (rightBarOffered()) openBar(*bars, ToolBar::Right, SlideRight);
    } else if (y == 0) {
        openBar(*bars, ToolBar::Top, SlideTop);
    }
}

} // namespace qz::station
