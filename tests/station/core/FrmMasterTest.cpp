/*
 * Drives FrmMaster through Form_Initialize, Form_Load, Form_Activate and Form_Unload and checks
 * the display checks, the hooks on the transports' window messages, the start sequence, stop
 * signals, the shut-down order and what is left on disk. A real MessageLoop window stands behind
 * the fake view; its procedure records each message it gets and answers 7, so a message the
 * station takes never reaches it. The station hooks and the view append to one events list, giving
 * the order of calls across both. Some hooks sample the link state at the moment they run, showing
 * what still worked then.
 */
#include "station/core/FrmMaster.h"
#include "platform/messaging/MessageLoop.h"
#include "shared/Cp1252.h"
#include "station/StationFakes.h"
#include "station/core/LinkState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationFile.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"
#include "station/core/postconnect/LinkWatch.h"
#include "station/core/snapshot/ServerTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// Answers display queries from its fields and writes splash, hide and end into the shared events
// list; onSplash and onHide run inside those calls, which is how tests act in the middle of the
// start or the shut-down.
class FakeView : public MasterView {
public:
    explicit FakeView(std::vector<std::string>& events, QZ_HWND hwnd)
        : events_(events)
        , hwnd_(hwnd)
    {
    }
    int twipsPerPixel() const override { return twips; }
    int screenWidthPixels() const override { return width; }
    int screenHeightPixels() const override { return height; }
    QZ_HWND handle() override { return hwnd_; }
    void placeWindow(int left, int top, int w, int h) override { placed = { left, top, w, h }; }
    std::optional<std::pair<int, int>> secondScreenOrigin() const override { return second; }
    void showSplash() override
    {
        events_.push_back("splash");
        if (onSplash) onSplash();
    }
    void disableAndHide() override
    {
        events_.push_back("hide");
        if (onHide) onHide();
    }
    void endProgram() override { events_.push_back("end"); }

    int twips = 15, width = 1024, height = 768;
    std::optional<std::pair<int, int>> second;
    std::array<int, 4> placed {};
    std::function<void()> onHide;
    std::function<void()> onSplash;

private:
    // A reference into the fixture's list, so the view must not outlive the fixture.
    std::vector<std::string>& events_;
    QZ_HWND hwnd_;
};

class FrmMasterTest : public StationTest {
protected:
    // Members are built in declaration order, so loop exists before hwnd is created from it, and
    // events and hwnd exist before view.
    FrmMasterTest()
        : hwnd(loop.createWindow([this](QZ_HWND, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
            received.push_back(msg);
            // 7 marks a message that got through; transport messages the station takes answer 0.
            return 7;
        }))
        , view(events, hwnd)
    {
        qzCreateSystemFiles(-1);
        loadStationConfig();
        fs::create_directories(backupDir());
        // Each hook records its call; disconnectNetwork and finishModem also record the link state
        // at that moment.
        gStationHooks.clearMosaic = [this] { events.push_back("clearMosaic"); };
        gStationHooks.layoutMosaic = [this](uint8_t style, uint8_t camera) {
            events.push_back("layoutMosaic " + std::to_string(style) + " " + std::to_string(camera));
        };
        gStationHooks.startModem
            = [this](uint8_t mode) { events.push_back("startModem " + std::to_string(mode)); };
        gStationHooks.hangupModem = [this] { events.push_back("hangupModem"); };
        gStationHooks.showAddressBook = [this] {
            events.push_back("addressBook");
            // The answer says whether a connection is under way; tests set connecting before the
            // start.
            return connecting;
        };
        gStationHooks.showConnectionMonitor = [this] { events.push_back("monitor"); };
        gStationHooks.stopRecording = [this] { events.push_back("stopRecording"); };
        gStationHooks.disconnectNetwork = [this] { events.push_back("disconnectNetwork" + linkState()); };
        gStationHooks.finishModem = [this] { events.push_back("finishModem" + linkState()); };
        gStationHooks.linkTick = [this] { events.push_back("tick"); };
    }

    // Whether transport events still reach the station and have buffers to land in.
    std::string linkState()
    {
        received.clear();
        // A network message with fixed parameters: if the station's hook takes it, the window
        // procedure never records it.
        sendMessage(hwnd, gMaster.gNetMessage, 7059, 1);
        const bool hooked = received.empty();
        const bool buffers
            = gBuffers.gCameraFrameBuffers[1].buffer.allocated() && gBuffers.gSnapshotZipBuffer.allocated();
        return std::string(hooked ? " hooked" : " unhooked") + (buffers ? " buffers" : " freed");
    }

    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        std::string all = readFile(eventLogPath(gStationConfig.logIndex));
        // Each pass takes one CR LF line, strips its date and time and decodes it from
        // Windows-1252, then erases it with its line end.
        for (std::size_t p; (p = all.find("\r\n")) != std::string::npos; all.erase(0, p + 2))
            lines.push_back(cp1252ToUtf8(all.substr(22, p - 22))); // after "[dd/mm/yyyy hh:mm:ss] "
        return lines;
    }

    // The first timer created is the link timer; tests that make several masters clear created
    // first.
    FakeTimer& linkTimer() { return *timers.created.at(0); }

    MessageLoop loop;
    std::vector<uint32_t> received;
    std::vector<std::string> events;
    QZ_HWND hwnd;
    FakeView view;
    bool connecting = false;
};

TEST_F(FrmMasterTest, DisplayChecks)
{
    struct Case {
        const char* name;
        int twips, width, height, depth;
        int16_t resolutionResult;
        int message; // 0: the window goes on
        bool switched;
    };
    // Widths are pixels times twips: 1024 x 15 = 15360 and 768 x 15 = 11520. A 1280x1024 screen is
    // switched to 1024x768 and, when the window goes on, switched back on unload; a refused switch
    // ends with message 585.
    const Case cases[] = {
        { "1024x768 true colour", 15, 1024, 768, 32, 1, 0, false },
        { "large fonts", 12, 1024, 768, 32, 1, 501, false },
        { "1280x1024 is switched", 15, 1280, 1024, 32, 1, 0, true },
        { "switch refused", 15, 1280, 1024, 32, 0, 585, true },
        { "16-bit colour", 15, 1024, 768, 16, 1, 502, false },
        { "24-bit colour", 15, 1024, 768, 24, 1, 0, false },
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        system.calls.clear();
        // Cleared so one case's switch or window hook does not carry into the next.
        gMaster.gResolutionChanged = 0;
        gMaster.gOldWndProc = nullptr;
        view.twips = c.twips, view.width = c.width, view.height = c.height;
        system.depth = static_cast<int16_t>(c.depth);
        system.resolutionResult = c.resolutionResult;
        FrmMaster master(view);
        // Initialize answers false exactly when a message box was shown.
        EXPECT_EQ(master.Form_Initialize(), c.message == 0) << c.name;
        if (c.message) {
            ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
            EXPECT_EQ(boxes.shown[0].text, stationText(c.message)) << c.name;
            EXPECT_EQ(boxes.shown[0].style, uint32_t(MsgCritical)) << c.name;
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << c.name;
            EXPECT_EQ(gMaster.gScreenWidth, 15360);
            EXPECT_EQ(gMaster.gScreenHeight, 11520);
            master.Form_Unload(); // unhooks for the next case
        }
        EXPECT_EQ(gMaster.gResolutionChanged == -1, c.switched) << c.name;
        if (c.switched) {
            EXPECT_EQ(system.calls.at(0), "changeResolution 1024x768") << c.name;
            EXPECT_EQ(gMaster.gOldScreenWidth, 1280);
            EXPECT_EQ(gMaster.gOldScreenHeight, 1024);
        }
        if (c.switched && c.message == 0) {
            EXPECT_EQ(system.calls.back(), "changeResolution 1280x1024") << c.name;
        }
    }
}

TEST_F(FrmMasterTest, TransportMessagesAreRegisteredAndHookedUntilUnload)
{
    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    // Both are registered window messages, whose numbers the system gives out from 0xC000 up.
    EXPECT_EQ(gMaster.gModemMessage, qzRegisterWindowMessage("Message_qzCNX32"));
    EXPECT_EQ(gMaster.gNetMessage, qzRegisterWindowMessage("Message_qzNTW32"));
    EXPECT_GE(gMaster.gNetMessage, 0xC000u);

    // While hooked, both transport messages answer 0 and never reach the window procedure.
    EXPECT_EQ(sendMessage(hwnd, gMaster.gNetMessage, 7026, 5), 0);
    EXPECT_EQ(sendMessage(hwnd, gMaster.gModemMessage, 6000, 0), 0);
    EXPECT_EQ(sendMessage(hwnd, kMsgKeyDown, 13, 0), 7); // everything else passes on
    EXPECT_EQ(received, std::vector<uint32_t> { kMsgKeyDown });

    // Unhooking happens on unload, after a load.
    master.Form_Load();
    master.Form_Unload();
    received.clear();
    EXPECT_EQ(sendMessage(hwnd, gMaster.gNetMessage, 7026, 5), 7);
    EXPECT_EQ(received, std::vector<uint32_t> { gMaster.gNetMessage });
}

TEST_F(FrmMasterTest, LoadPlacesTheWindowAndSetsTheInitialState)
{
    // Load copies the selected camera to the current one, clears the readiness flags, resets the
    // signal states, rewrites the tile order and moves the modem state from 0 to 2, as checked
    // below.
    gStationConfig.selectedCamera = 12;
    gMosaic.gCameraImageReady[5] = -1;
    gServer.gTileOrder[2] = 30; // camera 3's tile
    gLink.gModemState = 0;
    bool reset = false;
    gStationHooks.resetOnLoad = [&] { reset = true; };
    fs::create_directories(programDir() / "TEMP");
    writeFile(programDir() / "TEMP" / "qzZipTmp.ZIP", "old");

    // A second screen starting 15360 twips to the right, so monitor 2 is placed there.
    view.second = std::pair<int, int> { 15360, 0 };
    for (uint8_t monitor : { 1, 2 }) {
        gCommandLine.gMonitorNumber = monitor;
        FrmMaster master(view);
        ASSERT_TRUE(master.Form_Initialize());
        master.Form_Load();
        // Both cases get the first screen's full size in twips.
        EXPECT_EQ(view.placed, (std::array<int, 4> { monitor == 1 ? 0 : 15360, 0, 15360, 11520 }));
        master.Form_Unload();
    }
    EXPECT_TRUE(reset);
    EXPECT_EQ(gMosaic.gCurrentCamera, 12);
    EXPECT_EQ(gMosaic.gCameraImageReady[5], 0);
    EXPECT_EQ(gServer.gTileOrder[2], 3);
    EXPECT_EQ(gMosaic.gCameraSignalOk[32], -1);
    EXPECT_EQ(gLink.gModemState, 2);
    EXPECT_EQ(gMaster.gAppState, 0);
}

// "Monitor_2" on a display of one screen: the station works on that screen, its bars too, and the
// log says why once.
TEST_F(FrmMasterTest, Monitor2WithoutASecondScreenOpensOnTheFirst)
{
    // The command-line state is global and not reset by the fixture, so the test sets it and puts
    // it back.
    gCommandLine.gMonitorNumber = 2;
    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    EXPECT_EQ(view.placed, (std::array<int, 4> { 0, 0, 15360, 11520 }));
    // Load falls back to monitor 1 in the global itself, not only in the placement.
    EXPECT_EQ(gCommandLine.gMonitorNumber, 1);
    const std::vector<std::string> lines = logLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.starts_with("Monitor_2: "); }),
        1)
        << ::testing::PrintToString(lines);
    master.Form_Unload();
    gCommandLine.gMonitorNumber = 1;
}

TEST_F(FrmMasterTest, FirstActivationStartsTheStationOnce)
{
    // Modem mode 1, mosaic style 4 and camera 9 come back below as startModem 1 and layoutMosaic 4
    // 9; slot 2 on D: with a 50% reserve is the drive the hook knows.
    gStationConfig.comm.modem = 1;
    gStationConfig.mosaicStyle = 4;
    gStationConfig.selectedCamera = 9;
    gStationConfig.disk.selected[2] = -1;
    gStationConfig.disk.drive[2] = "D:";
    gStationConfig.disk.reservePercent[2] = 50;
    saveStationConfig();
    gStationHooks.diskUsagePercent = [](const std::string& drive, uint8_t reserve) -> std::optional<double> {
        // Any other drive or reserve gets no reading.
        return drive == "D:" && reserve == 50 ? std::optional<double>(42.25) : std::nullopt;
    };

    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    EXPECT_TRUE(master.Form_Activate());

    // The address book answers false here, so the modem is hung up instead of the monitor opening.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "splash", "clearMosaic", "layoutMosaic 4 9", "startModem 1", "addressBook", "hangupModem" }));
    EXPECT_EQ(gMaster.gAppState, 2);
    EXPECT_EQ(logLines(), std::vector<std::string> { "Carregou o sistema" });
    loadStationConfig();
    // The running mark is on disk while the station runs.
    EXPECT_EQ(gStationConfig.runningFlag, -1);
    for (const auto& frame : gBuffers.gCameraFrameBuffers)
        EXPECT_EQ(frame.buffer.size(), 102400u);
    EXPECT_EQ(gBuffers.gStampBuffer.size(), 327680u);
    EXPECT_EQ(gBuffers.gSnapshotZipBuffer.size(), 20480u);
    EXPECT_EQ(panels.texts["Disk"], "Disco D: (42,2%)"); // "0.0", halves to even
    EXPECT_EQ(panels.texts["User"], "");

    ASSERT_TRUE(linkTimer().active());
    // The link tick comes every second.
    EXPECT_EQ(linkTimer().interval(), 1000u);
    events.clear();
    // A tick reaches linkTick only through the timer, so firing it shows the timer is wired to it.
    linkTimer().fire();
    EXPECT_EQ(events, std::vector<std::string> { "tick" });

    // Later activations do nothing.
    events.clear();
    EXPECT_TRUE(master.Form_Activate());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(FrmMasterTest, AddressBookClosingWithAConnectionOpensTheMonitor)
{
    // With a connection under way the monitor opens after the address book and no hangupModem
    // follows.
    connecting = true;
    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    master.Form_Activate();
    // Style 6 and camera 1 come from the fresh configuration; with modem 0 there is no startModem.
    EXPECT_EQ(events,
        (std::vector<std::string> { "splash", "clearMosaic", "layoutMosaic 6 1", "addressBook", "monitor" }));
}

// A start after a crash: the mark is still set, so the log tells, and the mark stays until the
// next orderly end.
TEST_F(FrmMasterTest, CrashMarkLogsBeforeTheStart)
{
    // A mark left set on disk before the start is what a crash leaves.
    gStationConfig.runningFlag = -1;
    saveStationConfig();
    {
        FrmMaster master(view);
        ASSERT_TRUE(master.Form_Initialize());
        master.Form_Load();
        master.Form_Activate();
        EXPECT_EQ(logLines(),
            (std::vector<std::string> {
                "ERRO: o sistema não foi desligado corretamente", "Carregou o sistema" }));
        loadStationConfig();
        // Still set while running; only the orderly unload clears it.
        EXPECT_EQ(gStationConfig.runningFlag, -1);
        master.Form_Unload();
    }
    loadStationConfig();
    EXPECT_EQ(gStationConfig.runningFlag, 0);
}

// A stop signal is read wherever the start runs the event loop (the splash, the modem's waits, the
// address book), or before the first activation comes round: the station ends there once, its
// running mark cleared, and the start goes no further: nothing logged, marked or started after
// the end.
TEST_F(FrmMasterTest, StopSignalDuringTheStartEndsItThere)
{
    enum class At { BeforeActivation, Splash, ModemStart, AddressBook };
    struct Case {
        const char* name;
        At at;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        { "before the first activation", At::BeforeActivation, { "Desligou o sistema" } },
        { "splash", At::Splash, { "Desligou o sistema" } },
        { "modem answer mode", At::ModemStart, { "Carregou o sistema", "Desligou o sistema" } },
        { "address book", At::AddressBook, { "Carregou o sistema", "Desligou o sistema" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(eventLogPath(1), "");
        gStationConfig.runningFlag = 0;
        gStationConfig.comm.modem = 1;
        saveStationConfig();
        events.clear();
        // Each case makes its own master and timer, so created is cleared to keep linkTimer on
        // this case's timer.
        timers.created.clear();
        connecting = true; // the monitor would open after the address book

        FrmMaster master(view);
        // The lambda holds master by reference and master ends with the iteration, so onSplash is
        // cleared at the bottom of the loop.
        view.onSplash = c.at == At::Splash ? [&master] { master.unloadOnSignal(); } : std::function<void()>();
        // These replace the fixture's hooks for this case and send the stop signal at the chosen
        // point.
        gStationHooks.startModem = [&](uint8_t) {
            events.push_back("startModem");
            if (c.at == At::ModemStart) master.unloadOnSignal();
        };
        gStationHooks.showAddressBook = [&] {
            events.push_back("addressBook");
            if (c.at == At::AddressBook) master.unloadOnSignal();
            return connecting;
        };
        ASSERT_TRUE(master.Form_Initialize());
        master.Form_Load();
        if (c.at == At::BeforeActivation) master.unloadOnSignal();
        // Activate answers false once the signal has ended the station.
        EXPECT_FALSE(master.Form_Activate());

        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "end"); // nothing started after the end
        EXPECT_EQ(std::count(events.begin(), events.end(), "end"), 1);
        // A stop at the splash comes before "Carregou o sistema" is written; a later stop comes
        // after it.
        EXPECT_EQ(logLines(), c.logged);
        loadStationConfig();
        EXPECT_EQ(gStationConfig.runningFlag, 0);
        EXPECT_FALSE(linkTimer().active());
        EXPECT_FALSE(gBuffers.gCameraFrameBuffers[1].buffer.allocated());
        EXPECT_FALSE(gBuffers.gSnapshotZipBuffer.allocated());
        view.onSplash = nullptr;
    }
}

TEST_F(FrmMasterTest, NoMemoryForTheBuffersEndsAtOnce)
{
    int allocations = 0;
    // The gate counts every allocation and refuses from the 35th on.
    gAllocMemoryGate = [&](std::size_t) { return ++allocations <= 34; }; // the snapshot buffer fails
    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    EXPECT_FALSE(master.Form_Activate());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erro na alocação de memória.");
    // Neither hide nor any transport hook runs; the station ends right after the box.
    EXPECT_EQ(events, (std::vector<std::string> { "splash", "end" }));
    received.clear();
    sendMessage(hwnd, gMaster.gNetMessage, 7026, 0);
    EXPECT_EQ(received, std::vector<uint32_t> { gMaster.gNetMessage }); // unhooked
    EXPECT_FALSE(linkTimer().active());
    EXPECT_EQ(logLines(), std::vector<std::string> { "Carregou o sistema" }); // no shut-down ran
}

// TEMP found a link to the operator's own folder (planted where others can make entries in the
// program folder): the start and the end empty no file there; the start puts the station's own
// folder in the link's place.
TEST_F(FrmMasterTest, TempALinkIsNeverEmptied)
{
    // The link's target holds a file and a subfolder, as an operator's own folder would.
    const fs::path own = programDir() / "own";
    fs::create_directories(own / "work");
    writeFile(own / "doc.txt", "the operator's");
    fs::create_directory_symlink(own, programDir() / "TEMP");

    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    // symlink_status looks at TEMP itself, so this shows Load put a real folder in the link's
    // place.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(programDir() / "TEMP")));
    // The link is planted again so the unload's cleanup meets one too.
    fs::remove(programDir() / "TEMP");
    fs::create_directory_symlink(own, programDir() / "TEMP");
    master.Form_Unload();

    // The file and the subfolder both survive, so nothing was emptied through the link.
    EXPECT_EQ(readFile(own / "doc.txt"), "the operator's");
    EXPECT_TRUE(fs::is_directory(own / "work"));
}

TEST_F(FrmMasterTest, ShutDownOrder)
{
    // Modem 2 with networking on makes both transports stop; the 1280x1024 screen makes unload
    // restore that resolution.
    gStationConfig.comm.modem = 2;
    gStationConfig.comm.networkEnabled = 1;
    gStationConfig.dvrMode = -1;
    saveStationConfig();
    view.width = 1280, view.height = 1024;
    // Sampled at hide time, the link state shows the hooks and buffers already gone.
    view.onHide = [this] { events.push_back("hidden:" + linkState()); };

    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    // A file left in TEMP, which unload removes along with the folder.
    writeFile(programDir() / "TEMP" / "NORV_CTA.SYS", "accounts");
    master.Form_Activate();
    events.clear();
    system.calls.clear();

    master.Form_Unload();
    // The transports stop while their events can still land; the buffers go after them.
    EXPECT_EQ(events,
        (std::vector<std::string> { "stopRecording", "disconnectNetwork hooked buffers",
            "finishModem hooked buffers", "hide", "hidden: unhooked freed", "end" }));
    EXPECT_FALSE(linkTimer().active());
    EXPECT_EQ(system.calls,
        (std::vector<std::string> { "screenSaver 1", "changeResolution 1280x1024", "exitWindows 1" }));
    EXPECT_TRUE(gBuffers.gStampBuffer.allocated()); // kept until the program ends
    EXPECT_FALSE(fs::exists(programDir() / "TEMP"));

    // The closing line is written before the backup copy, so the backup holds it; so does the
    // cleared running mark.
    EXPECT_EQ(logLines(), (std::vector<std::string> { "Carregou o sistema", "Desligou o sistema" }));
    EXPECT_EQ(readFile(backupDir() / "RUDAV_1.LOG"), readFile(eventLogPath(1)));
    EXPECT_EQ(readFile(backupDir() / "RUDAV.SYS"), readFile(systemDir() / "RUDAV.SYS"));
    EXPECT_EQ(readFile(backupDir() / "RUDAV.SYS")[4], 0);
    // All ten logs are copied, not only the current one.
    for (int i = 2; i <= 10; ++i)
        EXPECT_TRUE(fs::exists(backupDir() / ("RUDAV_" + std::to_string(i) + ".LOG")));

    // A second close, or the options dialog's stop before it, runs nothing again.
    events.clear();
    // Both later calls find the station already stopped.
    master.Form_Unload();
    master.qzStopApplication();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(logLines().size(), 2u);
}

// Every link ends with the station, the modem's too: a logon window open over a modem link is told
// and closes, and the post-connect sequence behind it finds its link gone and goes no further.
TEST_F(FrmMasterTest, EveryLinkEndsWithTheStation)
{
    gStationConfig.comm.modem = 2;
    gStationConfig.comm.networkEnabled = 0;
    saveStationConfig();
    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    master.Form_Activate();
    // A modem link is up, so the ticket taken for it stands for the logon window's link.
    gLink.gModemState = 1;
    const LinkTicket logon = takeLinkTicket(1);
    int told = 0;
    // The watch counts how often it is told the link ended; once is expected.
    const LinkEndWatch window([&told] { ++told; });

    master.Form_Unload();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(linkStillUp(logon));
}

// The system options' stop ends the links and the link tick with them: a tick after it would
// start the modem again.
TEST_F(FrmMasterTest, OptionsStopEndsTheLinkTick)
{
    gStationConfig.comm.modem = 2;
    saveStationConfig();
    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    master.Form_Activate();
    ASSERT_TRUE(linkTimer().active());
    EXPECT_EQ(gLink.gLinksStopped, 0);
    // The options' stop marks the links stopped with -1 and stops the timer.
    master.qzStopApplication();
    EXPECT_FALSE(linkTimer().active());
    EXPECT_EQ(gLink.gLinksStopped, -1);
    // Load sets the mark back to 0.
    master.Form_Load(); // a window loaded anew starts with its links
    EXPECT_EQ(gLink.gLinksStopped, 0);
}

TEST_F(FrmMasterTest, NoTransportIsTouchedThatIsNotConfigured)
{
    // With neither transport configured, unload calls neither disconnectNetwork nor finishModem.
    gStationConfig.comm.modem = 0;
    gStationConfig.comm.networkEnabled = 0;
    saveStationConfig();
    // A read-only backup log from an earlier copy is overwritten all the same.
    writeFile(backupDir() / "RUDAV_3.LOG", "old");
    // Owner-read only, yet the backup copy still replaces it.
    fs::permissions(backupDir() / "RUDAV_3.LOG", fs::perms::owner_read, fs::perm_options::replace);
    FrmMaster master(view);
    ASSERT_TRUE(master.Form_Initialize());
    master.Form_Load();
    master.Form_Activate();
    events.clear();
    master.Form_Unload();
    EXPECT_EQ(events, (std::vector<std::string> { "stopRecording", "hide", "end" }));
    // Log 3 is empty in the fresh program folder, so its copy is empty too.
    EXPECT_EQ(readFile(backupDir() / "RUDAV_3.LOG"), "");
    // No exitWindows here, unlike ShutDownOrder.
    EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "exitWindows 1"), 0);
}

} // namespace
} // namespace qz::test
