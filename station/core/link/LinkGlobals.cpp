#include "station/core/link/LinkGlobals.h"

#include "station/core/CommandLine.h"
#include "station/core/LinkState.h"
#include "station/core/StationConfig.h"
#include "station/core/link/LinkHooks.h"

#include <algorithm>

namespace qz::inline station {

uint8_t gLinkPhase = 0;
std::string gNetStatusText;
std::string gModemStatusText;
int32_t gLastNetEvent = 0;
int32_t gLastModemEvent = 0;
int16_t gModemDropShown = 0;
std::string gPeerIdentText;
std::string gChatRxText(kChatReceiveCapacity, ' ');
uint64_t gNextDrawTime = 0;
uint8_t gRecordingAtDrop = 0;
PerCamera<NetCameraState> gCameraOnNet {};
PerCamera<int16_t> gCameraOnModem {};
LinkHooks gLinkHooks;

namespace {

const Clock* gLinkClock = nullptr;

} // namespace

void setLinkClock(const Clock* clock)
{
    gLinkClock = clock;
}

uint64_t linkNowMs()
{
    return (gLinkClock ? *gLinkClock : steadyClock()).nowMs();
}

void qzPaceNetworkDrawing()
{
    if (gLinkKind != 2) return;
    gNextDrawTime
        = linkNowMs() + static_cast<uint64_t>(std::max(0, drawPacingOf(gStationConfig.mosaicStyle)));
}

} // namespace qz::station
