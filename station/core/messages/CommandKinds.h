// The kinds of the command record and the types within those kinds that the station sends or
// acts on. The numbers are the ones on the line.
#pragma once

#include <cstdint>

namespace qz::inline station {

// The record's kind: the device group it is about. Some kinds go one way only.
enum CommandKind : int16_t {
    KindOutput = 1, // an output switched: by the station, or on the server
    KindCameraMovement = 2, // a PTZ command; from the server, a camera's PTZ settings
    KindPictureAdjust = 3, // the picture-adjustment exchange and the server's adjustment lock
    KindControlPanel = 4, // the control panel opened or closed
    KindInputAlarm = 5, // received: an input alarm of a camera
    KindPanic = 6, // received
    KindAlarm = 7, // received
    KindMessage = 8, // received: a message for the error banner
    KindCameraSelection = 9, // sent: a camera typed on the keyboard, for the server's video output
    KindService = 10, // the server's services and camera events
    KindDisconnectRequest = 11, // received: the server asks the station to end a link
    KindInputState = 12, // received
    KindInputsArmed = 13, // received: a module's arm mask
    KindModuleDescription = 14, // received: an I/O module's description
    KindAcknowledge = 15, // sent: the operator acknowledged an alert
    KindImageQuality = 16, // received: the image quality to use
};

// PTZ codes, the type of kind 2.
enum PtzCode : uint8_t {
    PtzAutoPan = 2,
    PtzZoomIn = 3,
    PtzZoomOut = 4,
    PtzFocusNear = 5,
    PtzFocusFar = 6,
    PtzIrisClose = 7,
    PtzIrisOpen = 8,
    PtzUp = 9,
    PtzDown = 10,
    PtzLeft = 11,
    PtzRight = 12,
    PtzGoToPreset = 21,
    PtzSpeed = 24,
    PtzPresetTour = 25,
};

// Steps of the picture-adjustment exchange, the type of kind 3.
enum AdjustStep : int16_t {
    AdjustSetValue = 0,
    AdjustKeep = 1,
    AdjustAsk = 2, // the station asks; the server answers with the same type when it allows it
    AdjustEndOfCamera = 3,
    AdjustDefaults = 4,
    AdjustEnd = 9, // sent by the station, and by the server to every station: the lock is free
    AdjustBegin = 10, // likewise: an adjustment holds the lock
};

// The type of kind 4.
enum PanelStep : int16_t {
    PanelOpened = 0,
    PanelClosed = 1,
};

// The type of kind 10: types 1 to 7 carry the server's service flags (ServerState.serviceFlags
// entry = type); the others are events.
enum ServiceType : int16_t {
    ServiceFirstFlag = 1,
    ServiceAnalogSequence = 5, // also sent: start or stop the server's analog sequencer
    ServiceLastFlag = 7,
    ServiceSpeaker = 8,
    ServiceMotion = 9,
    ServiceVideoSignal = 10,
};

// The type of kind 11: the link the server asks the station to end.
enum DisconnectLink : int16_t {
    DisconnectModemLink = 2,
    DisconnectNetworkLink = 3,
};

// The type of kind 15: the alert acknowledged.
enum AlertAckType : int16_t {
    AckInputAlarm = 5,
    AckPanic = 6,
    AckAlarm = 7,
    AckErrorMessage = 8,
    AckVideoLoss = 17,
};

} // namespace qz::station
