// qzSetOutputState: an output of a server's input/output module switched on or off, from the
// right tool bar or as the server reports it.
#pragma once

#include <cstdint>

namespace qz::inline station {

// state 1 on, 0 off, 3 off by schedule; module 1..16, output 1..8 (others change nothing).
// A state the output already has changes nothing and sends nothing. Switching on an output that
// is off, off one that is on, or off-by-schedule one on by schedule counts gOutputsOnCount (the
// left bar's "Output_Serv" panel shows while it is above 0) and logs the change. Unless noSend is
// set, the command record kind 1 goes to the server.
void qzSetOutputState(uint8_t state, int16_t module, int16_t output, int16_t noSend);

} // namespace qz::station
