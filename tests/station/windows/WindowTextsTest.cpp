// Every text of the station's tool bars, camera windows, dialogs and message boxes shows whole,
// measured offscreen with the fonts the project installs, and every window of its own has a fixed
// frame. Each window is opened in the state that
// shows the most of its texts: a network link up, a user with every right, a movable camera and
// an input/output module. With QZ_SHOT_DIR set each window is also saved there as a picture.
#include "station/core/LinkState.h"
#include "station/core/StationFile.h"
#include "station/core/StationText.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/TransportPorts.h"
#include "station/windows/DialogFakes.h"
#include "station/windows/FrmMsgBox.h"
#include "station/windows/QtServices.h"
#include "station/windows/adjust/FrmSourceWindow.h"
#include "station/windows/chat/FrmChatWindow.h"
#include "station/windows/commsettings/FrmSetCommEstacaoWindow.h"
#include "station/windows/ctlpanel/FrmCtlPanelWindow.h"
#include "station/windows/disk/FrmCfgDiskWindow.h"
#include "station/windows/log/FrmLogWindow.h"
#include "station/windows/monitor/FrmMonitorCommWindow.h"
#include "station/windows/ptz/FrmPTZOperWindow.h"
#include "station/windows/system/FrmSystemWindow.h"
#include "station/windows/toolbars/FrmToolBarHorizontalWindow.h"
#include "station/windows/toolbars/FrmToolBarVerticalRWindow.h"
#include "station/windows/toolbars/FrmToolBarVerticalWindow.h"
#include "station/windows/toolbars/ToolBarFixture.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace qz::test {
namespace {

// Sets up, for every parameterised case, the global station state in which windows show the most
// text, plus a fixed-size main widget that parents the tool bars.
class WindowTextsTest : public ToolBarTest {
public:
    WindowTextsTest()
    {
        main.setFixedSize(1024, 768);
        main.show();
        // A fresh fixture is built for each case, so these globals start over every time; the
        // destructor sets the three link values back to 0.
        gLink.gNetConnection = 1;
        gLink.gNetLinkUp = -1;
        gLink.gLinkKind = 2;
        // All connection slots are cleared before one is taken under the same name as the server's
        // computer name, so the link texts name a server.
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        qzAccessConnectionSlot(ConnectionTake, "SERVIDOR DA PORTARIA", 5);
        gServer.gServerConfig.comm.computerName = "SERVIDOR DA PORTARIA";
        // The current camera is 3 while its settings are written at index 2; it is named, movable
        // and PTZ-enabled with sixteen presets.
        gMosaic.gCurrentCamera = 3;
        gServer.gServerConfig.camera.cameraName[2] = "Entrada principal";
        gServer.gServerConfig.camera.cameraMovable[2] = 1;
        gServer.gServerConfig.camera.ptzEnabled[2] = 1;
        gServer.gServerConfig.ptz.kind[2] = PtzConfig::kKindSixteenPresets;
        // Every preset is marked defined and named "Posicao 1", "Posicao 2" and so on, so the PTZ
        // wide view has a name in every place.
        gServer.gPtzPresets[2].defined.fill(-1);
        for (std::size_t p = 0; p < gServer.gPtzPresets[2].name.size(); ++p)
            gServer.gPtzPresets[2].name[p] = "Posicao " + std::to_string(p + 1);
        addIoModule();
        // The station config is reset to defaults and saved here, so changes that one case makes
        // to gStationConfig do not reach the next.
        gStationConfig = defaultStationConfig();
        saveStationConfig();
    }
    ~WindowTextsTest() override
    {
        // Deletions posted by windows closed during the case run before the connection slots and
        // link values are cleared.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        gLink.gNetConnection = 0;
        gLink.gNetLinkUp = 0;
        gLink.gLinkKind = 0;
    }

    // The demo server's module: four named inputs and four named outputs.
    static void addIoModule()
    {
        // Only module 0 is filled in; four inputs and four outputs get enabled flags and names.
        IoModuleConfig& c = gServer.gIoModuleConfig[0];
        c.head.inUse = 1;
        c.head.enabled = -1;
        c.head.name = "Portaria";
        gServer.gIoModuleState[0].present = -1;
        gServer.gIoModuleState[0].kind = 5;
        c.input.inUse = 1;
        c.output.inUse = 1;
        const char* inputs[]
            = { "Porta da frente", "Portao da garagem", "Janela dos fundos", "Sensor do patio" };
        const char* outputs[] = { "Sirene", "Luz do patio", "Trava do portao", "Luz da fachada" };
        for (std::size_t i = 0; i < 4; ++i) {
            c.input.enabled[i] = 1;
            c.input.name[i] = inputs[i];
            c.output.enabled[i] = 1;
            c.output.name[i] = outputs[i];
        }
    }

    // The clipped texts of the window once shown and laid out, and a frame that is not fixed;
    // the window is kept for the test.
    std::vector<std::string> check(QWidget* window, const std::string& shot)
    {
        // Showing only when hidden lets one window be checked again after a change of view or
        // page.
        if (!window->isVisible()) window->show();
        // Events are processed first so the window is laid out before its texts are measured.
        QApplication::processEvents();
        // The picture file is named after the shot argument, so each page of a window gets its own
        // file.
        if (const char* dir = std::getenv("QZ_SHOT_DIR"))
            window->grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(shot) + ".png");
        std::vector<std::string> faults = clippedTexts(window);
        // The frame checks apply only to top-level windows; child widgets are checked for clipped
        // texts alone.
        if (window->isWindow()) {
            const auto frame = unfixedFrame(window);
            faults.insert(faults.end(), frame.begin(), frame.end());
            const auto first = firstShow.faults(window);
            faults.insert(faults.end(), first.begin(), first.end());
        }
        return faults;
    }

    // The cases in kWindows are free lambdas, so they reach the fixture's timers only through this
    // accessor.
    TimerFactory& windowTimers() { return timers; }

    FrameAtFirstShow firstShow;
    QWidget main;
    // Declared last, so these windows are destroyed before main and firstShow; the tool bars are
    // not held here, since they are children of main and go with it.
    std::vector<std::unique_ptr<QWidget>> windows;
};

// The windows with the steps that open them; each gives its clipped texts, page by page.
struct WindowCase {
    const char* name;
    // The list of clipped texts and frame faults; the case passes only when it is empty.
    std::function<std::vector<std::string>(WindowTextsTest&)> open;
};

// a is taken by value so a caller can write out = join(out, ...) without aliasing.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds W from the forwarded arguments and leaves ownership with the fixture until the test ends;
// the raw pointer is only for immediate use.
template <class W, class... Args> W* keep(WindowTextsTest& t, Args&&... args)
{
    auto window = std::make_unique<W>(std::forward<Args>(args)...);
    W* w = window.get();
    t.windows.push_back(std::move(window));
    return w;
}

// One entry per test instance; the name also becomes the instance's test name.
const WindowCase kWindows[] = {
    { "LeftBar",
        [](WindowTextsTest& t) {
            WindowTextsTest::wantCameras(1, 4);
            // Parented to main, so main deletes it; the bar is placed at main's top-left corner.
            auto* bar = new FrmToolBarVerticalWindow(VerticalBarLinks {}, &t.main);
            bar->move(0, 0);
            return t.check(bar, "FrmToolBarVertical");
        } },
    { "TopBar",
        [](WindowTextsTest& t) {
            auto* bar = new FrmToolBarHorizontalWindow(HorizontalBarLinks {}, &t.main);
            bar->move(0, 0);
            return t.check(bar, "FrmToolBarHorizontal");
        } },
    { "RightBar",
        [](WindowTextsTest& t) {
            auto* bar = new FrmToolBarVerticalRWindow(&t.main);
            bar->move(0, 0);
            return t.check(bar, "FrmToolBarVerticalR");
        } },
    { "Ptz",
        [](WindowTextsTest& t) {
            auto* window = keep<FrmPTZOperWindow>(t, nullptr, nullptr, t.windowTimers());
            std::vector<std::string> out = t.check(window, "FrmPTZOper");
            // Switches the same window to the wide view with the presets' names and checks it a
            // second time; both results are joined.
            window->controller().CmdShowIDPreset_Click(); // the wide view with the presets' names
            return join(out, t.check(window, "FrmPTZOper-Wide"));
        } },
    { "PictureAdjust",
        [](WindowTextsTest& t) {
            return t.check(keep<FrmSourceWindow>(t, nullptr, 3, nullptr, t.windowTimers()), "FrmSource");
        } },
    { "ControlPanel",
        [](WindowTextsTest& t) {
            std::vector<std::string> out;
            // Checked once with gOffline at -1 and once at 0; any nonzero value gives the "-Local"
            // picture name, and 0 gives "-Servidor".
            for (int16_t offline : { -1, 0 }) {
                gOffline = offline;
                auto* panel
                    = keep<FrmCtlPanelWindow>(t, nullptr, LocalSettingsDialogs {}, nullptr, t.windowTimers());
                out = join(out, t.check(panel, offline ? "FrmCtlPanel-Local" : "FrmCtlPanel-Servidor"));
            }
            return out;
        } },
    { "CommSettings",
        [](WindowTextsTest& t) {
            // Static because the window keeps a pointer to these lines after the lambda returns.
            static OneModemLine lines("Modem USB de dados");
            gStationConfig.comm.modem = 1;
            auto* window = keep<FrmSetCommEstacaoWindow>(t,
                CommPorts { .lines = &lines,
                    .computerName = [] { return std::optional<std::string>("ESTACAO"); },
                    .ownIp = [] { return std::string("192.168.100.200"); } });
            // The first page is saved as "-0"; the modem and network pages follow through the
            // controller's tab click, named by their page values.
            std::vector<std::string> out = t.check(window, "FrmSetCommEstacao-0");
            for (int page : { PageModem, PageNetwork }) {
                window->controller().TabStrip_Click(page);
                out = join(out, t.check(window, "FrmSetCommEstacao-" + std::to_string(page)));
            }
            return out;
        } },
    { "DiskSettings",
        [](WindowTextsTest& t) {
            // gb is 2^30 bytes, so each drive reports 500 x 1073741824 = 536870912000 bytes, with
            // usage fixed at 100.0.
            const int64_t gb = int64_t(1) << 30;
            gStationConfig.disk.configured = 1;
            gStationConfig.disk.selected[0] = -1;
            gStationConfig.disk.drive[0] = "C:";
            gStationConfig.disk.reservePercent[0] = 50;
            gStationConfig.disk.alertEnabled[0] = 1;
            auto* window = keep<FrmCfgDiskWindow>(t,
                DiskPorts { .drives =
                                [] {
                                    return std::vector<DriveEntry> { { 'C', DriveKind::Fixed, "dados" },
                                        { 'D', DriveKind::Fixed, "gravacoes" } };
                                },
                    .capacity = [gb](const std::string&) { return 500 * gb; },
                    .usage = [](const std::string&, uint8_t) { return std::optional<double>(100.0); },
                    .setDiskPanel = {} });
            return t.check(window, "FrmCfgDisk");
        } },
    { "SystemOptions",
        [](WindowTextsTest& t) {
            static QuietShell shell;
            // Set to 0 only for this case; the next fixture sets it to 1 again.
            gLink.gNetConnection = 0; // the station's own options are offered without a link
            return t.check(
                keep<FrmSystemWindow>(t, SystemOptionsPorts { .shell = &shell, .stopApplication = {} }),
                "FrmSystem");
        } },
    { "Chat",
        [](WindowTextsTest& t) {
            static NetworkSink sink;
            // The chat window is not kept in windows, so it is closed here after its check.
            FrmChatWindow& window = showChatWindow(
                nullptr, { .sender = &sink, .mayChat = [] { return true; }, .playChatSound = {} });
            std::vector<std::string> out = t.check(&window, "FrmChat");
            window.close();
            return out;
        } },
    { "ConnectionMonitor",
        [](WindowTextsTest& t) {
            static CountingMonitorLinks links;
            gLink.gNetStatusText = "Conectado a 192.168.100.200";
            showMonitorWindow(nullptr, links);
            FrmMonitorCommWindow* window = openMonitorWindow();
            // A missing monitor window is reported as a fault string, so the case fails without
            // dereferencing null.
            if (!window) return std::vector<std::string> { "no monitor window" };
            window->showRedialFrame(true);
            // The redial frame, its attempt count and its countdown are shown so their texts are
            // measured too; the |1 placeholder in each text is given a value.
            window->setRedialAttempts(stationText(211, { { "|1", "10" } }));
            window->showRedialCountdown(stationText(212, { { "|1", "300" } }), false);
            std::vector<std::string> out = t.check(window, "FrmMonitorComm");
            window->close();
            return out;
        } },
    { "EventLogViewer",
        [](WindowTextsTest& t) {
            writeFile(eventLogPath(1), "[10/05/2010 08:00:00] Carregou o sistema\r\n");
            return t.check(keep<FrmLogWindow>(t, [] { return std::string(); }), "FrmLog");
        } },
    { "TimedMessageBoxes",
        [](WindowTextsTest& t) {
            std::vector<std::string> out;
            // Each box is built after its text id is set and is kept until the test ends, so every
            // box is checked with its own text.
            for (int text : { 504, 591, 594, 595, 596, 597, 598 }) {
                gMsgBoxTextId = static_cast<int16_t>(text);
                out = join(out, t.check(keep<FrmMsgBox>(t), "FrmMsgBox-" + std::to_string(text)));
            }
            return out;
        } },
    { "MessageBoxes",
        [](WindowTextsTest& t) {
            // Each box is checked and closed from inside its own modal loop.
            std::vector<std::string> out;
            QtMessageBoxes boxes;
            for (const auto& [text, style] : { std::pair { 555, uint32_t { MsgInformation } },
                     std::pair { 541, uint32_t { MsgYesNo | MsgQuestion | MsgDefaultButton2 } },
                     std::pair { 613, uint32_t { MsgCritical } } }) {
                // The zero-delay timer is queued before msgBox starts its modal loop and fires
                // inside it; it checks and closes the active box so msgBox returns, or records
                // that no box appeared. text is copied into the lambda.
                QTimer::singleShot(0, [&, text = text] {
                    if (QWidget* box = QApplication::activeModalWidget()) {
                        out = join(out, t.check(box, "MsgBox-" + std::to_string(text)));
                        box->close();
                    } else {
                        out.push_back("no box for " + std::to_string(text));
                    }
                });
                // Blocks until the queued timer closes the box.
                boxes.msgBox(stationText(text), style);
            }
            return out;
        } },
};

// Joins the fixture with the WindowCase parameter so each entry of kWindows runs as its own test.
class EveryWindow : public WindowTextsTest, public ::testing::WithParamInterface<WindowCase> { };

TEST_P(EveryWindow, ShowsEveryTextWhole)
{
    EXPECT_EQ(GetParam().open(*this), std::vector<std::string> {});
}

// Each instance is named by its case, for example Station/EveryWindow.ShowsEveryTextWhole/Ptz.
INSTANTIATE_TEST_SUITE_P(Station, EveryWindow, ::testing::ValuesIn(kWindows),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qz::test
