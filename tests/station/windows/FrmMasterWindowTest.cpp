#include "station/windows/FrmMasterWindow.h"
#include "platform/messaging/StopSignals.h"
#include "platform/sysutil/DesktopSession.h"
#include "platform/sysutil/qzMSC32.h"
#include "shared/Cp1252.h"
#include "station/StationFakes.h"
#include "station/core/StationFile.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "station/windows/FrmAbertura.h"
#include "station/windows/toolbars/SlideBars.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

class FrmMasterWindowTest : public StationTest {
protected:
    FrmMasterWindowTest()
    {
        qzCreateSystemFiles(-1);
        loadStationConfig();
        fs::create_directories(backupDir()); // as Main leaves it
    }
    void activate(FrmMasterWindow& window)
    {
        // The splash closes itself after its hundred ticks, fired here from inside its modal loop.
        closeSplash_ = [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* splash = qobject_cast<FrmAbertura*>(w); splash && splash->isVisible()) {
                    QTimer::singleShot(0, splash, [splash] {
                        for (int i = 0; i < 100; ++i)
                            static_cast<FakeTimer&>(splash->timer()).fire();
                    });
                    return;
                }
            QTimer::singleShot(0, closeSplash_);
        };
        QTimer::singleShot(0, closeSplash_);
        window.show();
        for (int i = 0; i < 100 && gMaster.gAppState != 2; ++i)
            QApplication::processEvents();
    }
    std::function<void()> closeSplash_;
    std::string log() { return cp1252ToUtf8(readFile(eventLogPath(1))); }
};

TEST_F(FrmMasterWindowTest, ComesUpAsTheStationsMainWindow)
{
    FrmMasterWindow window;
    stationServices().statusPanels = &window; // as the composition root joins it
    ASSERT_TRUE(window.initialize());
    EXPECT_EQ(window.windowTitle(), "Norv Deradoz");
    EXPECT_EQ(window.size(), QSize(1024, 768));
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(window.StatusBarMaster()->height(), 19);
    EXPECT_EQ(window.StatusBarMaster()->geometry().bottom(), 767);
    for (int tile = 0; tile < 32; ++tile)
        EXPECT_FALSE(window.PctImagem(tile)->isVisibleTo(&window));
    for (const char* key : { "Mensagem", "User", "Connect", "Rec", "Disk", "FalanteDm", "Empresa" })
        EXPECT_NE(window.panel(key), nullptr) << key;

    activate(window);
    ASSERT_EQ(gMaster.gAppState, 2);
    EXPECT_NE(log().find("] Carregou o sistema\r\n"), std::string::npos);

    // Status lines reach the panel once running.
    stationServices().statusPanels->setPanelText("Mensagem", "Conectado");
    EXPECT_EQ(window.panel("Mensagem")->text(), "Conectado");
}

TEST_F(FrmMasterWindowTest, EveryTextShowsWhole)
{
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    window.show();
    EXPECT_EQ(clippedTexts(&window), std::vector<std::string> {});
}

// Monitor_2 on a display of one screen: the window stays on that screen, not beside it.
TEST_F(FrmMasterWindowTest, SecondMonitorOnADisplayOfOneScreenKeepsTheWindowOnIt)
{
    gCommandLine.gMonitorNumber = 2;
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    gCommandLine.gMonitorNumber = 1;
}

// Where no window manager hands the activation back (the station alone on its display, as
// offscreen), a window of the station that closes gives it back to the main window: the slide-in
// bars, which open only for the active main window, work again without a click on the mosaic.
TEST_F(FrmMasterWindowTest, AClosingWindowGivesTheActivationBackToTheMainWindow)
{
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    activate(window);
    auto becomesActive
        = [](QWidget& w) { return QTest::qWaitFor([&w] { return w.isActiveWindow(); }, 10000); };
    window.activateWindow();
    ASSERT_TRUE(becomesActive(window));

    struct Case {
        const char* what;
        Qt::WindowFlags flags;
        bool modal;
    };
    const Case cases[] = {
        { "dialog (chat, connection monitor)", Qt::Dialog, false },
        { "tool window (PTZ, picture adjustment)", Qt::Tool, false },
        { "modal dialog", Qt::Dialog, true },
    };
    for (const Case& c : cases) {
        QWidget other(&window, c.flags);
        other.setWindowModality(c.modal ? Qt::ApplicationModal : Qt::NonModal);
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(becomesActive(other)) << c.what;
        other.close();
        EXPECT_TRUE(becomesActive(window)) << c.what;
    }

    // A window of another owner closing takes nothing: the one the operator works in stays active.
    QWidget unrelated;
    unrelated.resize(200, 100);
    QWidget working(&window, Qt::Dialog);
    working.resize(200, 100);
    unrelated.show();
    working.show();
    working.activateWindow();
    ASSERT_TRUE(becomesActive(working));
    unrelated.close();
    QApplication::processEvents();
    EXPECT_TRUE(working.isActiveWindow());
}

// The open left bar, as high as the screen, covers the status bar's first panel only: the link's
// status lines in "Mensagem" and every other panel stay in sight beside it.
TEST_F(FrmMasterWindowTest, TheOpenLeftBarLeavesTheLinkFieldInSight)
{
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    activate(window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 10000));
    SlideBarLinks links;
    links.left.closeBar = [] { Form_MouseMove(0, 0, 1, 1); };
    auto* bars = new SlideBars(window, std::move(links));
    mosaicPorts().toolBars = bars;
    for (const char* key : { "Connect", "Rec", "FalanteDm" })
        window.panel(key)->show(); // every panel shown: the link up, recording, the motion warning

    Form_MouseMove(0, 0, 0, 3000);
    const SlideInBar* bar = bars->loaded();
    ASSERT_TRUE(bar && bar->isVisible());
    ASSERT_EQ(bar->geometry().bottom(), 767); // down to the screen's foot, over the status bar
    for (const char* key : { "Mensagem", "User", "Connect", "Rec", "Disk", "FalanteDm" }) {
        const QLabel* panel = window.panel(key);
        const QRect place(panel->mapTo(&window, QPoint(0, 0)), panel->size());
        EXPECT_FALSE(place.intersects(bar->geometry())) << key << " from x " << place.x();
    }
    mosaicPorts().toolBars = nullptr;
}

// Closing the window ends the station in order.
TEST_F(FrmMasterWindowTest, ClosingTheWindowShutsTheStationDown)
{
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    activate(window);
    ASSERT_EQ(gMaster.gAppState, 2);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(log().find("] Desligou o sistema\r\n"), std::string::npos);
    EXPECT_EQ(readFile(backupDir() / "RUDAV_1.LOG"), readFile(eventLogPath(1)));
    loadStationConfig();
    EXPECT_EQ(gStationConfig.runningFlag, 0);
    EXPECT_FALSE(fs::exists(programDir() / "TEMP"));
    EXPECT_EQ(system.calls.back(),
        "changeResolution " + std::to_string(window.screenWidthPixels()) + "x"
            + std::to_string(window.screenHeightPixels()));
}

// A desktop session that counts the power-offs it is asked for and does the rest.
class CountingSession : public DesktopSession {
public:
    SessionResult setScreenSaver(bool) override { return { true, {} }; }
    SessionResult lockCtrlAltDel(bool) override { return { true, {} }; }
    SessionResult lockSystemKeys(bool) override { return { true, {} }; }
    std::string shellProgram() override { return "Explorer.exe"; }
    SessionResult setShellProgram(std::string_view) override { return { true, {} }; }
    SessionResult exitSystem(ExitKind kind) override
    {
        if (kind == ExitKind::ShutDown) ++shutDowns;
        return { true, {} };
    }
    bool hasSoundCard() override { return true; }
    int shutDowns = 0;
};

// The station's system calls as the fakes make them, but the shut-down through the system
// library to the desktop session.
class SessionShutDown : public FakeSystem {
public:
    void exitWindows(int32_t how) override
    {
        FakeSystem::exitWindows(how);
        _qzExitWindows_Msc(how);
    }
};

// A DVR station ended by its operator powers the machine off; ended by a stop signal (an
// administrator's kill, a service manager, the system's own shut-down) it ends in the same order
// and leaves the machine on.
class DvrEndTest : public FrmMasterWindowTest, public ::testing::WithParamInterface<bool> { };

TEST_P(DvrEndTest, OnlyTheOperatorsClosePowersOff)
{
    const bool bySignal = GetParam();
    gStationConfig.dvrMode = -1;
    saveStationConfig();
    const auto session = std::make_shared<CountingSession>();
    const auto previousSession = setDesktopSession(session);
    SessionShutDown calls;
    stationServices().system = &calls;
    {
        FrmMasterWindow window;
        ASSERT_TRUE(window.initialize());
        activate(window);
        ASSERT_EQ(gMaster.gAppState, 2);
        StopSignals stop([&window](int) { window.endOnStopSignal(); });
        if (bySignal) {
            std::raise(SIGTERM);
            const QDeadlineTimer bound(60000);
            while (window.isVisible() && !bound.hasExpired())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        } else {
            window.close();
        }
        EXPECT_FALSE(window.isVisible());
    }
    stationServices().system = &system;
    setDesktopSession(previousSession);

    EXPECT_EQ(session->shutDowns, bySignal ? 0 : 1);
    EXPECT_NE(log().find("] Desligou o sistema\r\n"), std::string::npos);
    loadStationConfig();
    EXPECT_EQ(gStationConfig.runningFlag, 0);
    EXPECT_FALSE(fs::exists(programDir() / "TEMP"));
}

INSTANTIATE_TEST_SUITE_P(ClosedOrSignalled, DvrEndTest, ::testing::Bool());

TEST_F(FrmMasterWindowTest, UnusableDisplayEndsBeforeTheWindowShows)
{
    system.depth = 16;
    FrmMasterWindow window;
    EXPECT_FALSE(window.initialize());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, stationText(502));
}

} // namespace
} // namespace qz::test
