// qzSetCameraStream: a camera's image stream switched on or off at the server, and its tile
// enabled or cleared with it.
#pragma once

#include <cstdint>

namespace qz::inline station {

// camera 1..32 (others change nothing); on, clearTile and keepRequest are flags (nonzero set).
// Modem link (gLinkKind 1): image request or stop to the camera's slot; when the transport takes
// it, gCameraOnModem follows and the tile is enabled, or (stopping with clearTile) cleared and
// disabled. Network link: a request is sent only when none is outstanding (sent = 0), a stop only
// when one is; `requested` follows unless keepRequest is set, so the layout can stop and restart
// streams without losing the operator's choice. A refused send changes nothing but the link's
// status line ("Communication: fail #0004." ... "Network: fail #0007.").
void qzSetCameraStream(int16_t camera, int16_t on, int16_t clearTile, int16_t keepRequest);

// A new image quality for the streams already running on the current link: on the modem each
// camera on (gCameraOnModem) is asked for again, on the network each requested camera gets the
// image-quality message, while the link stays up. A refused send is reported as a refused start
// and the rest are still sent.
void qzResendImageQuality(uint8_t quality);

} // namespace qz::station
