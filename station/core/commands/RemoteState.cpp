/*
 * Holds gRemote, the helpers that read the current link and server names for logging, and the
 * fallback alert and recording objects. stationAlerts and localRecording return the object
 * installed in remotePorts when one is set, otherwise a function-local StateOnlyAlerts or
 * FlagOnlyRecording. The check runs on every call, so an object installed later takes effect at
 * once. The state-only alerts change only the flags that the full routines would change.
 */
#include "station/core/commands/RemoteState.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/EventLog.h"
#include "station/core/LinkState.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

RemoteState gRemote;

bool cameraStreamWanted(int camera)
{
    if (!isCameraNumber(camera)) return false;
    const auto n = static_cast<std::size_t>(camera);
    // Link kind 1 is the modem and reads gCameraOnModem; any other kind reads
    // gCameraOnNet.requested. Both are indexed by camera number, and -1 means wanted.
    return gLink.gLinkKind == 1 ? gLink.gCameraOnModem[n] == -1 : gLink.gCameraOnNet[n].requested == -1;
}

int32_t serverSocket()
{
    return connectionSlot(gLink.gNetConnection).socket;
}

std::string serverNameUtf8()
{
    return cp1252ToUtf8(trimField(gServer.gServerConfig.comm.computerName));
}

std::string cameraNameUtf8(int camera)
{
    // element gives null outside the table, which yields an empty name.
    const std::string* name = element(gServer.gServerConfig.camera.cameraName, camera);
    return name ? cp1252ToUtf8(trimField(*name)) : std::string();
}

std::string loggedUserUtf8()
{
    return cp1252ToUtf8(trimField(gUserAccount.name));
}

void logServerEvent(int number, bool withUser, std::initializer_list<ResPair> pairs)
{
    // The event's own text comes first, then text 1683 naming the server. The user's name is added
    // only when withUser is set.
    const std::string line = stationText(number, pairs) + stationText(1683, { { "|1", serverNameUtf8() } });
    qzAccessEventLog(EventLogAppend, line, withUser ? loggedUserUtf8() : std::string());
}

// Stand-ins.

void StateOnlyAlerts::qzAlertError(const std::string&, int16_t stopRecording)
{
    // The text is ignored; only -1 stops recording.
    if (stopRecording == -1) localRecording().qzStopRecording();
}

void StateOnlyAlerts::qzAlertPanic(uint8_t, int16_t, int16_t) { }

void StateOnlyAlerts::qzAlertAlarm(uint8_t, int16_t, int16_t) { }

void StateOnlyAlerts::qzAlertInput(uint8_t mode, int16_t tile, int16_t, int16_t)
{
    // Tiles are 0-based, so tile 0 is camera 1. Raising marks the alarm shown and clears both the
    // pending flag and the server's inputAlarm flag. Clearing only unmarks it, and the hide and
    // redraw modes do nothing.
    const int camera = tile + 1;
    if (!isCameraNumber(camera)) return;
    const auto n = static_cast<std::size_t>(camera);
    if (mode == AlertClear) gMosaic.gInputAlarmShown[n] = 0;
    if (mode == AlertRaise) {
        gMosaic.gInputAlarmShown[n] = 1;
        gMosaic.gCameraAlarmPending[n] = 0;
        if (int16_t* pending = element(gServer.gServerState.inputAlarm, camera)) *pending = 0;
    }
}

void StateOnlyAlerts::qzAlertVideoSignal(uint8_t mode, int16_t tile)
{
    const int camera = tile + 1;
    if (!isCameraNumber(camera)) return;
    const auto n = static_cast<std::size_t>(camera);
    // Clearing stores -1 in gSignalAlertCleared. Raising returns the mosaic to its default style
    // and resets the flag to 0.
    if (mode == AlertClear) gMosaic.gSignalAlertCleared[n] = -1;
    if (mode == AlertRaise) {
        if (MosaicControl* mosaic = remotePorts().mosaic) mosaic->returnToDefaultStyle();
        gMosaic.gSignalAlertCleared[n] = 0;
    }
}

void StateOnlyAlerts::qzShowMoveDetect(uint8_t, int16_t) { }

void StateOnlyAlerts::qzShowRecFrame(uint8_t show, int16_t camera)
{
    // recFrame_ has 33 entries indexed by camera 1..32. Only a show of exactly 1 counts as shown.
    if (isCameraNumber(camera)) recFrame_[static_cast<std::size_t>(camera)] = show == 1;
}

bool StateOnlyAlerts::recFrameShown(int camera) const
{
    return isCameraNumber(camera) && recFrame_[static_cast<std::size_t>(camera)];
}

void FlagOnlyRecording::qzStopRecording()
{
    // Returns early when not recording, so "Rec" and the indicators are left alone.
    if (flag_ == 0) return;
    if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelVisible("Rec", false);
    // The flag is cleared before the loop. The icons are then hidden through stationAlerts(),
    // which may be an installed alerts object.
    flag_ = 0;
    for (int camera = 1; camera <= kCameras; ++camera) {
        stationAlerts().qzShowMoveDetect(0, static_cast<int16_t>(camera));
        stationAlerts().qzShowRecFrame(0, static_cast<int16_t>(camera));
    }
}

RemotePorts& remotePorts()
{
    // Built on the first call and shared by every caller.
    static RemotePorts ports;
    return ports;
}

StationAlerts& stationAlerts()
{
    static StateOnlyAlerts standIn;
    return remotePorts().alerts ? *remotePorts().alerts : standIn;
}

LocalRecording& localRecording()
{
    static FlagOnlyRecording standIn;
    return remotePorts().recording ? *remotePorts().recording : standIn;
}

} // namespace qz::station
