/*
 * Sends the station's small requests to the server over the current link. It also remembers the
 * last picture-adjustment ask together with a ticket for the link it went out on.
 * takePictureAdjustAnswer accepts exactly one answer per ask, and only while that link is still
 * up.
 */
#include "station/core/commands/ServerRequests.h"

#include "station/core/LinkState.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/messages/SendCommand.h"
#include "station/core/messages/StationCommands.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/postconnect/LinkWatch.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

namespace {

constexpr int16_t kDateTimeItem = 2048;

// The camera of the last picture-adjustment ask not yet answered (0 none), and its link.
int gAdjustAskCamera = 0;
LinkTicket gAdjustAskLink;

} // namespace

void qzSendPanelRequest(int16_t item)
{
    // While a request is busy, every item except kDateTimeItem is dropped.
    if (item != kDateTimeItem && gRemote.gPanelRequestBusy != 0) return;
    if (LinkSender* sender = linkSender()) {
        const LinkMessage message = configRequestMessage(static_cast<uint16_t>(item));
        if (gLink.gLinkKind == 1) {
            (void)sender->send(StationLink::Modem, message, 0);
        } else {
            (void)sender->send(StationLink::Network, message, serverSocket());
        }
    }
    // Runs even when no sender exists and nothing was sent.
    if (remotePorts().panelRequestSent) remotePorts().panelRequestSent();
}

void qzSendPTZCommand(uint8_t camera, uint8_t code, int32_t preset, uint8_t state)
{
    if (!isCameraNumber(camera) || !cameraStreamWanted(camera)) return;
    const auto i = static_cast<std::size_t>(camera - 1);
    // Both the enabled and movable values must equal 1. The preset is narrowed to int16_t for the
    // record.
    if (gServer.gServerState.cameraEnabled[i] != 1 || gServer.gServerConfig.camera.cameraMovable[i] != 1)
        return;
    sendPtzCommand(code, state, camera, gServer.gServerConfig.ptz.speed[i], static_cast<int16_t>(preset));
}

void qzAskPictureAdjust(int camera)
{
    if (!isCameraNumber(camera)) return;
    // A new ask replaces any earlier one, so only the last camera's answer is taken.
    gAdjustAskCamera = camera;
    gAdjustAskLink = takeLinkTicket(gLink.gLinkKind);
    sendPictureAdjustAsk(static_cast<int16_t>(camera));
}

bool takePictureAdjustAnswer(int camera)
{
    const bool asked = gAdjustAskCamera != 0 && camera == gAdjustAskCamera && linkStillUp(gAdjustAskLink);
    // Cleared on the first match, so a repeated answer returns false.
    if (asked) gAdjustAskCamera = 0;
    return asked;
}

} // namespace qz::station
