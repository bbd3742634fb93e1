/*
 * Runs the connection monitor's logic against a MonitorView window and a MonitorLinks pair of
 * disconnect actions. Form_Load fills the window, registers it as the station's monitor list,
 * marks the monitor open in gMaster and starts the one-second clock that refreshes the connected
 * time. Form_Unload undoes each of these, once, and the destructor calls it too.
 */
#include "station/windows/monitor/FrmMonitorComm.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/CommLog.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/StationText.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/snapshot/ServerTables.h"

#include <cstdio>

namespace qz::inline station {

// Negative input shows as zero; for example 3725 seconds gives 3725/3600 = 1, 3725/60%60 = 2 and
// 3725%60 = 5, so "01:02:05".
std::string connectedTimeText(int64_t seconds)
{
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

FrmMonitorComm::FrmMonitorComm(MonitorView& view, MonitorLinks& links)
    : view_(view)
    , links_(links)
    , timer_(createStationTimer())
{
    timer_->onTimeout = [this] { TmClock_Timer(); };
}

FrmMonitorComm::~FrmMonitorComm()
{
    Form_Unload();
}

void FrmMonitorComm::Form_Load()
{
    view_.setComputerName(cp1252ToUtf8(trimField(gServer.gServerConfig.comm.computerName)));
    // Kind 1 is handled as the modem link here and in CmdDisconnect_Click; any other kind is
    // treated as a network link.
    view_.setLinkType(stationText(gLink.gLinkKind == 1 ? 193 : 105));
    view_.setConnectedTime(connectedTimeText(0));
    gMaster.gMonitorCommOpen = -1;
    stationServices().monitorList = &view_;
    loaded_ = true;
    // Logged after the view is registered and loaded_ is set, so the first status line lands in
    // this window's list.
    qzLogComm(gLink.gLinkKind == 1 ? gLink.gModemStatusText : gLink.gNetStatusText, 0, 0);
    timer_->start(kMonitorClockMs);
    view_.focusClose();
}

void FrmMonitorComm::TmClock_Timer()
{
    // With several connections the last one in the table is shown.
    for (int i = 1; i <= kConnectionSlotCount; ++i)
        if (gLink.gConnectionSlots[i].inUse != 0)
            view_.setConnectedTime(connectedTimeText(gLink.gConnectionSlots[i].seconds));
}

void FrmMonitorComm::CmdDisconnect_Click()
{
    if (gLink.gLinkKind == 1) {
        gLink.gModemConnected = -1;
        links_.hangupModem();
    } else {
        links_.disconnectNetwork();
    }
}

void FrmMonitorComm::CmdClose_Click()
{
    view_.closeWindow();
}

void FrmMonitorComm::Form_Unload()
{
    // The guard makes a second unload, such as the destructor's after closing, do nothing.
    if (!loaded_) return;
    loaded_ = false;
    timer_->stop();
    // Cleared only while it still points at this view, so a monitor registered since is left in
    // place.
    if (stationServices().monitorList == &view_) stationServices().monitorList = nullptr;
    gMaster.gMonitorCommOpen = 0;
}

} // namespace qz::station
