// The link globals of the station, shared by the connection engine and the tool windows.
#pragma once

#include <cstdint>

namespace qz::inline station {

extern uint8_t gLinkKind; // transport of the current or last link: 1 modem, 2 network
// Modem link state: 0 idle, 1 waiting for calls, 2 dialling out, 9 failed or dropped.
extern int16_t gModemState;
extern int16_t gModemConnected; // -1 while the modem link to a server is up
extern int16_t gNetConnection; // connection slot of the network link; > 0 while it is up
extern int16_t gNetLinkUp; // set when the post-connect sequence completed on the network
extern int16_t gRedialAttempts;
extern int16_t gRedialPending;
extern int64_t gRedialDeadline; // monotonic milliseconds
extern int16_t gRedialSeconds;
extern int16_t gInteractiveLogon;
extern int16_t gAutoReconnect;

} // namespace qz::station
