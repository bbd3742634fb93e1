// The events of the two transports as qzTransportWndProc hands them over: each becomes its
// status line, and the link engine acts on connections, drops, the server's errors, received
// images (paced on the network), chat texts, command records and the server's identification.
#pragma once

#include "station/core/messages/LinkPort.h"

#include <cstdint>

namespace qz::inline station {

void qzHandleNetEvent(uint16_t code, intptr_t detail);
void qzHandleModemEvent(uint16_t code, intptr_t detail);

// The image of a camera announced on a link (7059): fetched into the camera's frame buffer and
// handed to the drawing step, unless the operator does not want the camera (the image then stays
// in the transport) or, on the network, the pacing has not passed. False when the image was paced
// out (the event then leaves the last event code as it was).
bool qzReceiveCameraImage(StationLink link, intptr_t camera);

} // namespace qz::station
