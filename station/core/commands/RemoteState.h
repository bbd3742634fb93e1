// What the station keeps of the connected server's requests: the image quality asked for and the
// control panel's pending request. Which cameras the operator wants on each link (gCameraOnNet,
// gCameraOnModem) is the link engine's; the server's own state lives in the server tables.
#pragma once

#include "shared/ResText.h"
#include "station/core/MosaicState.h"
#include "station/core/link/LinkGlobals.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace qz::inline station {

struct RemoteState {
    // Quality sent with every image request: 20, 25, 50 or 75.
    uint8_t gImageQuality = 50;
    // Set by the control panel while a configuration request waits for its answer.
    int16_t gPanelRequestBusy = 0;
    // Whether the main status panel "FalanteDm" is shown, as the server status panels last set it.
    bool gSpeakerPanelShown = false;
};

extern RemoteState gRemote;

// The operator wants the camera's stream on the current link (gCameraOnModem on the modem,
// gCameraOnNet.requested otherwise); false outside 1..32.
bool cameraStreamWanted(int camera);

// The socket of the network link's connection-table entry (gNetConnection).
int32_t serverSocket();

// The connected server's trimmed computer name, UTF-8.
std::string serverNameUtf8();
// The trimmed name of a camera 1..32 of the server, UTF-8; empty outside.
std::string cameraNameUtf8(int camera);
// The logged-on user's trimmed name, UTF-8.
std::string loggedUserUtf8();

// An event-log line of the server: the text of `number` followed by text 1683 with the server's
// name, naming the logged-on user when `withUser`.
void logServerEvent(int number, bool withUser, std::initializer_list<ResPair> pairs = {});

} // namespace qz::station
