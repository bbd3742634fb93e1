// The link engine's own state beside the link globals of LinkState.h: the phase of the current
// link, the last status text and event of each link, the reception flags of the cameras, the
// pacing of network images and the texts received from a server. The entry being connected to is
// the address book's gCatEndEntry.
#pragma once

#include "platform/messaging/MessageLoop.h"
#include "station/core/MosaicState.h"
#include "station/core/messages/StationMessages.h"

#include <cstdint>
#include <string>

namespace qz::inline station {

// 3 once the station has sent its identification on the current link; 0 before.
extern uint8_t gLinkPhase;

// The last status text of each link, as shown (UTF-8), and the last event code handled; a
// repeated code replaces the last monitor line.
extern std::string gNetStatusText;
extern std::string gModemStatusText;
extern int32_t gLastNetEvent;
extern int32_t gLastModemEvent;
extern int16_t gModemDropShown; // -1 once a modem line drop has been shown

// The server's identification on the modem link and the last chat text received, as fetched
// (Windows-1252); the chat text is blank-padded to its capacity.
extern std::string gPeerIdentText;
extern std::string gChatRxText;

// Monotonic milliseconds before which a network image is not drawn; set after each drawing on the
// network link to the current time plus the pacing of the mosaic style.
extern uint64_t gNextDrawTime;
// gLocalRecording when the network link dropped: 1 resumes recording after the reconnection.
extern uint8_t gRecordingAtDrop;

// Which cameras the operator wants. Network: requested (-1 wanted) and sent (1 the start request
// went out and was not revoked). Modem: -1 while requested and running.
struct NetCameraState {
    int16_t requested = 0;
    uint8_t sent = 0;
    bool operator==(const NetCameraState&) const = default;
};
extern PerCamera<NetCameraState> gCameraOnNet;
extern PerCamera<int16_t> gCameraOnModem;

// The clock of pacing, redial deadlines and the debug rates: monotonic milliseconds. Tests set a
// ManualClock; nullptr brings the steady clock back.
void setLinkClock(const Clock* clock);
uint64_t linkNowMs();

// After a drawing attempt on the network link (gLinkKind 2): gNextDrawTime = now + the pacing of
// StationConfig.mosaicStyle. The drawing step calls it whatever happened.
void qzPaceNetworkDrawing();

} // namespace qz::station
