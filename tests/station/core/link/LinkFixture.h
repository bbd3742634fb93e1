// A station with its link engine installed on a window of the test's own message loop: the
// transports post their events to it and the test pumps them, as the main window would. Every
// hook of the other windows records what it was asked to do.
#pragma once

#include "platform/messaging/MessageLoop.h"
#include "shared/Cp1252.h"
#include "station/StationFakes.h"
#include "station/core/FrameBuffers.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationHooks.h"
#include "station/core/TransportWndProc.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/link/Connecting.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkEngine.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/link/TransportPorts.h"
#include "station/core/messages/CommandRecord.h"
#include "station/core/postconnect/LoginState.h"
#include "station/core/postconnect/LogonGate.h"
#include "station/core/postconnect/PostConnect.h"
#include "station/core/snapshot/ServerTables.h"
#include "station/windows/addressbook/AddressBookLinks.h"
#include "station/windows/login/FrmLogin.h"
#include "station/wiring/StationWiring.h"
#include "tests/station/core/link/FakeModem.h"
#include "transport/common/EventTexts.h"
#include "transport/network/NetTransport.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace qz::test {

// What the station hands a transport, as a transport engine takes it.
inline OutgoingMessage outgoingOf(const LinkMessage& m, uint32_t socket = 0)
{
    OutgoingMessage out;
    out.command = m.command;
    out.slot = m.slot;
    // An empty payload becomes a null pointer; otherwise `out.data` points into `m`, which must
    // outlive `out`.
    out.data = m.data.empty() ? nullptr : m.data.data();
    out.length = m.length;
    out.quality = m.quality;
    out.width = m.width;
    out.heightOrValue = m.value;
    out.socket = socket;
    return out;
}

// The network transport's engine in place of the library, so that a test can run its ticks (the
// keep-alive counts 750 of them).
class EngineNetworkPort : public NetworkPort {
public:
    // Builds the real network transport with low priority off.
    EngineNetworkPort()
        : transport({ .lowPriority = false })
    {
    }
    int16_t initiate(
        QZ_HWND window, const std::string& host, int32_t port, int32_t mode, int32_t notify) override
    {
        // The call is recorded before the transport is asked, so a refused start still appears in
        // `calls`.
        calls.push_back("initiate " + host + " " + std::to_string(port));
        return transport.initiate(window, host.c_str(), static_cast<uint32_t>(port),
            static_cast<uint32_t>(mode), static_cast<uint32_t>(notify));
    }
    int16_t finish() override
    {
        calls.push_back("finish");
        return transport.finish();
    }
    std::string message(int32_t code) override
    {
        char text[kEventTextCapacity] {};
        // An unknown code gives an empty string, not an error.
        return copyEventText(kNetworkEventTexts, code, text) ? std::string(text) : std::string();
    }
    int16_t send(const LinkMessage& m, uint32_t socket) override
    {
        return transport.sendData(outgoingOf(m, socket));
    }
    int16_t getData(uint16_t command, uint16_t slot, uint32_t socket, std::span<uint8_t> buffer,
        uint32_t& length) override
    {
        // The buffer's size goes in as the limit, and the transport writes the length it fetched.
        length = static_cast<uint32_t>(buffer.size());
        return transport.getData(command, slot, socket, buffer.data(), &length);
    }

    NetTransport transport;
    std::vector<std::string> calls;
};

// Records the monitor's list: each line and whether it replaced the last one.
class RecordingMonitor : public MonitorList {
public:
    int count() const override { return static_cast<int>(lines.size()); }
    void clear() override { lines.clear(); }
    void add(const std::string& line) override { lines.push_back(line); }
    void replaceLast(const std::string& line) override
    {
        // Counts every replacement, and on an empty list it appends, so `replaced` can exceed the
        // number of changed lines.
        ++replaced;
        if (lines.empty())
            lines.push_back(line);
        else
            lines.back() = line;
    }
    void selectLast() override { }
    void showWindow() override { }
    std::vector<std::string> lines;
    int replaced = 0;
};

// A logon window with nothing behind it; `openKeyboard` reports that no keyboard opened.
class FakeLoginViewForLink : public LoginView {
public:
    void setTitle(const std::string&) override { }
    void focusUser() override { }
    void focusPassword() override { }
    void closeWindow() override { }
    bool openKeyboard() override { return false; }
    void closeKeyboard() override { }
};

class LinkTest : public StationTest {
protected:
    LinkTest()
        : hwnd(loop.createWindow([this](QZ_HWND, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
            otherMessages.push_back(msg);
            return 0;
        }))
    {
        resetLinkGlobals();
        resetFakeModem();
        // The holder owns the loaded library; the station keeps only the raw pointer, which the
        // destructor clears before the holder goes.
        modemPortHolder = modemLibrary("libqzfakemodem.so");
        setModemPort(modemPortHolder.get());
        setNetworkPort(&engine);

        // These registered ids are what `netEvent` and `modemEvent` send, so they must be set
        // before any event is sent.
        gMaster.gNetMessage = qzRegisterWindowMessage("Message_qzNTW32");
        gMaster.gModemMessage = qzRegisterWindowMessage("Message_qzCNX32");
        // The returned previous procedure is kept in `gOldWndProc`, where the link procedure hands
        // on the messages it does not handle.
        gMaster.gOldWndProc = setWindowProc(hwnd, qzTransportWndProc);
        setLinkWindow(hwnd);
        setLinkClock(&ticks);
        // The manual clock starts at 1000000 so that intervals computed by subtraction stay
        // positive.
        ticks.set(1000000);
        installLinkEngine();
        stationServices().monitorList = &monitor;
        // -1 marks the connection monitor as open, so links that end call its close hook.
        gMaster.gMonitorCommOpen = -1;
        gMaster.gAppState = 2;

        // Every camera frame gets its full buffer and starts with no image.
        for (auto& frame : gBuffers.gCameraFrameBuffers) {
            frame.buffer.allocate(kFrameBufferSize);
            frame.jpegSize = 0;
        }
        gBuffers.gSnapshotZipBuffer.allocate(kSnapshotZipBufferSize);
        recordHooks();
        // Port 0 stays until `connectFromAddressBook` puts in the test server's port.
        gAddressBook.gCatEndEntry = CatEndRecord {};
        gAddressBook.gCatEndEntry.code = 1;
        gAddressBook.gCatEndEntry.active = CatEndRecord::kInUse;
        gAddressBook.gCatEndEntry.name = "SERVIDOR";
        gAddressBook.gCatEndEntry.dataPhone = "5551234";
        gAddressBook.gCatEndEntry.host = "127.0.0.1";
        gAddressBook.gCatEndEntry.port = 0;
    }

    ~LinkTest() override
    {
        // Ends whatever the test left of the network link, the station's side included.
        qzDisconnectNetwork();
        // After the disconnect, the messages it posted are dispatched while the engine is still
        // installed. Only then are the engine and ports removed.
        pumpWaiting();
        uninstallLinkEngine();
        setNetworkPort(nullptr);
        setModemPort(nullptr);
        setLinkClock(nullptr);
        // Emptying the hooks drops the lambdas that capture `this`, which would dangle in the next
        // test.
        gLinkHooks = LinkHooks {};
        gPostConnectHooks = PostConnectHooks {};
        stationServices().monitorList = nullptr;
        resetLinkGlobals();
    }

    // Runs in both constructor and destructor, so each test starts and ends with empty slots, no
    // user or kept login, cleared server tables and a reset logon gate.
    static void resetLinkGlobals()
    {
        gLink = LinkState {};
        gMosaic.gCameraImageReady.fill(0);
        gMosaic.gAdjustMode = 9;
        gMosaic.gCurrentCamera = 1;
        gMaster.gCtlPanelDialog = 0;
        gMaster.gChatOpen = 0;
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        qzClearUser();
        qzWipeLogin();
        resetServerTables();
        resetLogonGate();
    }

    // Every hook records its call in `calls`.
    void recordHooks()
    {
        LinkHooks& h = gLinkHooks;
        // Every lambda below captures `this` through `note`, so the hooks are valid only while the
        // fixture lives.
        auto note = [this](std::string what) { calls.push_back(std::move(what)); };
        h.repaintTile = [note](int tile) { note("repaintTile " + std::to_string(tile)); };
        h.repaintAdjustPreview = [note] { note("repaintAdjustPreview"); };
        // Tiles are only counted, not logged in `calls`.
        h.resetTile = [this](int tile) { ++tilesReset, (void)tile; };
        // Logs the kind of the command record current at the moment of the call.
        h.handleCommandRecord = [note] { note("command " + std::to_string(gCommandRecord.kind)); };
        h.showChat = [note](int32_t socket) { note("chat " + std::to_string(socket)); };
        h.refreshChatDestinations = [note] { note("chatDestinations"); };
        h.closeConnectionMonitor = [note] { note("closeMonitor"); };
        h.closeControlPanel = [note] { note("closeControlPanel"); };
        h.closeServerWindows = [note] { note("closeServerWindows"); };
        h.closeSlideBars = [note] { note("closeSlideBars"); };
        h.hideOutputsPanel = [note] { note("hideOutputsPanel"); };
        h.clearAlerts = [note] { note("clearAlerts"); };
        h.playSound = [note](const std::string& file) { note("sound " + file); };
        h.updateServerStatusPanels = [note] { note("statusPanels"); };
        h.setMainCaption = [note](const std::string& caption) { note("caption " + caption); };
        // Answers the fixture's `recording` as it is when asked, so a test can change it between
        // events.
        h.localRecording = [this] { return recording; };
        h.showRedialFrame
            = [note](bool visible) { note(visible ? "redialFrame shown" : "redialFrame hidden"); };
        h.setRedialAttempts = [note](const std::string& text) { note("attempts " + text); };
        h.showRedialCountdown = [note](const std::string& text, bool givenUp) {
            note(std::string(givenUp ? "givenUp " : "countdown ") + text);
        };
        h.hideRedialCountdown = [note] { note("countdown hidden"); };
        // What the post-connect sequence reaches of the same windows.
        PostConnectHooks& p = gPostConnectHooks;
        // The post-connect hooks share the link hooks' recorders. The numbered sound is written in
        // the same text as a file sound, so 4 logs "sound NORV_SD4.SYS" either way.
        p.closeConnectionMonitor = h.closeConnectionMonitor;
        p.playSound = [note](int sound) { note("sound NORV_SD" + std::to_string(sound) + ".SYS"); };
        p.updateServerStatusPanels = h.updateServerStatusPanels;
        p.setMasterCaption = h.setMainCaption;
        gStationHooks.clearMosaic = [note] { note("clearMosaic"); };
        gStationHooks.stopRecording = [note] { note("stopRecording"); };
    }

    // The logon window, as the operator types the user and password into it.
    void typeAtLogin(const std::string& user, const std::string& password)
    {
        // The user and password are captured by value. Each time the sequence opens the logon
        // window, a fresh form is loaded over a silent view and validated at once.
        gPostConnectHooks.showLogin = [this, user, password] {
            ++loginsShown;
            FakeLoginViewForLink view;
            FrmLogin login(view);
            login.Form_Load();
            login.qzValidateLogin(user, password);
        };
    }

    bool called(const std::string& what) const
    {
        // Matches whole entries only; "sound" does not find "sound NORV_SD4.SYS".
        return std::find(calls.begin(), calls.end(), what) != calls.end();
    }

    // Dispatches the window's messages until the condition holds; the events come from the
    // transport's worker, so this waits for them up to a limit.
    bool pumpUntil(const std::function<bool()>& done, int limitMs = 60000)
    {
        // The condition is checked before each pump, so one that already holds returns true
        // without dispatching. After `limitMs` with the condition still false, the answer is
        // false.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            loop.pumpOne(20);
        }
        return true;
    }
    // The operator connects by IP from the address book to a test recording server that calls
    // itself "CENTRAL"; true once the link is up.
    template <class Server> bool connectFromAddressBook(Server& server)
    {
        // Fails early if the server does not start or the address book's start is refused. The
        // link kind is set only after the start is accepted.
        if (!server.start()) return false;
        gAddressBook.gCatEndEntry.name = "CENTRAL";
        gAddressBook.gCatEndEntry.port = server.port();
        if (!gAddressBookLinks.startNetwork(gAddressBook.gCatEndEntry.host, gAddressBook.gCatEndEntry.port))
            return false;
        gLink.gLinkKind = 2;
        return pumpUntil([] { return gLink.gNetLinkUp == 1; });
    }
    // Dispatches what is waiting, without waiting for more.
    void pumpWaiting()
    {
        // Stops at the first pump that dispatched nothing.
        while (loop.pumpOne(0)) { }
    }

    // Sent, not posted, so the transport procedure has handled the event when this returns.
    void netEvent(uint16_t code, intptr_t detail) { sendMessage(hwnd, gMaster.gNetMessage, code, detail); }
    void modemEvent(uint16_t code, intptr_t detail)
    {
        sendMessage(hwnd, gMaster.gModemMessage, code, detail);
    }

    std::string lastLine() const { return monitor.lines.empty() ? std::string() : monitor.lines.back(); }

    // Declared before `hwnd` so the loop exists when the constructor's initializer creates the
    // window.
    MessageLoop loop;
    QZ_HWND hwnd;
    std::vector<uint32_t> otherMessages;
    ManualClock ticks;
    EngineNetworkPort engine;
    // Owns the fake modem library bound by name; the station holds only the pointer given to
    // `setModemPort`.
    std::unique_ptr<ModemPort> modemPortHolder;
    RecordingMonitor monitor;
    std::vector<std::string> calls;
    int tilesReset = 0;
    int loginsShown = 0;
    uint8_t recording = 0;
};

} // namespace qz::test
