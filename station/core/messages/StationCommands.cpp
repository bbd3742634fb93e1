/*
 * Maps each station action onto the kind, type and values of a command record and passes it to
 * qzSendCommand through sendRecord. sendRecord fixes values 5 to 8 at 0, sends to socket 0 and
 * uses the text "0" unless another is given. Each kind has its own value order: a PTZ command puts
 * state, camera, speed and preset in values 1 to 4.
 */
#include "station/core/messages/StationCommands.h"

#include "station/core/messages/SendCommand.h"

#include <string_view>

namespace qz::inline station {

namespace {

constexpr std::string_view kUnusedText = "0";
// Socket 0 makes the network send reach every connected peer.
constexpr int32_t kEveryPeer = 0;

void sendRecord(int16_t kind, int16_t type, int16_t value1 = 0, int16_t value2 = 0, int16_t value3 = 0,
    int16_t value4 = 0, std::string_view text1252 = kUnusedText)
{
    qzSendCommand(kind, type, value1, value2, value3, value4, 0, 0, 0, 0, text1252, kEveryPeer);
}

} // namespace

void sendOutputSwitch(int16_t output, int16_t state, int16_t module)
{
    // The output number is sent as the record's type, with the state in value1 and the module in
    // value2: output 3 switched on at module 2 gives kind 1, type 3, value1 1, value2 2.
    sendRecord(KindOutput, output, state, module);
}

void sendPtzCommand(uint8_t code, int16_t state, int16_t camera, int16_t speed, int16_t preset)
{
    sendRecord(KindCameraMovement, code, state, camera, speed, preset);
}

void sendPictureAdjustAsk(int16_t camera)
{
    // In every per-camera adjustment step the camera goes in value2. value1 stays 0 here and
    // carries a number only in sendPictureAdjustValue, where it holds the slider.
    sendRecord(KindPictureAdjust, AdjustAsk, 0, camera);
}

void sendPictureAdjustBegin()
{
    sendRecord(KindPictureAdjust, AdjustBegin);
}

void sendPictureAdjustValue(int16_t camera, int16_t slider, int16_t value)
{
    // Slider 2 set to 5000 on camera 4 gives type 0, value1 2, value2 4, value3 5000.
    sendRecord(KindPictureAdjust, AdjustSetValue, slider, camera, value);
}

void sendPictureAdjustKeep(int16_t camera)
{
    sendRecord(KindPictureAdjust, AdjustKeep, 0, camera);
}

void sendPictureAdjustDefaults(int16_t camera)
{
    sendRecord(KindPictureAdjust, AdjustDefaults, 0, camera);
}

void sendPictureAdjustEndOfCamera(int16_t camera)
{
    sendRecord(KindPictureAdjust, AdjustEndOfCamera, 0, camera);
}

void sendPictureAdjustEnd()
{
    sendRecord(KindPictureAdjust, AdjustEnd);
}

void sendControlPanelOpened()
{
    sendRecord(KindControlPanel, PanelOpened);
}

void sendControlPanelClosed()
{
    sendRecord(KindControlPanel, PanelClosed);
}

void sendCameraSelection(int16_t camera)
{
    // The type stays 0 and the camera goes in value1.
    sendRecord(KindCameraSelection, 0, camera);
}

void sendAnalogSequence(bool start)
{
    // value1 is 1 to start the sequencer and 0 to stop it.
    sendRecord(KindService, ServiceAnalogSequence, start ? 1 : 0);
}

void sendAlertAcknowledgement(AlertAckType type, int16_t tile)
{
    // The empty text replaces the default "0", so setText fills the whole 60-character field with
    // blanks.
    sendRecord(KindAcknowledge, type, tile, 0, 0, 0, {});
}

} // namespace qz::station
