/*
 * Connects the mosaic to the rest of the station by filling the global hook tables with lambdas
 * over this module's functions. The station hooks clear and lay out the mosaic. The link hooks
 * forward drawing, command records, tile resets, status panels, the recording flag, bar closing,
 * panel hiding and caption changes. The post-connect hooks set the default style and quality,
 * start streams and recording, and raise banners. uninstallMosaic sets each of the same hooks back
 * to nullptr.
 */
#include "station/core/mosaic/MosaicInstall.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/MosaicState.h"
#include "station/core/StationHooks.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/commands/CommandRecordHandler.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/commands/ServerStatusPanels.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "station/core/postconnect/PostConnect.h"

namespace qz {

void installMosaic()
{
    StationHooks& station = gStationHooks;
    station.clearMosaic = [] { qzClearMosaic(); };
    station.layoutMosaic = [](uint8_t style, uint8_t camera) { qzLayoutMosaic(style, camera); };

    LinkHooks& link = gLinkHooks;
    // The link engine's drawing step goes to drawReceivedImage, the reception-side entry that
    // draws and, while recording is on, records the new picture.
    link.drawCameraImage = [](uint8_t camera) { return drawReceivedImage(camera); };
    link.handleCommandRecord = [] { qzHandleCommandRecord(); };
    // A reset clears the tile's picture and disables it. If no mosaic control is attached, the
    // reset does nothing.
    link.resetTile = [](int tile) {
        if (MosaicControl* mosaic = remotePorts().mosaic) {
            mosaic->clearTile(tile);
            mosaic->setTileEnabled(tile, false);
        }
    };
    link.updateServerStatusPanels = [] { qzUpdateServerStatusPanels(); };
    link.localRecording = [] { return localRecording().recordingFlag(); };
    // At (1, 1) the pointer is on neither the left nor the top edge, so this call can only close
    // an open bar.
    link.closeSlideBars = [] { Form_MouseMove(0, 0, 1, 1); };
    link.hideOutputsPanel = [] {
        // Hidden only when gToolBarVerticalLoaded is -1 and a left bar is attached.
        if (gToolBarVerticalLoaded == -1 && remotePorts().leftBar)
            remotePorts().leftBar->setPanelVisible("Output_Serv", false);
    };
    link.setMainCaption = [](const std::string& caption) {
        if (MosaicView* view = mosaicPorts().view) view->setCaption(caption);
    };

    PostConnectHooks& post = gPostConnectHooks;
    post.setDefaultStyle = [](uint8_t style) { gDefaultStyle = style; };
    post.setImageQuality = [](uint8_t quality) { gImageQuality = quality; };
    post.startCameraStream = [](int camera) { qzSetCameraStream(static_cast<int16_t>(camera), -1, 0, 0); };
    post.startLocalRecording = [] { localRecording().setRecordingFlag(1); };
    post.raiseAlarmBanner
        = [](int16_t device, int16_t input) { stationAlerts().qzAlertAlarm(AlertRaise, device, input); };
    post.raisePanicBanner
        = [](int16_t device, int16_t input) { stationAlerts().qzAlertPanic(AlertRaise, device, input); };
    // The message is trimmed first, then converted from CP-1252 to UTF-8 before it is raised as an
    // error alert.
    post.raiseMessageBanner = [](const std::string& message1252) {
        stationAlerts().qzAlertError(cp1252ToUtf8(trimField(message1252)), 0);
    };
}

// Afterwards the tables hold no lambdas into this module.
void uninstallMosaic()
{
    gStationHooks.clearMosaic = nullptr;
    gStationHooks.layoutMosaic = nullptr;
    LinkHooks& link = gLinkHooks;
    link.drawCameraImage = nullptr;
    link.handleCommandRecord = nullptr;
    link.resetTile = nullptr;
    link.updateServerStatusPanels = nullptr;
    link.localRecording = nullptr;
    link.closeSlideBars = nullptr;
    link.hideOutputsPanel = nullptr;
    link.setMainCaption = nullptr;
    PostConnectHooks& post = gPostConnectHooks;
    post.setDefaultStyle = nullptr;
    post.setImageQuality = nullptr;
    post.startCameraStream = nullptr;
    post.startLocalRecording = nullptr;
    post.raiseAlarmBanner = nullptr;
    post.raisePanicBanner = nullptr;
    post.raiseMessageBanner = nullptr;
}

} // namespace qz
