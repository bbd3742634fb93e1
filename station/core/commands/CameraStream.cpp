/*
 * Sends image start, stop and quality messages over the current link through the installed
 * LinkSender. It updates the gLink per-camera state only after the transport accepts the message.
 * The modem keeps one on flag per camera. The network keeps `sent`, what the server was told,
 * apart from `requested`, what the operator chose. Tiles are enabled or cleared through
 * remotePorts().mosaic when a mosaic is installed.
 */
#include "station/core/commands/CameraStream.h"

#include "station/core/LinkState.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/LinkLog.h"
#include "station/core/messages/SendCommand.h"
#include "station/core/messages/StationMessages.h"

#include <optional>
#include <string>

namespace qz::inline station {

namespace {

// 0 when no link engine is installed or the message could not be made.
int16_t sendToServer(StationLink link, const std::optional<LinkMessage>& message)
{
    LinkSender* sender = linkSender();
    if (!sender || !message) return 0;
    // The network link passes the server socket; the modem passes 0.
    return sender->send(link, *message, link == StationLink::Network ? serverSocket() : 0);
}

// The link's status line; its last event code starts again, so the next event adds a line.
void reportRefused(StationLink link, bool on)
{
    // Code 0004 reports a refused start and 0007 a refused stop.
    logLinkLine(link, linkFailLine(link, on ? "0004" : "0007"), 0, -1);
    (link == StationLink::Modem ? gLink.gLastModemEvent : gLink.gLastNetEvent) = 0;
}

void enableTile(int camera)
{
    // Camera 1..32 maps to tile 0..31.
    if (MosaicControl* mosaic = remotePorts().mosaic) mosaic->setTileEnabled(camera - 1, true);
}

void clearAndDisableTile(int camera)
{
    if (MosaicControl* mosaic = remotePorts().mosaic) {
        mosaic->clearTile(camera - 1);
        mosaic->setTileEnabled(camera - 1, false);
    }
}

} // namespace

void qzSetCameraStream(int16_t camera, int16_t on, int16_t clearTile, int16_t keepRequest)
{
    if (!isCameraNumber(camera)) return;
    const auto n = static_cast<std::size_t>(camera);

    // gLinkKind 1 is the modem; any other value is handled as the network here.
    if (gLink.gLinkKind == 1) {
        const StationLink link = StationLink::Modem;
        if (on != 0) {
            // A refused send returns before any state or tile changes.
            if (sendToServer(link, imageRequestMessage(camera, gRemote.gImageQuality)) == 0)
                return reportRefused(link, true);
            gLink.gCameraOnModem[n] = -1;
            enableTile(camera);
        } else {
            if (sendToServer(link, imageStopMessage(camera)) == 0) return reportRefused(link, false);
            gLink.gCameraOnModem[n] = 0;
            if (clearTile != 0) clearAndDisableTile(camera);
        }
        return;
    }

    const StationLink link = StationLink::Network;
    NetCameraState& state = gLink.gCameraOnNet[n];
    if (on != 0) {
        // With a request already out (sent 1), nothing is sent again, but the tile is still
        // enabled.
        if (state.sent == 0 && sendToServer(link, imageRequestMessage(camera, gRemote.gImageQuality)) == 0)
            return reportRefused(link, true);
        if (keepRequest == 0) state.requested = -1;
        state.sent = 1;
        enableTile(camera);
    } else {
        // A stop is sent only when a request is out; otherwise the state is simply reset.
        if (state.sent == 1 && sendToServer(link, imageStopMessage(camera)) == 0)
            return reportRefused(link, false);
        state.sent = 0;
        if (clearTile != 0) clearAndDisableTile(camera);
        if (keepRequest == 0) state.requested = 0;
    }
}

void qzResendImageQuality(uint8_t quality)
{
    for (int camera = 1; camera <= kCameras; ++camera) {
        const auto n = static_cast<std::size_t>(camera);
        if (gLink.gLinkKind == 1) {
            // A modem that is not connected ends the whole pass, not just this camera.
            if (gLink.gModemConnected != -1) break;
            if (gLink.gCameraOnModem[n] != -1) continue;
            if (sendToServer(StationLink::Modem, imageRequestMessage(camera, quality)) == 0)
                reportRefused(StationLink::Modem, true);
        } else if (gLink.gLinkKind == 2) {
            if (gLink.gNetConnection <= 0) break;
            // Tests `requested`, not `sent`, so a requested camera gets the new quality even while
            // it is paused with keepRequest. Link kinds other than 1 and 2 send nothing.
            if (gLink.gCameraOnNet[n].requested != -1) continue;
            if (sendToServer(StationLink::Network, imageQualityMessage(camera, quality)) == 0)
                reportRefused(StationLink::Network, true);
        }
    }
}

} // namespace qz::station
