// The station's main window as the program builds it, on an X display of its own (Xvfb) under a
// real window manager (openbox), with a desktop panel along the screen's foot.
#include "platform/TempDir.h"
#include "shared/qt/DesktopWindows.h"
#include "station/StationFakes.h"
#include "station/core/CommandLine.h"
#include "station/core/MasterState.h"
#include "station/core/StationFile.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"
#include "station/core/mosaic/MosaicPorts.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/windows/QtServices.h"
#include "station/windows/toolbars/SlideBars.h"
#include "station/wiring/StationWiring.h"
#include "support/TestDisplay.h"
#include "viewer/qt/FrmPrincipal.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

TestDisplay* gDisplay = nullptr;

// One 1024 x 768 display and one QApplication on it for the whole test program.
class DesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        display_ = std::make_unique<TestDisplay>();
        if (!display_->start("1024x768x24")) {
            std::fprintf(stderr, "Xvfb did not start (scripts/setup installs it)\n");
            std::abort();
        }
        gDisplay = display_.get();
        qputenv("DISPLAY", display_->name().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "norv_desktop_test";
        static char* argv[] = { name, nullptr };
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        app_.reset();
        gDisplay = nullptr;
        display_.reset();
    }

private:
    std::unique_ptr<TestDisplay> display_;
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// A desktop's panel: a dock window along the foot of the screen, painted green.
class Panel : public QRasterWindow {
public:
    Panel()
    {
        setProperty("_q_xcb_wm_window_type", 0x000004); // the X window type "dock"
        setFlag(Qt::FramelessWindowHint);
        setGeometry(0, 768 - 30, 1024, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(0, 0, width(), height()), Qt::green);
    }
};

int greenPixels(const QImage& image, const QRect& area)
{
    int green = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            green += image.pixelColor(x, y) == QColor(Qt::green);
    return green;
}

class UnderAWindowManager : public StationTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gDisplay);
        qzCreateSystemFiles(-1);
        loadStationConfig();
        // openbox runs its start-up command once it manages the display.
        const fs::path ready = root / "openbox-ready";
        openbox_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        openbox_.start("openbox", { "--startup", QString::fromStdString("touch " + ready.string()) });
        ASSERT_TRUE(openbox_.waitForStarted(60000)) << "openbox is missing (scripts/setup installs it)";
        ASSERT_TRUE(waitUntil([&] { return fs::exists(ready) || openbox_.state() != QProcess::Running; }));
        ASSERT_EQ(openbox_.state(), QProcess::Running);
    }
    void TearDown() override
    {
        openbox_.terminate();
        openbox_.waitForFinished(60000);
    }

    QProcess openbox_;
};

// The station keeps its whole screen: no frame around it, its corner the screen's, its status bar
// on the screen and above the panel, and its top bar opening at the screen's top row.
TEST_F(UnderAWindowManager, TheStationKeepsTheWholeScreen)
{
    Panel panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 60000));

    FrmMasterWindow window;
    const StationWiring wiring(window);
    ASSERT_TRUE(window.initialize());
    gMaster.gAppState = 2; // its first activation, with the splash and the address book, is not this test's
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60000));

    EXPECT_EQ(window.geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(window.frameGeometry(), window.geometry());
    const QRect statusBar(
        window.StatusBarMaster()->mapToGlobal(QPoint(0, 0)), window.StatusBarMaster()->size());
    EXPECT_TRUE(window.screen()->geometry().contains(statusBar));
    // What the screen shows along its foot is the station's, none of the panel's green.
    const QRect foot(0, 768 - 30, 1024, 30);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return greenPixels(window.screen()->grabWindow(0).toImage(), foot) == 0; }, 10000))
        << greenPixels(window.screen()->grabWindow(0).toImage(), foot) << " green pixels";

    // It stays above the desktop's panels wherever its screen is larger than the station, too:
    // the window manager holds it in the layer above them.
    auto staysAbove = [&window] {
        QProcess xprop;
        xprop.start("xprop", { "-id", QString::number(window.winId()), "_NET_WM_STATE" });
        xprop.waitForFinished(60000);
        return xprop.readAllStandardOutput().contains("_NET_WM_STATE_ABOVE");
    };
    EXPECT_TRUE(staysAbove());
    // Another program that takes over (as the viewer the station starts) comes over it; the
    // station is above again once the operator is back in it.
    QProcess other;
    other.start("xmessage", { "-geometry", "+100+100", "outro programa" });
    ASSERT_TRUE(other.waitForStarted(60000)) << "xmessage is missing (scripts/setup installs it)";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isActiveWindow() && !staysAbove(); }, 10000));
    other.kill();
    other.waitForFinished(60000);
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow() && staysAbove(); }, 10000));

    // The pointer on the screen's top row opens the top bar there.
    gDisplay->xdotool({ "mousemove", "512", "300" });
    gDisplay->xdotool({ "mousemove", "512", "0" });
    auto* bars = dynamic_cast<SlideBars*>(mosaicPorts().toolBars);
    ASSERT_TRUE(bars);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const SlideInBar* bar = bars->loaded();
            return bar && bar->isVisible() && bar->mapToGlobal(QPoint(0, 0)) == QPoint(0, 0);
        },
        10000));
}

// A message box, and one over a modal dialog, shows over the station, which stays above everything
// else: none opens out of sight under it.
TEST_F(UnderAWindowManager, MessageBoxesShowOverTheStation)
{
    FrmMasterWindow window;
    const StationWiring wiring(window);
    ASSERT_TRUE(window.initialize());
    gMaster.gAppState = 2;
    QtMessageBoxes qtBoxes;
    stationServices().msgBoxes = &qtBoxes;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60000));

    // Whether the screen shows the box as the box draws itself.
    auto onScreen = [&window](QWidget* box) {
        const QImage own = box->grab().toImage();
        const QPoint at = box->mapToGlobal(QPoint(0, 0));
        const QImage shown
            = window.screen()->grabWindow(0, at.x(), at.y(), own.width(), own.height()).toImage();
        if (shown.size() != own.size()) return false;
        int same = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                same += own.pixelColor(x, y) == shown.pixelColor(x, y);
        return same > own.width() * own.height() * 9 / 10;
    };
    for (const bool overADialog : { false, true }) {
        QDialog dialog(&window);
        if (overADialog) {
            dialog.resize(400, 300);
            dialog.open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 60000));
        }
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            const bool open = QTest::qWaitFor(
                [&] {
                    box = QApplication::activeModalWidget();
                    return box && box != &dialog;
                },
                10000);
            if (!open) return;
            seen = QTest::qWaitFor([&] { return onScreen(box); }, 10000);
            box->close();
        });
        stationMsgBoxText(515, MsgExclamation);
        EXPECT_TRUE(seen) << (overADialog ? "over a dialog" : "over the main window");
    }
    stationServices().msgBoxes = &boxes;
}

// Whether the window manager shows the window (its X state is "Normal", not "Iconic").
bool shownByTheWindowManager(const QWidget& window)
{
    QProcess xprop;
    xprop.start("xprop", { "-id", QString::number(window.winId()), "WM_STATE" });
    xprop.waitForFinished(60000);
    return xprop.readAllStandardOutput().contains("Normal");
}

// The viewer as its program builds it, on a folder with no images.
class ViewerWindow {
public:
    explicit ViewerWindow(const fs::path& root, MessageBoxes& boxes)
        : paths_(PathSettings { root, root, { { 'C', root / "c" } } })
        , window(paths_, boxes, [] {
            return DateTime { 2010, 3, 5, 12, 0, 0 };
        })
    {
        window.initialize();
        window.load();
        placeOnScreen(&window, QGuiApplication::primaryScreen());
    }

private:
    Paths paths_;

public:
    viewer::FrmPrincipal window;
};

// The viewer keeps its whole 1024 x 768 screen as the station does: no frame, its corner the
// screen's, and the playback bar at its foot on the screen and above the panel.
TEST_F(UnderAWindowManager, TheViewerKeepsTheWholeScreen)
{
    Panel panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 60000));

    ViewerWindow viewer(root.path(), boxes);
    viewer::FrmPrincipal& window = viewer.window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60000));
    EXPECT_EQ(window.geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(window.frameGeometry(), window.geometry());
    for (const char* name : { "FrmBottom", "FrmLeft", "FrmTop", "MinimizeButton", "CloseButton" }) {
        const QWidget* part = window.findChild<QWidget*>(name);
        ASSERT_TRUE(part) << name;
        EXPECT_TRUE(
            window.screen()->geometry().contains(QRect(part->mapToGlobal(QPoint(0, 0)), part->size())))
            << name;
    }
    const QRect foot(0, 768 - 30, 1024, 30);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return greenPixels(window.screen()->grabWindow(0).toImage(), foot) == 0; }, 10000))
        << greenPixels(window.screen()->grabWindow(0).toImage(), foot) << " green pixels";

    // Its own buttons stand for the title bar's.
    window.findChild<QToolButton*>("MinimizeButton")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownByTheWindowManager(window); }, 10000));
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownByTheWindowManager(window); }, 10000));
    window.findChild<QToolButton*>("CloseButton")->click();
    EXPECT_FALSE(window.isVisible());
}

// A dialog the window manager minimises (openbox offers it a button for that, and takes the
// dialog's main window along) comes back at once, and the main window with it: neither program
// can lose its main window behind a minimised dialog. What the program minimises itself stays so.
TEST_F(UnderAWindowManager, AMinimisedDialogLeavesItsMainWindowOnScreen)
{
    FrmMasterWindow station;
    const StationWiring wiring(station);
    ASSERT_TRUE(station.initialize());
    gMaster.gAppState = 2;
    ViewerWindow viewer(root.path(), boxes);
    struct Case {
        const char* program;
        QWidget* main;
        std::function<QDialog*()> dialog;
    };
    const Case cases[] = {
        { "station", &station, [&] { return new QDialog(&station); } },
        { "viewer", &viewer.window, [&] { return new QDialog(&viewer.window); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        c.main->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.main, 60000));
        for (const bool modal : { true, false }) {
            std::unique_ptr<QDialog> dialog(c.dialog());
            dialog->setModal(modal);
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 60000));
            if (!modal) {
                // The program's own minimise ("Minimiza" of the station) takes the dialog along.
                c.main->showMinimized();
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return dialog->isMinimized() && !shownByTheWindowManager(*dialog); }, 10000))
                    << dialog->isMinimized() << shownByTheWindowManager(*dialog) << c.main->isMinimized()
                    << shownByTheWindowManager(*c.main);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !shownByTheWindowManager(*c.main); }, 10000));
                QApplication::processEvents(); // a restore the dialog's minimise might have queued
                EXPECT_TRUE(c.main->isMinimized());
                EXPECT_FALSE(shownByTheWindowManager(*c.main));
                c.main->showNormal();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return shownByTheWindowManager(*c.main) && shownByTheWindowManager(*dialog)
                            && !c.main->isMinimized() && !dialog->isMinimized();
                    },
                    10000))
                    << dialog->isMinimized() << shownByTheWindowManager(*dialog) << c.main->isMinimized()
                    << shownByTheWindowManager(*c.main);
            }
            gDisplay->xdotool({ "windowminimize", QString::number(dialog->winId()) });
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return shownByTheWindowManager(*c.main) && shownByTheWindowManager(*dialog)
                        && !c.main->isMinimized() && !dialog->isMinimized();
                },
                10000))
                << (modal ? "modal" : "modeless") << ": main window "
                << (shownByTheWindowManager(*c.main) ? "shown" : "hidden") << ", dialog "
                << (shownByTheWindowManager(*dialog) ? "shown" : "hidden");
        }
        c.main->hide();
    }
}

// "Monitor_2" on a display of one screen: the station opens on that screen, whole.
TEST_F(UnderAWindowManager, Monitor2OnOneScreenKeepsTheStationOnIt)
{
    gCommandLine.gMonitorNumber = 2;
    FrmMasterWindow window;
    const StationWiring wiring(window);
    ASSERT_TRUE(window.initialize());
    gMaster.gAppState = 2;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60000));
    EXPECT_EQ(window.frameGeometry(), QRect(0, 0, 1024, 768));
    gCommandLine.gMonitorNumber = 1;
}

} // namespace
} // namespace qz::test
