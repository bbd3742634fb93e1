/*
 * Fills the station's connection tables (gStationHooks, gLinkHooks, gPostConnectHooks,
 * gAddressBookLinks and the port structs) with lambdas that forward to the link engine, mosaic,
 * recorder, alerts and windows, and empties them again. Each install function sets one group of
 * members, and its uninstall sets the same members back to nullptr or a default; a pointer is
 * cleared only while it still points at what this code set. StationWiring's constructor runs the
 * installs around the main window and keeps the long-lived pieces in Parts. Its destructor undoes
 * them in exactly reverse order, so no hook outlives the objects its lambda captured.
 */
#include "station/wiring/StationWiring.h"

#include "platform/sound/QtWaveAudio.h"
#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/windows/addressbook/AddressBookLinks.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/alerts/MasterAlerts.h"
#include "station/core/alerts/StationSound.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/commands/CommandRecordHandler.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/commands/ServerStatusPanels.h"
#include "station/core/keys/KeyboardPtz.h"
#include "station/core/link/Connecting.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkEngine.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/link/LinkLog.h"
#include "station/core/link/TransportEvents.h"
#include "station/core/link/TransportPorts.h"
#include "station/core/messages/SendCommand.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "station/core/postconnect/LoginState.h"
#include "station/core/postconnect/PostConnect.h"
#include "station/core/snapshot/ServerTables.h"
#include "platform/net/Net.h"
#include "platform/sysutil/DriveList.h"
#include "platform/sysutil/qzMSC32.h"
#include "station/windows/FrmAboutN.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/windows/chat/FrmChatWindow.h"
#include "station/windows/commsettings/FrmSetCommEstacaoWindow.h"
#include "station/windows/disk/FrmCfgDiskWindow.h"
#include "station/windows/log/FrmLogWindow.h"
#include "station/windows/monitor/FrmMonitorCommWindow.h"
#include "station/windows/system/FrmSystemWindow.h"
#include "station/windows/toolbars/QtViewerProcess.h"
#include "station/windows/toolbars/SlideBars.h"
#include "station/windows/FrmMsgBox.h"
#include "station/windows/addressbook/FrmCatEndWindow.h"
#include "station/windows/alerts/StationAlertsWindow.h"
#include "station/windows/camerawindows/CameraWindows.h"
#include "station/windows/keys/TileKeys.h"
#include "station/windows/login/FrmLoginWindow.h"
#include "station/windows/mosaic/MosaicTiles.h"
#include "platform/draw/PictureBox.h"

#include <QPointer>

#include <array>
#include <memory>
#include <optional>

namespace qz::inline station {

namespace {

// Holds the one owning pointer to the installed recorder for installRecorder, uninstallRecorder
// and stationRecorder. As a function-local static it is built on first use, whatever order the
// program's statics start in.
std::unique_ptr<StationRecorder>& installedRecorder()
{
    static std::unique_ptr<StationRecorder> recorder;
    return recorder;
}

// Points at StationWiring::Parts::dialogs while a StationWiring exists; the constructor sets it
// and the destructor clears it before Parts goes away.
const LocalSettingsDialogs* gJoinedDialogs = nullptr;

} // namespace

// Stores the three raw pointers as given and takes no ownership; a nullptr argument empties that
// service, and a later call overwrites all three.
void installStationServices(MessageBoxes* boxes, TimerFactory* timers, ProgramStarter* programs)
{
    StationServices& services = stationServices();
    services.msgBoxes = boxes;
    services.timers = timers;
    services.programs = programs;
}

// --- The link engine -----------------------------------------------------------------------------

void installLinkEngine()
{
    // Reached through gStationHooks, so the main window calls the engine without including it;
    // uninstallLinkEngine sets each member back to nullptr.
    StationHooks& h = gStationHooks;
    // A fresh load starts with every connection slot empty, no user and no remembered computer
    // name.
    h.resetOnLoad = [] {
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        qzClearUser();
        gServer.gServerConfig.comm.computerName.clear();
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
    // A camera picture starts here: the transport's event reaches the main window's procedure
    // (qzTransportWndProc), then the link's event handler, which fetches the image into the
    // camera's frame buffer and draws it through gLinkHooks.drawCameraImage (installMosaic).
    h.transportEvent = [](uint8_t link, uint16_t code, intptr_t detail) {
        // Only link 1 goes to the modem handler; every other value is handled as the network, the
        // same split eventText uses below.
        if (link == 1)
            qzHandleModemEvent(code, detail);
        else
            qzHandleNetEvent(code, detail);
    };
    // qzSendCommand sends through transportLinks() from here on; uninstall clears the sender only
    // while it is still this one.
    setLinkSender(&transportLinks());
    // Paired with enableRedialTimer(false) in uninstallLinkEngine.
    enableRedialTimer(true);

    // The address book's connection attempts.
    gAddressBookLinks.dialCall = [](int32_t device, int32_t dialMode, const std::string& number) {
        // The dial mode arrives as int32_t and is narrowed to char for the modem port.
        return modemPort().dialCall(device, static_cast<char>(dialMode), number);
    };
    // A connection the operator starts is always logged on through the logon window: a logon
    // kept from an automatic reconnection that failed must not carry over to another server.
    gAddressBookLinks.startNetwork = [](const std::string& host, int32_t port) {
        // The flags are set and the kept logon wiped before the network start, so the post-connect
        // sequence of this connection already sees them.
        gLink.gInteractiveLogon = -1;
        gLink.gAutoReconnect = 0;
        qzWipeLogin();
        // The address book gets true exactly when qzStartNetwork returns -1.
        return qzStartNetwork(host, port) == -1;
    };

    // The post-connect sequence on the server's peer identification, with what it takes from the
    // link and the windows the link reaches.
    gLinkHooks.postConnect = [](StationLink link, int32_t socket) {
        // The link enum is narrowed to the uint8_t link number, and transportLinks() is passed for
        // both of the link-side parameters.
        qzPostConnect(static_cast<uint8_t>(link), socket, transportLinks(), transportLinks());
    };
    PostConnectHooks& p = gPostConnectHooks;
    p.linkPhase = [] { return gLink.gLinkPhase; };
    p.eventText = [](uint8_t link, int code) {
        // Same mapping as transportEvent: 1 is the modem, any other number the network.
        return linkEventText(link == 1 ? StationLink::Modem : StationLink::Network, code);
    };
    p.takeConnectionSlot = [](const std::string& name, int32_t socket) {
        return qzAccessConnectionSlot(ConnectionTake, name, socket);
    };
    // Only the value 1 counts as recording at the drop.
    p.recordingAtDrop = [] { return gLink.gRecordingAtDrop == 1; };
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
    // Another sender installed since then is left in place.
    if (linkSender() == &transportLinks()) setLinkSender(nullptr);
    // Assigning a default AddressBookLinks clears dialCall and startNetwork together.
    gAddressBookLinks = AddressBookLinks {};
    gLinkHooks.postConnect = nullptr;
    PostConnectHooks& p = gPostConnectHooks;
    p.linkPhase = nullptr;
    p.eventText = nullptr;
    p.takeConnectionSlot = nullptr;
    p.recordingAtDrop = nullptr;
    enableRedialTimer(false);
    setLinkWindow(0);
}

// --- The mosaic and the server's command records -------------------------------------------------

void installMosaic()
{
    StationHooks& station = gStationHooks;
    // The main window's clear and layout reach the mosaic only through these two hooks.
    station.clearMosaic = [] { qzClearMosaic(); };
    station.layoutMosaic = [](uint8_t style, uint8_t camera) { qzLayoutMosaic(style, camera); };

    LinkHooks& link = gLinkHooks;
    // The picture in the camera's frame buffer drawn (and recorded) into its tile's draw target,
    // which the tile's picture box paints.
    link.drawCameraImage = [](uint8_t camera) { return drawReceivedImage(camera); };
    link.resetTile = [](int tile) {
        // With no mosaic control attached the reset does nothing; otherwise the tile's picture is
        // cleared and then the tile disabled.
        if (MosaicControl* mosaic = remotePorts().mosaic) {
            mosaic->clearTile(tile);
            mosaic->setTileEnabled(tile, false);
        }
    };
    // The same Form_MouseMove call the bars' own close buttons use (stationBarLinks).
    link.closeSlideBars = [] { Form_MouseMove(0, 0, 1, 1); };
    link.setMainCaption = [](const std::string& caption) {
        // The caption is set only while a mosaic view is attached.
        if (MosaicView* view = mosaicPorts().view) view->setCaption(caption);
    };

    gPostConnectHooks.setDefaultStyle = [](uint8_t style) { gMosaic.gDefaultStyle = style; };
    // Copies the std::function, so both tables hold the same caption setter; uninstallMosaic
    // clears both copies.
    gPostConnectHooks.setMasterCaption = link.setMainCaption;
}

void uninstallMosaic()
{
    gStationHooks.clearMosaic = nullptr;
    gStationHooks.layoutMosaic = nullptr;
    LinkHooks& link = gLinkHooks;
    link.drawCameraImage = nullptr;
    link.resetTile = nullptr;
    link.closeSlideBars = nullptr;
    link.setMainCaption = nullptr;
    gPostConnectHooks.setDefaultStyle = nullptr;
    gPostConnectHooks.setMasterCaption = nullptr;
}

void installServerCommands()
{
    LinkHooks& link = gLinkHooks;
    link.handleCommandRecord = [] { qzHandleCommandRecord(); };
    link.updateServerStatusPanels = [] { qzUpdateServerStatusPanels(); };
    // The link reads local recording's flag through this hook; post.startLocalRecording below sets
    // it to 1.
    link.localRecording = [] { return localRecording().recordingFlag(); };
    link.hideOutputsPanel = [] {
        // The outputs panel is hidden only when gToolBarVerticalLoaded is -1 and a left bar is
        // attached.
        if (gMaster.gToolBarVerticalLoaded == -1 && remotePorts().leftBar)
            remotePorts().leftBar->setPanelVisible("Output_Serv", false);
    };

    PostConnectHooks& post = gPostConnectHooks;
    post.updateServerStatusPanels = [] { qzUpdateServerStatusPanels(); };
    post.setImageQuality = [](uint8_t quality) { gRemote.gImageQuality = quality; };
    // The camera number is narrowed to int16_t for qzSetCameraStream.
    post.startCameraStream = [](int camera) { qzSetCameraStream(static_cast<int16_t>(camera), -1, 0, 0); };
    post.startLocalRecording = [] { localRecording().setRecordingFlag(1); };
    post.raiseAlarmBanner
        = [](int16_t device, int16_t input) { stationAlerts().qzAlertAlarm(AlertRaise, device, input); };
    post.raisePanicBanner
        = [](int16_t device, int16_t input) { stationAlerts().qzAlertPanic(AlertRaise, device, input); };
    post.raiseMessageBanner = [](const std::string& message1252) {
        // The server's text is trimmed of field padding and converted from CP-1252 to UTF-8 before
        // the banner shows it.
        stationAlerts().qzAlertError(cp1252ToUtf8(trimField(message1252)), 0);
    };
}

void uninstallServerCommands()
{
    LinkHooks& link = gLinkHooks;
    link.handleCommandRecord = nullptr;
    link.updateServerStatusPanels = nullptr;
    link.localRecording = nullptr;
    link.hideOutputsPanel = nullptr;
    PostConnectHooks& post = gPostConnectHooks;
    post.updateServerStatusPanels = nullptr;
    post.setImageQuality = nullptr;
    post.startCameraStream = nullptr;
    post.startLocalRecording = nullptr;
    post.raiseAlarmBanner = nullptr;
    post.raisePanicBanner = nullptr;
    post.raiseMessageBanner = nullptr;
}

// --- Local recording -----------------------------------------------------------------------------

void installRecorder(RecorderParts parts)
{
    // Uninstalling first lets a second installRecorder replace the first recorder;
    // uninstallRecorder returns at once when none is installed.
    uninstallRecorder();
    auto& recorder = installedRecorder();
    recorder = makeStationRecorder(std::move(parts));
    // The remote commands reach the recorder through this pointer; uninstallRecorder clears it
    // only if it still points at this recorder.
    remotePorts().recording = recorder.get();

    gStationHooks.stopRecording = [] { localRecording().qzStopRecording(); };
    gStationHooks.viewFileDue = [] {
        // Sets gViewFileDue to -1; without a recorder the hook does nothing, so callers need not
        // check.
        if (ImageRecorder* r = stationRecorder()) r->state().gViewFileDue = -1;
    };
    gStationHooks.recordingTick = [] {
        if (ImageRecorder* r = stationRecorder()) r->measureFreeSpace();
    };
    // Without a recorder the result is std::nullopt, which a caller can tell apart from a measured
    // 0 percent.
    gStationHooks.diskUsagePercent
        = [](const std::string& drive, uint8_t reservePercent) -> std::optional<double> {
        ImageRecorder* r = stationRecorder();
        if (!r) return std::nullopt;
        return r->qzGetDiskUsagePercent(drive, reservePercent);
    };
    // After each connection: the server's folders scanned, and the first image measures the unit.
    gPostConnectHooks.prepareRecording = [](const std::string& subPath1252) {
        // Runs after each connection with the server's sub-path in CP-1252.
        ImageRecorder* r = stationRecorder();
        if (!r) return;
        r->qzScanImageDisks(gStationConfig.disk, subPath1252);
        r->state().gUnitUsed = FixedPoint4 {};
        r->state().gUnitQuota = FixedPoint4 {};
    };
}

void uninstallRecorder()
{
    auto& recorder = installedRecorder();
    if (!recorder) return;
    // The pointer and the hooks are cleared before reset, so nothing is left pointing at the
    // destroyed recorder.
    if (remotePorts().recording == recorder.get()) remotePorts().recording = nullptr;
    gStationHooks.stopRecording = nullptr;
    gStationHooks.viewFileDue = nullptr;
    gStationHooks.recordingTick = nullptr;
    gStationHooks.diskUsagePercent = nullptr;
    gPostConnectHooks.prepareRecording = nullptr;
    recorder.reset();
}

ImageRecorder* stationRecorder()
{
    auto& recorder = installedRecorder();
    // Hands out the ImageRecorder inside the StationRecorder, not the StationRecorder itself.
    return recorder ? &recorder->recorder() : nullptr;
}

// --- Windows -------------------------------------------------------------------------------------

void installAddressBookWindow(QWidget* owner)
{
    // QPointer turns null when the owner is destroyed, so a window opened later gets no parent
    // instead of a dangling one.
    QPointer<QWidget> guard(owner);
    gStationHooks.showAddressBook = [guard] {
        // The flag is cleared before the address book opens, so the hook returns true only when
        // the flag became nonzero while it was shown.
        gAddressBook.gCatEndConnecting = 0;
        showAddressBook(guard.data());
        return gAddressBook.gCatEndConnecting != 0;
    };
}

void installLoginWindow(QWidget* owner)
{
    QPointer<QWidget> guard(owner);
    gPostConnectHooks.showLogin = [guard] {
        // Modal; exec returns when the operator closes the logon window.
        FrmLoginWindow window(guard.data());
        window.exec();
    };
}

void installAccountMessages(QWidget* owner)
{
    // The account checks read the station's one clock.
    setAccountClock([] { return stationNow(); });
    QPointer<QWidget> guard(owner);
    setAccountMessageSink([guard](int textNumber, uint8_t messageMode) {
        // FrmMsgBox reads the text number from gMsgBoxTextId, so it is set before showMessage;
        // AccountMessageModal maps to 1 and every other mode to 0.
        gMsgBoxTextId = static_cast<int16_t>(textNumber);
        FrmMsgBox::showMessage(messageMode == AccountMessageModal ? 1 : 0, guard.data());
    });
}

void installStationAlerts(StationAlertsWindow& alerts, FrmMasterWindow& window)
{
    // The remote commands raise alerts through this pointer into the alerts window;
    // uninstallStationAlerts clears it if unchanged.
    remotePorts().alerts = &alerts.alerts();
    setStationSound(&alerts.audio());
    resetKeyboardControl();
    // Tiles 0 to 31 each get the keyboard camera control on their picture box.
    for (int tile = 0; tile < 32; ++tile)
        installTileKeys(window.PctImagem(tile), tile);

    // The sounds of the connection and of its end, and the end's clearing of the alerts.
    gLinkHooks.playSound = [](const std::string& file) { qzPlaySound(1, 0, "\\SYSTEM\\" + file); };
    gPostConnectHooks.playSound
        = [](int sound) { qzPlaySound(1, 0, "\\SYSTEM\\NORV_SD" + std::to_string(sound) + ".SYS"); };
    MasterAlerts* master = &alerts.alerts();
    // Captures the alerts window's MasterAlerts; uninstallStationAlerts clears the hook while that
    // window still exists.
    gLinkHooks.clearAlerts = [master] { master->clearAllAlerts(); };
}

void uninstallStationAlerts(StationAlertsWindow& alerts)
{
    gLinkHooks.playSound = nullptr;
    gPostConnectHooks.playSound = nullptr;
    gLinkHooks.clearAlerts = nullptr;
    // The sound and the alerts pointer are cleared only if they still belong to this alerts
    // window.
    if (stationSound() == &alerts.audio()) setStationSound(nullptr);
    if (remotePorts().alerts == &alerts.alerts()) remotePorts().alerts = nullptr;
}

void installCameraWindows(CameraWindows& windows)
{
    // The hooks capture `windows` by reference, so the CameraWindows must outlive them; the
    // destructor uninstalls them before resetting Parts::cameras.
    mosaicPorts().showPtzWindow = [&windows](int) { windows.ptz.open(); };
    mosaicPorts().adjustPreview = [&windows] { return windows.adjust.preview(); };
    keyboardPtzPorts().showPtzState = [&windows](uint8_t camera) { windows.ptz.showPtzState(camera); };
    remotePorts().showPictureAdjust = [&windows](int camera) { windows.adjust.answer(camera); };
    remotePorts().panelRequestSent = [&windows] { windows.panel.requestSent(); };

    gLinkHooks.repaintAdjustPreview = [&windows] { windows.adjust.repaintPreview(); };
    gLinkHooks.closeControlPanel = [&windows] { windows.panel.close(); };
    // Every window that works on the server's link closes with it: the chat too.
    gLinkHooks.closeServerWindows = [&windows] {
        // Closes the chat together with the PTZ and picture-adjust windows when the link ends.
        closeChatWindow();
        windows.ptz.close();
        windows.adjust.close();
    };
}

void uninstallCameraWindows()
{
    mosaicPorts().showPtzWindow = nullptr;
    mosaicPorts().adjustPreview = nullptr;
    keyboardPtzPorts().showPtzState = nullptr;
    remotePorts().showPictureAdjust = nullptr;
    remotePorts().panelRequestSent = nullptr;
    gLinkHooks.repaintAdjustPreview = nullptr;
    gLinkHooks.closeControlPanel = nullptr;
    gLinkHooks.closeServerWindows = nullptr;
}

void installChatWindow(QWidget* owner, const ChatPorts& ports)
{
    QPointer<QWidget> guard(owner);
    // `ports` is captured by value; each received message shows the chat window over the owner and
    // passes its socket to qzAddChatRx.
    gLinkHooks.showChat = [guard, ports](int32_t socket) {
        showChatWindow(guard.data(), ports).controller().qzAddChatRx(socket);
    };
    gLinkHooks.refreshChatDestinations = [] {
        // Does nothing while no chat window is open.
        if (FrmChatWindow* w = openChatWindow()) w->controller().qzCmbConnection();
    };
}

void uninstallChatWindow()
{
    gLinkHooks.showChat = nullptr;
    gLinkHooks.refreshChatDestinations = nullptr;
}

void installMonitorWindow(QWidget* owner, MonitorLinks& links)
{
    QPointer<QWidget> guard(owner);
    // `links` is captured by reference; StationWiring passes Parts::monitorLinks, which lives as
    // long as the wiring.
    gStationHooks.showConnectionMonitor = [guard, &links] { showMonitorWindow(guard.data(), links); };
    gLinkHooks.closeConnectionMonitor = [] { closeMonitorWindow(); };
    // Both the link engine and the post-connect sequence can close the monitor.
    gPostConnectHooks.closeConnectionMonitor = [] { closeMonitorWindow(); };
    // The redial lines are written only while the monitor is open.
    gLinkHooks.showRedialFrame = [](bool visible) {
        if (FrmMonitorCommWindow* w = openMonitorWindow()) w->showRedialFrame(visible);
    };
    gLinkHooks.setRedialAttempts = [](const std::string& text) {
        if (FrmMonitorCommWindow* w = openMonitorWindow()) w->setRedialAttempts(text);
    };
    gLinkHooks.showRedialCountdown = [](const std::string& text, bool givenUp) {
        if (FrmMonitorCommWindow* w = openMonitorWindow()) w->showRedialCountdown(text, givenUp);
    };
    gLinkHooks.hideRedialCountdown = [] {
        if (FrmMonitorCommWindow* w = openMonitorWindow()) w->hideRedialCountdown();
    };
}

void uninstallMonitorWindow()
{
    gStationHooks.showConnectionMonitor = nullptr;
    gLinkHooks.closeConnectionMonitor = nullptr;
    gPostConnectHooks.closeConnectionMonitor = nullptr;
    gLinkHooks.showRedialFrame = nullptr;
    gLinkHooks.setRedialAttempts = nullptr;
    gLinkHooks.showRedialCountdown = nullptr;
    gLinkHooks.hideRedialCountdown = nullptr;
}

const LocalSettingsDialogs* controlPanelDialogs()
{
    // nullptr outside a StationWiring's lifetime.
    return gJoinedDialogs;
}

// --- norvmon -------------------------------------------------------------------------------------

namespace {

// The monitor's Disconnect ends the link through the connection engine.
class EngineMonitorLinks final : public MonitorLinks {
public:
    // Both go to the same engine calls the main window's hooks use.
    void hangupModem() override { qzHangupModem(); }
    void disconnectNetwork() override { qzDisconnectNetwork(); }
};

} // namespace

// The parts the root creates and keeps for as long as the station runs.
struct StationWiring::Parts {
    // Shown monitors and the left bar refer to this object by reference.
    EngineMonitorLinks monitorLinks;
    // Filled in the constructor before installChatWindow copies it; the top bar's chat button
    // refers to this copy.
    ChatPorts chatPorts;
    // The communication dialog gets this raw pointer, so it is kept here for the wiring's
    // lifetime.
    std::unique_ptr<ModemLineList> modemLines;
    // gJoinedDialogs points here, and the CameraWindows are built with it.
    LocalSettingsDialogs dialogs;
    std::unique_ptr<CameraWindows> cameras;
    // The top bar's viewer button reaches the viewer through a pointer to this member.
    QtViewerProcess viewer;
};

namespace {

ChatPorts stationChatPorts()
{
    // Chat is allowed only when the account check, in right mode with no message shown, returns
    // AccountAllowed for RightChat.
    return { .sender = &transportLinks(),
        .mayChat =
            [] {
                return qzCheckUserAccount(AccountRightMode, AccountMessageNone, RightChat, {}, {}) == AccountAllowed;
            },
        .playChatSound = [] { qzPlaySound(1, 0, kChatSound); } };
}

// The station's own settings, offered by the control panel while no link is up.
LocalSettingsDialogs stationSettingsDialogs(FrmMasterWindow& window, ModemLineList* modemLines)
{
    // Each dialog lambda captures the main window by reference, so it must outlive the dialogs.
    return {
        .disks =
            [&window] {
                // gStationHooks.diskUsagePercent is copied when the disk window opens, so it
                // reflects the recorder installed at that moment.
                showDiskWindow(&window,
                    { .drives = [] { return driveList(*processPaths()); },
                        .capacity = [](const std::string& drive) { return _qzGetDiskSpace_Msc(drive.c_str(), 0); },
                        .usage = gStationHooks.diskUsagePercent,
                        .setDiskPanel =
                            [](const std::string& text) {
                                if (auto* panels = stationServices().statusPanels) panels->setPanelText("Disk", text);
                            } });
            },
        .communication =
            [&window, modemLines] {
                showCommWindow(&window,
                    { .lines = modemLines,
                        .computerName = []() -> std::optional<std::string> {
                            // A zero-filled 65-char buffer; std::nullopt unless the call returns
                            // 1, otherwise the text up to its first NUL.
                            std::array<char, 65> name {};
                            if (_qzGetNameComputer_Msc(name.data()) != 1) return std::nullopt;
                            return std::string(name.data());
                        },
                        .ownIp = [] { return net::localIpv4Address(); } });
            },
        .addressBook = [&window] { showAddressBook(&window); },
        .system =
            [&window] {
                showSystemWindow(&window,
                    { .shell = &qzMsc32Shell(), .stopApplication = [&window] { window.master().qzStopApplication(); } });
            },
    };
}

// What the slide-in bars' buttons open.
SlideBarLinks stationBarLinks(FrmMasterWindow& window, StationWiring::Parts& parts)
{
    // The lambdas below hold these references into Parts, which is why the destructor deletes the
    // bars before anything in Parts.
    CameraWindows& cameras = *parts.cameras;
    MonitorLinks& monitorLinks = parts.monitorLinks;
    const ChatPorts& chatPorts = parts.chatPorts;
    SlideBarLinks bars;
    bars.left.closeBar = [] { Form_MouseMove(0, 0, 1, 1); };
    bars.left.recordButton = [](bool pressed) { recordButtonClicked(pressed); };
    bars.left.showPtzWindow = [&cameras](int) { cameras.ptz.open(); };
    bars.left.unloadPtzWindow = [&cameras] { cameras.ptz.close(); };
    bars.left.showConnectionMonitor = [&window, &monitorLinks] { showMonitorWindow(&window, monitorLinks); };
    bars.left.unloadConnectionMonitor = [] { closeMonitorWindow(); };
    bars.top.showEventLog = [&window] {
        // The log window gets an empty user name while the userName hook is unset.
        showLogWindow(&window, [] { return gStationHooks.userName ? gStationHooks.userName() : std::string(); });
    };
    bars.top.showChat = [&window, &chatPorts] { showChatWindow(&window, chatPorts); };
    // The top bar closes by the same call as the left bar.
    bars.top.closeBar = bars.left.closeBar;
    bars.top.showControlPanel = [&cameras](bool linked) { cameras.panel.open(linked); };
    bars.top.showAbout = [&window] {
        FrmAboutN about(&window);
        about.exec();
    };
    bars.top.minimizeMain = [&window] { window.showMinimized(); };
    bars.top.endStation = [&window] { window.close(); };
    bars.top.viewer = &parts.viewer;
    return bars;
}

} // namespace

// Order matters: link engine and recorder first, then the mosaic view and the hooks that draw into
// it, then the windows, and the bars last because they reach into Parts.
StationWiring::StationWiring(FrmMasterWindow& window)
    : window_(window)
    , tiles_(new MosaicTiles(window))
    , alerts_(new StationAlertsWindow(window))
    , parts_(std::make_unique<Parts>())
{
    // Set first; the disk dialog's panel writer reads statusPanels when it runs.
    stationServices().statusPanels = &window;
    installLinkEngine();
    // The default RecorderParts are used; the recorder's hooks exist before the mosaic's drawing
    // step that records.
    installRecorder();

    // The view is attached before installMosaic so the caption and layout hooks find it.
    attachMosaicView(tiles_);
    installMosaic();
    MosaicTiles* tiles = tiles_;
    // A drawn tile repaints from its draw target.
    gLinkHooks.repaintTile = [tiles](int tile) { tiles->tile(tile)->update(); };
    installServerCommands();

    installAddressBookWindow(&window);
    installLoginWindow(&window);
    installAccountMessages(&window);
    installStationAlerts(*alerts_, window);
    installMonitorWindow(&window, parts_->monitorLinks);
    parts_->chatPorts = stationChatPorts();
    installChatWindow(&window, parts_->chatPorts);

    // The modem lines come before the dialogs that take their pointer, and the dialogs come before
    // the CameraWindows built from them.
    parts_->modemLines = stationModemLines(modemLinesLibrary());
    parts_->dialogs = stationSettingsDialogs(window, parts_->modemLines.get());
    gJoinedDialogs = &parts_->dialogs;
    parts_->cameras = std::make_unique<CameraWindows>(&window, parts_->dialogs);
    installCameraWindows(*parts_->cameras);

    // The bars are built last, once the camera windows, chat ports and monitor links they point at
    // exist.
    bars_ = new SlideBars(window, stationBarLinks(window, *parts_)); // owned by the window
    mosaicPorts().toolBars = bars_;
}

StationWiring::~StationWiring()
{
    // The tool-bar pointer is cleared only if it still points at these bars; deleting a Qt child
    // also removes it from its parent window.
    if (mosaicPorts().toolBars == bars_) mosaicPorts().toolBars = nullptr;
    delete bars_;
    uninstallCameraWindows();
    // The camera windows go only after uninstallCameraWindows cleared every hook that captured
    // them.
    parts_->cameras.reset();
    // Cleared before Parts, and with it the dialogs, are destroyed along with the wiring.
    gJoinedDialogs = nullptr;
    uninstallChatWindow();
    uninstallMonitorWindow();
    uninstallStationAlerts(*alerts_);
    setAccountMessageSink(nullptr);
    setAccountClock(nullptr);
    gPostConnectHooks.showLogin = nullptr;
    gStationHooks.showAddressBook = nullptr;
    uninstallServerCommands();
    gLinkHooks.repaintTile = nullptr;
    uninstallMosaic();
    attachMosaicView(nullptr);
    uninstallRecorder();
    uninstallLinkEngine();
    // The window is cleared from the status panels only if it is still the registered one.
    if (stationServices().statusPanels == &window_) stationServices().statusPanels = nullptr;
}

} // namespace qz::station
