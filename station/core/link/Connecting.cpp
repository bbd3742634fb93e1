#include "station/core/link/Connecting.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/FrmMaster.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkEngine.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/link/LinkLog.h"
#include "station/core/link/TransportPorts.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/postconnect/LinkWatch.h"
#include "station/core/postconnect/LoginState.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

namespace {

// The network transport was started and not finished since.
bool gNetTransportStarted = false;
// The modem transport was started (answer or dial mode) and not finished since.
bool gModemTransportStarted = false;

// The modem routines that wait dispatch the window's messages meanwhile, and a message handled
// then (a close, a stop signal, a network drop) may ask for the modem again. A finish asked for
// under a routine that is releasing the call cannot happen there: it is due, and done when the
// outermost routine has returned (or at the next link tick).
int gModemCallsUnderWay = 0;
bool gModemFinishDue = false;
// A refused finish is asked again at most this many times in a row: a release that runs on
// another thread ends meanwhile; one that runs further up this thread cannot.
constexpr int kFinishTries = 10;

// Answer mode could not be started again after a call's end (its port gone for the moment, as a
// USB modem pulled out, when the hang-up took the transport's own re-arming with it): the link
// tick starts it every second until the port can be opened. A finish or a start asked for since
// (the station's end, a call over the network, a dial) replaces it.
bool gAnswerRestartDue = false;

template <class Call> int16_t callModem(Call call)
{
    ++gModemCallsUnderWay;
    const int16_t result = call(modemPort());
    --gModemCallsUnderWay;
    return result;
}

// _qzFinish_Communication until it reports success, a bounded number of times; true when done.
bool finishModemTransport()
{
    gModemFinishDue = false;
    const int tries = gModemCallsUnderWay > 0 ? 1 : kFinishTries;
    for (int i = 0; i < tries; ++i) {
        if (callModem([](ModemPort& m) { return m.finish(); }) != 0) {
            gModemTransportStarted = false;
            return true;
        }
    }
    gModemFinishDue = true;
    return false;
}

void finishModemIfDue()
{
    if (gModemFinishDue && gModemCallsUnderWay == 0) finishModemTransport();
}

int32_t notifyFlag()
{
    return debugMode() ? 1 : 0;
}

char dialModeLetter()
{
    const std::string& mode = gStationConfig.comm.dialMode;
    return mode.empty() ? ' ' : mode.front();
}

// The duration of a connection that was up, and the disconnection sound.
void logDisconnection(int entry)
{
    const ConnectionSlot& slot = connectionSlot(entry);
    if (slot.seconds <= 0) return;
    logStationEvent(1677, loggedOnUser(),
        { { "|1", cp1252ToUtf8(trimField(slot.name)) }, { "|2", durationText(slot.seconds) } });
    hook(gLinkHooks.playSound, std::string("NORV_SD4.SYS"));
}

// What both links undo when a server link ends: its windows, panels and idle server state.
void closeServerSide()
{
    hook(gLinkHooks.closeServerWindows);
    gServer.gServerState.adjustLock = ServerState::kAdjustIdle;
    gServer.gServerState.panelState = 1;
    gMosaic.gOutputsOnCount = 0;
    hook(gLinkHooks.closeSlideBars);
    setStatusPanelVisible("Connect", false);
    hook(gLinkHooks.hideOutputsPanel);
    gServer.gServerState.serviceFlags.fill(0);
    gMosaic.gMotionSoundOn = -1;
    // A video loss is the server's to report: the next link starts with every camera's signal.
    gMosaic.gCameraSignalOk.fill(-1);
}

void blankCameraNames()
{
    for (auto& name : gServer.gServerConfig.camera.cameraName)
        name.clear();
}

void forgetUser()
{
    qzClearUser();
    setStatusPanelText("User", "");
}

void disconnectNetwork(bool keepLogin)
{
    qzNoteLinkEnded();
    hook(gStationHooks.stopRecording);
    hook(gLinkHooks.clearAlerts);
    networkPort().finish();
    gNetTransportStarted = false;
    hook(gStationHooks.viewFileDue);
    if (!keepLogin) qzWipeLogin();

    logLinkLine(StationLink::Network,
        linkEventText(StationLink::Network, 7019) + " (Comp: " + connectionName(gLink.gNetConnection) + ")",
        0, -1);
    if (!debugMode()) hook(gLinkHooks.closeConnectionMonitor);
    if (gStationConfig.comm.modem != 0) qzStartModem(1);
    if (gLink.gNetConnection < 1) return;

    if (gMaster.gCtlPanelDialog != 0) hook(gLinkHooks.closeControlPanel);
    closeServerSide();
    logDisconnection(gLink.gNetConnection);

    qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
    gLink.gLastNetEvent = 0;
    gLink.gNetConnection = 0;
    gLink.gNetLinkUp = 0;
    gMosaic.gOutputsOnCount = 0;
    gServer.gServerState.adjustLock = ServerState::kAdjustIdle;
    gServer.gServerState.panelState = 1;
    gServer.gServerConfig.comm.computerName.clear();
    hook(gLinkHooks.setMainCaption, stationText(94));
    gLink.gInteractiveLogon = -1;
    gLink.gAutoReconnect = 0;
    hook(gLinkHooks.updateServerStatusPanels);

    for (int camera = 1; camera <= kCameras; ++camera) {
        gLink.gCameraOnNet[camera] = NetCameraState {};
        hook(gLinkHooks.resetTile, camera - 1);
        gMosaic.gCameraImageReady[camera] = 0;
    }
    blankCameraNames();
    forgetUser();
}

} // namespace

void clearMosaicAndModemState()
{
    hook(gStationHooks.clearMosaic);
    gLink.gCameraOnModem.fill(0);
    gLink.gModemConnected = 0;
    gLink.gModemDropShown = 0;
    gLink.gLastModemEvent = 0;
}

int16_t qzStartNetwork(std::string_view host, int32_t port)
{
    NetworkPort& net = networkPort();
    // A transport whose connection failed (7000) still holds its worker's state: it is finished
    // before it is started again.
    if (gNetTransportStarted) {
        net.finish();
        gNetTransportStarted = false;
    }
    if (net.initiate(linkWindow(), trimField(host), port, 2, notifyFlag()) == 0) {
        setStatusPanelText("Mensagem", stationText(542));
        return 0;
    }
    gNetTransportStarted = true;
    logLinkLine(StationLink::Network, stationText(550), 0, -1);
    return -1;
}

void qzDisconnectNetwork()
{
    disconnectNetwork(false);
}

void disconnectNetworkKeepingLogin()
{
    disconnectNetwork(true);
}

void qzStartModem(uint8_t mode)
{
    if (gLink.gLinksStopped != 0) return;
    qzFinishModem();
    // Under a release that is still running the transport cannot start; the routine that runs it
    // goes on from where it is.
    if (gModemFinishDue) return;
    const int16_t started = callModem([mode](ModemPort& m) {
        return m.initiate(linkWindow(), modemDevice(), gStationConfig.comm.rings, mode, notifyFlag());
    });
    if (started == 0) {
        setStatusPanelText("Mensagem", stationText(542));
        return;
    }
    gModemTransportStarted = true;
    logLinkLine(StationLink::Modem, stationText(mode == 1 ? 545 : 550), 0, -1);
    gLink.gModemState = mode;
}

bool modemTransportStarted()
{
    return gModemTransportStarted;
}

namespace {

class StationModemLines final : public ModemLineList {
public:
    explicit StationModemLines(std::unique_ptr<ModemLineList> library)
        : library_(std::move(library))
    {
    }
    int16_t initiate(QZ_HWND window) override
    {
        shared_ = modemTransportStarted();
        return shared_ ? 1 : library_->initiate(window);
    }
    std::optional<std::string> deviceName(int32_t device) override { return library_->deviceName(device); }
    int16_t configureDevice(QZ_HWND owner, int32_t device) override
    {
        return library_->configureDevice(owner, device);
    }
    int16_t configureDial(QZ_HWND owner, int32_t device, char& dialMode) override
    {
        return library_->configureDial(owner, device, dialMode);
    }
    int16_t finish() override
    {
        if (!shared_) return library_->finish();
        shared_ = false;
        return 1;
    }

private:
    std::unique_ptr<ModemLineList> library_;
    bool shared_ = false; // the station's running transport is in use
};

} // namespace

std::unique_ptr<ModemLineList> stationModemLines(std::unique_ptr<ModemLineList> library)
{
    return std::make_unique<StationModemLines>(std::move(library));
}

namespace {

// Answer mode again after a call's end, and again at the next tick while it cannot start.
void restartAnswering()
{
    qzStartModem(1);
    gAnswerRestartDue = !gModemTransportStarted && gLink.gLinksStopped == 0;
}

} // namespace

void qzFinishModem()
{
    gAnswerRestartDue = false;
    clearMosaicAndModemState();
    finishModemTransport();
    setStatusPanelText("Mensagem", "");
}

void qzHangupModem()
{
    if (gLink.gModemState == 0 && callModem([](ModemPort& m) { return m.finish(); }) == 1) {
        gModemTransportStarted = false;
        qzStartModem(1);
        return;
    }
    if (gLink.gModemConnected != 0) {
        TmRedial().stop();
        hook(gStationHooks.stopRecording);
        const int16_t hungUp = callModem([](ModemPort& m) { return m.hangupCall(modemDevice()); });
        finishModemIfDue();
        // A refused hang-up leaves everything as it is; the link tick tries again. A station
        // stopped while the modem hung up has nothing left to tidy.
        if (hungUp != 1 || gLink.gLinksStopped != 0) return;
        qzNoteLinkEnded();
        if (gMaster.gCtlPanelDialog != 0) hook(gLinkHooks.closeControlPanel);
        if (!debugMode()) hook(gLinkHooks.closeConnectionMonitor);
        closeServerSide();

        const int entry = qzAccessConnectionSlot(ConnectionFind, {}, kModemSocket);
        logDisconnection(entry);
        qzAccessConnectionSlot(ConnectionFree, {}, kModemSocket);
        restartAnswering();
        gLink.gModemConnected = 0;
        hook(gLinkHooks.updateServerStatusPanels);
        hook(gStationHooks.viewFileDue);

        blankCameraNames();
        for (int camera = 1; camera <= kCameras; ++camera)
            gMosaic.gCameraImageReady[camera] = 0;
        forgetUser();
        qzWipeLogin();
        return;
    }
    if (gLink.gRedialPending == -1) {
        gLink.gRedialPending = 0;
        hook(gLinkHooks.showRedialFrame, true);
        gLink.gRedialAttempts = static_cast<int16_t>(gLink.gRedialAttempts + 1);
        hook(gLinkHooks.setRedialAttempts,
            stationText(211, { { "|1", std::to_string(gLink.gRedialAttempts) } }));
        if (gLink.gRedialAttempts < gStationConfig.comm.dialAttempts) {
            gLink.gRedialSeconds = 0;
            gLink.gRedialDeadline = static_cast<int64_t>(linkNowMs())
                + int64_t { gStationConfig.comm.redialWait } * 1000 + 1000;
            TmRedial().start(900);
        } else {
            hook(gLinkHooks.showRedialCountdown, stationText(213), true);
            gLink.gModemState = 0;
        }
    }
}

void TmTimerComm_Timer()
{
    finishModemIfDue();
    if (gLink.gLinksStopped != 0) return;
    if (gAnswerRestartDue) restartAnswering();
    if (gLink.gModemState == 0 || gLink.gModemState == 9) qzHangupModem();
    for (int i = 1; i <= kConnectionSlotCount; ++i)
        if (gLink.gConnectionSlots[i].inUse != 0) ++gLink.gConnectionSlots[i].seconds;
}

void TmRedial_Timer()
{
    if (gLink.gLinksStopped != 0) {
        TmRedial().stop();
        return;
    }
    hook(gLinkHooks.showRedialCountdown,
        stationText(212, { { "|1", std::to_string(gStationConfig.comm.redialWait - gLink.gRedialSeconds) } }),
        false);
    gLink.gRedialSeconds = static_cast<int16_t>(gLink.gRedialSeconds + 1);
    if (static_cast<int64_t>(linkNowMs()) <= gLink.gRedialDeadline) return;

    TmRedial().stop();
    hook(gLinkHooks.hideRedialCountdown);
    gLink.gModemState = 2;
    // The data phone as stored, blanks included.
    std::string phone = gAddressBook.gCatEndEntry.dataPhone;
    phone.resize(30, ' ');
    callModem([&phone](ModemPort& m) { return m.dialCall(modemDevice(), dialModeLetter(), phone); });
    finishModemIfDue();
    logStationEvent(1708, {},
        { { "|1", cp1252ToUtf8(trimField(gAddressBook.gCatEndEntry.name)) },
            { "|2", cp1252ToUtf8(trimField(gAddressBook.gCatEndEntry.dataPhone)) } });
}

void qzFailLink(StationLink link, const std::string& lineUtf8)
{
    if (!lineUtf8.empty()) logLinkLine(link, lineUtf8, 0, -1);
    if (link == StationLink::Network) {
        qzDisconnectNetwork();
    } else {
        gLink.gModemConnected = -1;
        gLink.gModemState = 9;
    }
}

} // namespace qz::station
