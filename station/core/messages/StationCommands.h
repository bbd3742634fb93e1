// The command records the station sends, one helper each. Every one goes through qzSendCommand
// to every connected peer, with the values the record leaves unused at 0 and the text "0" (all
// blanks in an acknowledgement).
#pragma once

#include "station/core/messages/CommandKinds.h"

#include <cstdint>

namespace qz::inline station {

// Output 1..8 of I/O module 1..16: state 1 on, 0 off, 3 off while on by schedule.
void sendOutputSwitch(int16_t output, int16_t state, int16_t module);

// A PTZ code (PtzCode) for a camera, state 1 start / 0 stop, with the camera's PTZ speed and a
// preset.
void sendPtzCommand(uint8_t code, int16_t state, int16_t camera, int16_t speed, int16_t preset);

// The picture-adjustment exchange: the ask, the begin and end of an adjustment, a slider's value
// (0..10,000), and keeping, restoring the defaults of and ending with the camera.
void sendPictureAdjustAsk(int16_t camera);
void sendPictureAdjustBegin();
void sendPictureAdjustValue(int16_t camera, int16_t slider, int16_t value);
void sendPictureAdjustKeep(int16_t camera);
void sendPictureAdjustDefaults(int16_t camera);
void sendPictureAdjustEndOfCamera(int16_t camera);
void sendPictureAdjustEnd();

void sendControlPanelOpened();
void sendControlPanelClosed();

// A camera 1..32 typed on the keyboard, for the server's video output.
void sendCameraSelection(int16_t camera);

void sendAnalogSequence(bool start);

// The tile or indicator 0..31 that was clicked.
void sendAlertAcknowledgement(AlertAckType type, int16_t tile);

} // namespace qz::station
