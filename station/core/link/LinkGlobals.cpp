/*
 * Defines the link hooks and the link's clock. linkNowMs reads the clock given to setLinkClock,
 * else the steady clock. qzPaceNetworkDrawing uses it to set the next draw time.
 */
#include "station/core/link/LinkGlobals.h"

#include "station/core/CommandLine.h"
#include "station/core/LinkState.h"
#include "station/core/StationConfig.h"
#include "station/core/link/LinkHooks.h"

#include <algorithm>

namespace qz::inline station {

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
    // Only link kind 2 is paced. A negative pacing is clamped to 0, so the next draw is never set
    // before now.
    if (gLink.gLinkKind != 2) return;
    gLink.gNextDrawTime
        = linkNowMs() + static_cast<uint64_t>(std::max(0, drawPacingOf(gStationConfig.mosaicStyle)));
}

} // namespace qz::station
