/*
 * Applies one command record from the server to the station. The record is copied out of
 * gCommandRecord and sent to a handler chosen by its kind. Each handler checks its camera, module,
 * point or byte values before it writes into gServer's state, gMosaic's tables or an I/O module's
 * state. It then drives the alert routines, mosaic, status panels and event log. Alarm, panic and
 * input-alarm records also start local recording through startLocalRecordingForServer, which sets
 * the flag, shows "Rec" and logs every time it is called.
 */
#include "station/core/commands/CommandRecordHandler.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/LinkState.h"
#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/commands/OutputState.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/commands/ServerStatusPanels.h"
#include "station/core/messages/CommandKinds.h"
#include "station/core/messages/CommandRecord.h"
#include "station/core/snapshot/ServerTables.h"

#include <optional>

namespace qz::inline station {

namespace {

// The true value of the int16_t flags written here; other code tests these flags against -1
// (gModemConnected == kTrue), so a plain 1 would not read as set.
constexpr int16_t kTrue = -1;

// Turns a bool into the -1/0 flag form. For example, flagOf(r.value2 == 1) gives -1 only for 1,
// and 0 for 0, 2 or any other value.
int16_t flagOf(bool value)
{
    return value ? kTrue : 0;
}

// Guards every narrowing to uint8_t, so a value such as 256 or -1 drops the record instead of
// wrapping to 0 or 255.
bool isByte(int value)
{
    return value >= 0 && value <= 255;
}

bool isPoint(int n)
{
    return n >= 1 && n <= kIoPointCount;
}

// One-based number to array index: camera 1 gives 0. Callers check the range first, because 0
// would wrap to the largest size_t. gMosaic's tables below are indexed by the camera number
// itself, and gServer's tables go through this function.
std::size_t at(int oneBased)
{
    return static_cast<std::size_t>(oneBased - 1);
}

void returnToDefaultStyle()
{
    if (MosaicControl* mosaic = remotePorts().mosaic) mosaic->returnToDefaultStyle();
}

// The camera's stream switched on when the user may see it and does not receive it yet.
void switchOnForAlert(int camera)
{
    // A stream already wanted is left as it is, so an alert sends no second stream request.
    if (gUserAccount.mayView(camera) && !cameraStreamWanted(camera))
        qzSetCameraStream(static_cast<int16_t>(camera), kTrue, 0, 0);
}

// Layout: value2 is the module, type the output point and value1 the state. noSend is kTrue, so
// the server's own report is not sent back to it.
void outputSwitched(const CommandRecord& r)
{
    if (!ioModuleState(r.value2) || !isPoint(r.type) || !isByte(r.value1)) return;
    qzSetOutputState(static_cast<uint8_t>(r.value1), r.value2, r.type, kTrue);
}

// Layout: value2 is the camera, value1 turns on or off the flag chosen by type, and value3 is the
// speed. For example, type PtzAutoPan with value1 5 stores -1 in autoPan.
void ptzSettings(const CommandRecord& r)
{
    const int camera = r.value2;
    if (!isCameraNumber(camera) || !isByte(r.value3)) return;
    PtzConfig& ptz = gServer.gServerConfig.ptz;
    if (r.type == PtzAutoPan) ptz.autoPan[at(camera)] = flagOf(r.value1 != 0);
    if (r.type == PtzPresetTour) ptz.presetTour[at(camera)] = flagOf(r.value1 != 0);
    // The speed is stored whatever the type, so a record of any other type still updates it.
    ptz.speed[at(camera)] = static_cast<uint8_t>(r.value3);
}

void adjustLock(const CommandRecord& r)
{
    switch (r.type) {
    case AdjustBegin:
        gServer.gServerState.adjustLock = ServerState::kAdjustOpen;
        break;
    case AdjustEnd:
        gServer.gServerState.adjustLock = ServerState::kAdjustIdle;
        // Once adjustment ends, every wanted camera 1..kCameras is asked for its stream again.
        for (int camera = 1; camera <= kCameras; ++camera)
            if (cameraStreamWanted(camera)) qzSetCameraStream(static_cast<int16_t>(camera), kTrue, 0, 0);
        break;
    case AdjustAsk:
        // value1 is the camera. cameraStreamWanted is false outside 1..32, so a bad camera number
        // opens no window; the window also stays shut while an adjustment is open.
        if (cameraStreamWanted(r.value1) && gServer.gServerState.adjustLock == ServerState::kAdjustIdle
            && remotePorts().showPictureAdjust)
            remotePorts().showPictureAdjust(r.value1);
        break;
    default:
        break;
    }
}

void inputAlarm(const CommandRecord& r)
{
    // Layout: type is the camera, value2 is 1 for alarm on, value3 is the device and value1 is the
    // input.
    const int camera = r.type;
    if (!isCameraNumber(camera)) return;
    gServer.gServerState.inputAlarm[at(camera)] = flagOf(r.value2 == 1);
    gServer.gServerState.inputAlarmDevice[at(camera)] = r.value3;
    gServer.gServerState.inputAlarmInput[at(camera)] = r.value1;
    switchOnForAlert(camera);
    // Stays kTrue until the state-only qzAlertInput raises the alert, which clears it.
    gMosaic.gCameraAlarmPending[static_cast<std::size_t>(camera)] = kTrue;
    startLocalRecordingForServer();
    // Recording has already started above, whether or not the user may view this camera.
    if (!gUserAccount.mayView(camera)) {
        if (MosaicControl* mosaic = remotePorts().mosaic) mosaic->qzShowCameraInputAlarm(camera);
    }
}

void panic(const CommandRecord& r)
{
    // Layout differs from the alarm record: value2 is the flag, value3 the device, value1 the
    // input, and type an optional camera. Only the camera is range-checked, and the rest applies
    // in every case.
    gServer.gServerState.panicFlag = flagOf(r.value2 == 1);
    gServer.gServerState.panicDevice = r.value3;
    gServer.gServerState.panicInput = r.value1;
    returnToDefaultStyle();
    if (isCameraNumber(r.type)) switchOnForAlert(r.type);
    stationAlerts().qzAlertPanic(AlertRaise, r.value3, r.value1);
    startLocalRecordingForServer();
}

void alarm(const CommandRecord& r)
{
    returnToDefaultStyle();
    // Layout: type is the input, value1 is the flag and value2 the device.
    gServer.gServerState.alarmInput = r.type;
    gServer.gServerState.alarmFlag = flagOf(r.value1 == 1);
    gServer.gServerState.alarmDevice = r.value2;
    stationAlerts().qzAlertAlarm(AlertRaise, r.value2, r.type);
    startLocalRecordingForServer();
}

void motion(const CommandRecord& r)
{
    const int camera = r.value2;
    if (!isCameraNumber(camera)) return;
    const MosaicControl* mosaic = remotePorts().mosaic;
    // All five must hold: the image is ready, the mosaic is installed, the tile is visible, no
    // adjustment is open and the stream is wanted. Otherwise the record shows nothing.
    if (gMosaic.gCameraImageReady[static_cast<std::size_t>(camera)] == kTrue && mosaic
        && mosaic->tileVisible(camera - 1) && gServer.gServerState.adjustLock == ServerState::kAdjustIdle
        && cameraStreamWanted(camera)) {
        stationAlerts().qzShowMoveDetect(1, static_cast<int16_t>(camera));
        stationAlerts().startMoveDetectTimer();
    }
}

void videoSignal(const CommandRecord& r)
{
    const int camera = r.value2;
    if (!isCameraNumber(camera)) return;
    // A nonzero value1 means the signal is back: the flag is set and the event is logged. Zero
    // clears the tile and raises the video alert for tile camera - 1.
    if (r.value1 != 0) {
        gMosaic.gCameraSignalOk[static_cast<std::size_t>(camera)] = kTrue;
        logServerEvent(1707, true, { { "|1", cameraNameUtf8(camera) } });
    } else {
        if (MosaicControl* mosaic = remotePorts().mosaic) mosaic->clearTile(camera - 1);
        gMosaic.gCameraSignalOk[static_cast<std::size_t>(camera)] = 0;
        stationAlerts().qzAlertVideoSignal(AlertRaise, static_cast<int16_t>(camera - 1));
    }
    // Runs on both paths, so the panels follow each signal change.
    qzUpdateServerStatusPanels();
}

void serviceEvent(const CommandRecord& r)
{
    // Types in the flag range are 1-based service flag numbers; value1 is stored as that flag's
    // byte.
    if (r.type >= ServiceFirstFlag && r.type <= ServiceLastFlag) {
        if (!isByte(r.value1)) return;
        gServer.gServerState.serviceFlags[at(r.type)] = static_cast<uint8_t>(r.value1);
        qzUpdateServerStatusPanels();
        return;
    }
    switch (r.type) {
    case ServiceSpeaker:
        // The sound plays only while the speaker panel is shown, which showSpeakerPanel keeps in
        // gSpeakerPanelShown.
        if (gRemote.gSpeakerPanelShown) stationAlerts().qzPlaySound(1, 0, "\\SYSTEM\\NORV_SD5.SYS");
        break;
    case ServiceMotion:
        motion(r);
        break;
    case ServiceVideoSignal:
        videoSignal(r);
        break;
    default:
        qzUpdateServerStatusPanels();
        break;
    }
}

void disconnectRequest(const CommandRecord& r)
{
    // Acts only when the named link is up; a request for a link that is down logs nothing and
    // hangs nothing up.
    if (r.type == DisconnectModemLink && gLink.gModemConnected == kTrue) {
        logStationEvent(1689, {}, { { "|1", serverNameUtf8() } });
        if (gStationHooks.hangupModem) gStationHooks.hangupModem();
    } else if (r.type == DisconnectNetworkLink && gLink.gNetLinkUp != 0) {
        logStationEvent(1689, {}, { { "|1", serverNameUtf8() } });
        if (gStationHooks.disconnectNetwork) gStationHooks.disconnectNetwork();
    }
}

void inputState(const CommandRecord& r)
{
    // Layout: value2 is the module, type the input point and value1 the state.
    IoModuleState* module = ioModuleState(r.value2);
    if (!module || !isPoint(r.type) || !isByte(r.value1)) return;
    module->inputActive[at(r.type)] = static_cast<uint8_t>(r.value1);
}

void armMask(const CommandRecord& r)
{
    // Here value1 is the module and type is the mask byte.
    IoModuleState* module = ioModuleState(r.value1);
    if (!module || !isByte(r.type)) return;
    module->armMask = static_cast<uint8_t>(r.type);
}

void moduleDescription(const CommandRecord& r)
{
    // type is the module. The name and extra fields come from the record's text and are trimmed.
    IoModuleState* module = ioModuleState(r.type);
    if (!module || !isByte(r.value2)) return;
    module->configured = flagOf(r.value1 == 1);
    module->kind = static_cast<uint8_t>(r.value2);
    module->name = trimField(r.textChars(1, 6));
    module->extra = trimField(r.textChars(7, 2));
    module->present = flagOf(r.value3 == 1);
    // An absent module has its arm, input, output and point state cleared, so nothing from an
    // earlier description stays.
    if (module->present == 0) {
        module->armMask = 0;
        module->armFlags.fill(0);
        module->inputActive.fill(0);
        module->outputState.fill(0);
        module->pointFlags.fill(0);
    }
}

void imageQuality(const CommandRecord& r)
{
    // Only 1..100 is accepted; 0 or anything above 100 leaves the quality as it was.
    if (r.type >= 1 && r.type <= 100) gRemote.gImageQuality = static_cast<uint8_t>(r.type);
}

} // namespace

void startLocalRecordingForServer()
{
    // Sets the flag even when recording already runs, and logs again on each call.
    localRecording().setRecordingFlag(1);
    if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelVisible("Rec", true);
    logStationEvent(1609, loggedUserUtf8(), { { "|1", serverNameUtf8() } });
}

void qzHandleCommandRecord()
{
    // A copy: what the record sets off may send records of its own through gCommandRecord.
    const CommandRecord r = gCommandRecord;
    switch (r.kind) {
    case KindOutput:
        outputSwitched(r);
        break;
    case KindCameraMovement:
        ptzSettings(r);
        break;
    case KindPictureAdjust:
        adjustLock(r);
        break;
    case KindControlPanel:
        // The type byte is stored as the control panel's state; anything outside 0..255 is
        // ignored.
        if (isByte(r.type)) gServer.gServerState.panelState = static_cast<uint8_t>(r.type);
        break;
    case KindInputAlarm:
        inputAlarm(r);
        break;
    case KindPanic:
        panic(r);
        break;
    case KindAlarm:
        alarm(r);
        break;
    case KindMessage:
        // The text is converted from CP1252 to UTF-8 for the error banner. stopRecording is 0, so
        // recording goes on.
        stationAlerts().qzAlertError(cp1252ToUtf8(r.trimmedText()), 0);
        break;
    case KindService:
        serviceEvent(r);
        break;
    case KindDisconnectRequest:
        disconnectRequest(r);
        break;
    case KindInputState:
        inputState(r);
        break;
    case KindInputsArmed:
        armMask(r);
        break;
    case KindModuleDescription:
        moduleDescription(r);
        break;
    case KindImageQuality:
        imageQuality(r);
        break;
    // Kinds not listed change nothing.
    default:
        break;
    }
}

} // namespace qz::station
