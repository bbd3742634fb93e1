// The station's small requests to the server: a control-panel configuration item, a PTZ command
// and the ask to adjust a camera's picture.
#pragma once

#include <cstdint>

namespace qz::inline station {

// Sends command 48 with the item (a multiple of 256) over the current link; while
// gPanelRequestBusy is set only the date-and-time item 2048 passes. Then the panel's wait begins
// (remotePorts().panelRequestSent).
void qzSendPanelRequest(int16_t item);

// The command record kind 2 (type = code, value1 = state 1 start / 0 stop, value2 = camera,
// value3 = the camera's PTZ speed, value4 = preset) for a camera 1..32 whose stream is wanted and
// which the server has enabled and movable; nothing otherwise.
void qzSendPTZCommand(uint8_t camera, uint8_t code, int32_t preset, uint8_t state);

// The left tool bar's ask to adjust a camera 1..32's picture: the record 3/2 (value1 0, value2 the
// camera). The server's answer opens the adjustment only when it answers this ask.
void qzAskPictureAdjust(int camera);
// True once for the camera of the last ask, while the link the ask went out on is up: the answer
// of another station's ask, or of an ask on a link that has ended, opens nothing.
bool takePictureAdjustAnswer(int camera);

} // namespace qz::station
