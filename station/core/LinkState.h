// The link engine's state: the links' kinds, states and redial, the phase of the current link,
// the last status text and event of each link, the reception flags of the cameras, the pacing of
// network images and the texts received from a server. The engine owns it; the tool windows read
// it. The entry being connected to is the address book's gCatEndEntry.
#pragma once

#include "station/core/MosaicState.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/messages/StationMessages.h"

#include <cstdint>
#include <string>

namespace qz::inline station {

// Which cameras the operator wants. Network: requested (-1 wanted) and sent (1 the start request
// went out and was not revoked). Modem: -1 while requested and running.
struct NetCameraState {
    int16_t requested = 0;
    uint8_t sent = 0;
    bool operator==(const NetCameraState&) const = default;
};

struct LinkState {
    uint8_t gLinkKind = 0; // transport of the current or last link: 1 modem, 2 network
    // Modem link state: 0 idle, 1 waiting for calls, 2 dialling out, 9 failed or dropped.
    int16_t gModemState = 2;
    int16_t gModemConnected = 0; // -1 while the modem link to a server is up
    int16_t gNetConnection = 0; // connection slot of the network link; > 0 while it is up
    int16_t gNetLinkUp = 0; // set when the post-connect sequence completed on the network
    int16_t gRedialAttempts = 0;
    int16_t gRedialPending = 0;
    int64_t gRedialDeadline = 0; // monotonic milliseconds
    int16_t gRedialSeconds = 0;
    int16_t gInteractiveLogon = -1;
    int16_t gAutoReconnect = 0;
    // -1 once the station stopped its links (qzStopApplication): nothing starts them again.
    int16_t gLinksStopped = 0;

    // 3 once the station has sent its identification on the current link; 0 before.
    uint8_t gLinkPhase = 0;

    // The last status text of each link, as shown (UTF-8), and the last event code handled; a
    // repeated code replaces the last monitor line.
    std::string gNetStatusText;
    std::string gModemStatusText;
    int32_t gLastNetEvent = 0;
    int32_t gLastModemEvent = 0;
    int16_t gModemDropShown = 0; // -1 once a modem line drop has been shown

    // The server's identification on the modem link and the last chat text received, as fetched
    // (Windows-1252); the chat text is blank-padded to its capacity.
    std::string gPeerIdentText;
    std::string gChatRxText = std::string(kChatReceiveCapacity, ' ');

    // Monotonic milliseconds before which a network image is not drawn; set after each drawing on
    // the network link to the current time plus the pacing of the mosaic style.
    uint64_t gNextDrawTime = 0;
    // gLocalRecording when the network link dropped: 1 resumes recording after the reconnection.
    // A copy taken at the drop: the flag itself is the recorder's.
    uint8_t gRecordingAtDrop = 0;

    PerCamera<NetCameraState> gCameraOnNet {};
    PerCamera<int16_t> gCameraOnModem {};

    // The table of open connections (ConnectionSlots.h).
    std::array<ConnectionSlot, kConnectionSlotCount + 1> gConnectionSlots {};
};

extern LinkState gLink;

} // namespace qz::station
