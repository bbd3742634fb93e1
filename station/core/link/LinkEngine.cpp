#include "station/core/link/LinkEngine.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/FrmMaster.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/addressbook/AddressBookLinks.h"
#include "station/core/link/Connecting.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/link/LinkLog.h"
#include "station/core/link/TransportEvents.h"
#include "station/core/link/TransportPorts.h"
#include "station/core/messages/SendCommand.h"
#include "station/core/postconnect/LoginState.h"
#include "station/core/postconnect/PostConnect.h"
#include "station/core/snapshot/ServerTables.h"

#include <memory>

namespace qz {

namespace {

QZ_HWND gLinkWindow = 0;
bool gInstalled = false;
std::unique_ptr<Timer> gTmRedial;

// Stands in while the engine is not installed, so that a stray call finds a timer that does nothing.
class IdleTimer final : public Timer {
public:
    void start(uint32_t) override { }
    void stop() override { }
    bool active() const override { return false; }
    uint32_t interval() const override { return 0; }
};

} // namespace

Timer& TmRedial()
{
    static IdleTimer idle;
    if (!gInstalled) return idle;
    // Made at its first use, from the window system the station runs on by then.
    if (!gTmRedial) {
        gTmRedial = createStationTimer();
        gTmRedial->onTimeout = [] { TmRedial_Timer(); };
    }
    return *gTmRedial;
}

void setLinkWindow(QZ_HWND window)
{
    gLinkWindow = window;
}

QZ_HWND linkWindow()
{
    if (gLinkWindow != 0) return gLinkWindow;
    FrmMaster* master = FrmMaster::instance();
    return master ? master->window() : 0;
}

void installLinkEngine()
{
    StationHooks& h = gStationHooks;
    // Other parts reset their own state at load too: theirs runs after.
    h.resetOnLoad = [others = std::move(h.resetOnLoad)] {
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        qzClearUser();
        gServerConfig.comm.computerName.clear();
        if (others) others();
    };
    h.startModem = [](uint8_t mode) { qzStartModem(mode); };
    h.hangupModem = [] { qzHangupModem(); };
    // Both are called when the main window unloads: the kept logon goes then at the latest.
    h.disconnectNetwork = [] { qzDisconnectNetwork(); };
    h.finishModem = [] {
        qzFinishModem();
        qzWipeLogin();
    };
    h.linkTick = [] { TmTimerComm_Timer(); };
    h.userName = [] { return cp1252ToUtf8(trimField(gUserAccount.name)); };
    h.transportEvent = [](uint8_t link, uint16_t code, intptr_t detail) {
        if (link == 1)
            qzHandleModemEvent(code, detail);
        else
            qzHandleNetEvent(code, detail);
    };
    setLinkSender(&transportLinks());

    // The address book's connection attempts.
    gAddressBookLinks.dialCall = [](int32_t device, int32_t dialMode, const std::string& number) {
        return modemPort().dialCall(device, static_cast<char>(dialMode), number);
    };
    // A connection the operator starts is always logged on through the logon window: a logon
    // kept from an automatic reconnection that failed must not carry over to another server.
    gAddressBookLinks.startNetwork = [](const std::string& host, int32_t port) {
        gInteractiveLogon = -1;
        gAutoReconnect = 0;
        qzWipeLogin();
        return qzStartNetwork(host, port) == -1;
    };

    // The post-connect sequence on the server's peer identification, with what it takes from the
    // link and the windows the link reaches.
    gLinkHooks.postConnect = [](StationLink link, int32_t socket) {
        qzPostConnect(static_cast<uint8_t>(link), socket, transportLinks(), transportLinks());
    };
    PostConnectHooks& p = gPostConnectHooks;
    p.linkPhase = [] { return gLinkPhase; };
    p.eventText = [](uint8_t link, int code) {
        return linkEventText(link == 1 ? StationLink::Modem : StationLink::Network, code);
    };
    p.takeConnectionSlot = [](const std::string& name, int32_t socket) {
        return qzAccessConnectionSlot(ConnectionTake, name, socket);
    };
    p.recordingAtDrop = [] { return gRecordingAtDrop == 1; };
    p.closeConnectionMonitor = [] {
        if (gMonitorCommOpen == -1 && gLinkHooks.closeConnectionMonitor) gLinkHooks.closeConnectionMonitor();
    };
    p.playSound = [](int sound) {
        if (gLinkHooks.playSound) gLinkHooks.playSound("NORV_SD" + std::to_string(sound) + ".SYS");
    };
    p.setMasterCaption = [](const std::string& caption) {
        if (gLinkHooks.setMainCaption) gLinkHooks.setMainCaption(caption);
    };
    p.updateServerStatusPanels = [] {
        if (gLinkHooks.updateServerStatusPanels) gLinkHooks.updateServerStatusPanels();
    };
    gInstalled = true;
}

void uninstallLinkEngine()
{
    StationHooks& h = gStationHooks;
    h.resetOnLoad = nullptr;
    h.startModem = nullptr;
    h.hangupModem = nullptr;
    h.disconnectNetwork = nullptr;
    h.finishModem = nullptr;
    h.linkTick = nullptr;
    h.userName = nullptr;
    h.transportEvent = nullptr;
    if (linkSender() == &transportLinks()) setLinkSender(nullptr);
    gAddressBookLinks = AddressBookLinks {};
    gLinkHooks.postConnect = nullptr;
    PostConnectHooks& p = gPostConnectHooks;
    p.linkPhase = nullptr;
    p.eventText = nullptr;
    p.takeConnectionSlot = nullptr;
    p.recordingAtDrop = nullptr;
    p.closeConnectionMonitor = nullptr;
    p.playSound = nullptr;
    p.setMasterCaption = nullptr;
    p.updateServerStatusPanels = nullptr;
    if (gTmRedial) gTmRedial->stop();
    gTmRedial.reset();
    gInstalled = false;
    gLinkWindow = 0;
}

} // namespace qz
