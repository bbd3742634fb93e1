// The link engine's clock and the pacing of network images; its state is gLink (LinkState.h).
#pragma once

#include "platform/messaging/MessageLoop.h"
#include "station/core/LinkState.h"

#include <cstdint>

namespace qz::inline station {

// The clock of pacing, redial deadlines and the debug rates: monotonic milliseconds. Tests set a
// ManualClock; nullptr brings the steady clock back.
void setLinkClock(const Clock* clock);
uint64_t linkNowMs();

// After a drawing attempt on the network link (gLinkKind 2): gNextDrawTime = now + the pacing of
// StationConfig.mosaicStyle. The drawing step calls it whatever happened.
void qzPaceNetworkDrawing();

} // namespace qz::station
