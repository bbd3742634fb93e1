// The station on a display of two screens side by side, the first wider than the station (the
// test runs on an offscreen display set up so).
#include "shared/qt/DesktopWindows.h"
#include "shared/qt/ViewerChannel.h"
#include "station/StationFakes.h"
#include "station/core/CommandLine.h"
#include "station/core/MasterState.h"
#include "station/core/StationFile.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"
#include "station/windows/FrmAbertura.h"
#include "station/windows/FrmAboutN.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/windows/FrmMsgBox.h"
#include "station/windows/QtServices.h"
#include "station/windows/adjust/FrmSourceWindow.h"
#include "station/windows/ctlpanel/FrmCtlPanelWindow.h"
#include "station/windows/log/FrmLogWindow.h"
#include "station/windows/toolbars/QtViewerProcess.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qz::test {
namespace {

// Reports a colour depth by the screen the main window is on when asked: the first screen is
// too poor for the station, the second is not.
class ScreenDepthSystem : public FakeSystem {
public:
    int16_t bitsColor(QZ_HWND) override
    {
        asked = window && window->screen() ? window->screen()->name() : QString();
        return window && window->screen() == QGuiApplication::primaryScreen() ? 16 : 24;
    }
    const QWidget* window = nullptr;
    QString asked;
};

class TwoScreens : public StationTest {
protected:
    TwoScreens()
    {
        qzCreateSystemFiles(-1);
        loadStationConfig();
        for (QScreen* s : QGuiApplication::screens())
            if (s != QGuiApplication::primaryScreen()) second = s;
        gCommandLine.gMonitorNumber = 2;
    }
    ~TwoScreens() override
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gCommandLine.gMonitorNumber = 1;
    }

    QScreen* second = nullptr;
    ScreenDepthSystem screenSystem;
};

TEST_F(TwoScreens, Monitor2OpensOnTheSecondScreen)
{
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->geometry(), QRect(1280, 0, 1024, 768));

    FrmMasterWindow window;
    screenSystem.window = &window;
    stationServices().system = &screenSystem;
    ASSERT_TRUE(window.initialize());
    window.show();
    EXPECT_EQ(window.pos(), second->geometry().topLeft());
    EXPECT_EQ(window.size(), second->size());
    EXPECT_EQ(window.screen(), second);
    EXPECT_EQ(windowScreenDepth(window.handle()), second->depth());
    // The display checks read the station's screen: its depth, and its size, which needs no switch.
    EXPECT_EQ(screenSystem.asked, second->name());
    EXPECT_EQ(screenSystem.calls, std::vector<std::string> {});
}

// Every window of the station, modal or not, opens on the screen of the station's main window.
TEST_F(TwoScreens, EveryWindowOpensOnTheStationsScreen)
{
    ASSERT_NE(second, nullptr);
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    gMaster.gAppState = 2; // its first activation, with the splash and the address book, is not this test's
    window.show();
    ASSERT_EQ(window.screen(), second);

    QtMessageBoxes qtBoxes;
    stationServices().msgBoxes = &qtBoxes;
    struct Case {
        const char* name;
        std::function<QWidget*()> open; // the window, shown; nullptr when it is checked in its loop
    };
    std::vector<std::unique_ptr<QWidget>> kept; // the windows that stay after closing
    auto keep = [&](QWidget* w) {
        kept.emplace_back(w);
        w->show();
        return w;
    };
    // Where a modal window was seen from inside its own loop, which is then closed.
    QRect modalFrame;
    QScreen* modalScreen = nullptr;
    auto inItsLoop = [&] {
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modalFrame = modal->frameGeometry();
                modalScreen = modal->screen();
                modal->close();
            }
        });
    };
    const Case cases[] = {
        { "splash", [&] { return keep(new FrmAbertura(&window)); } },
        { "About", [&] { return keep(new FrmAboutN(&window)); } },
        { "message window", [&] { return FrmMsgBox::showMessage(0, &window); } },
        { "picture adjustment",
            [&] {
                auto* adjust = new FrmSourceWindow(&window, 3, nullptr, timers); // deleted on close
                adjust->show();
                return adjust;
            } },
        { "control panel",
            [&] {
                gOffline = -1;
                return keep(new FrmCtlPanelWindow(&window, LocalSettingsDialogs {}, nullptr, timers));
            } },
        { "event log", [&] { return keep(new FrmLogWindow([] { return std::string(); }, &window)); } },
        { "message box",
            [&] {
                inItsLoop();
                stationMsgBoxText(555, MsgInformation);
                return nullptr;
            } },
    };
    for (const Case& c : cases) {
        modalScreen = nullptr;
        QWidget* w = c.open();
        QApplication::processEvents();
        const QRect frame = w ? w->frameGeometry() : modalFrame;
        EXPECT_EQ(w ? w->screen() : modalScreen, second) << c.name;
        EXPECT_TRUE(second->geometry().contains(frame)) << c.name << " at " << frame.x() << "," << frame.y();
        if (w) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    stationServices().msgBoxes = &boxes;
}

// The viewer the station starts opens on the station's screen: the station names it in the
// viewer's environment, and the viewer finds it by that name and opens at its corner.
TEST_F(TwoScreens, TheViewerOpensOnTheStationsScreen)
{
    ASSERT_NE(second, nullptr);
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    window.show();
    ASSERT_EQ(window.screen(), second);

    const auto environment = QtViewerProcess(QStringLiteral("norv-two-screens-test")).environment();
    ASSERT_EQ(environment.size(), 1u);
    EXPECT_EQ(environment[0].first, kViewerScreenVariable);
    const QString name = QString::fromStdString(environment[0].second);
    EXPECT_EQ(name, second->name());

    QWidget viewerWindow;
    viewerWindow.setFixedSize(1024, 768);
    placeOnScreen(&viewerWindow, screenNamed(name));
    viewerWindow.show();
    EXPECT_EQ(viewerWindow.screen(), second);
    EXPECT_EQ(viewerWindow.pos(), second->geometry().topLeft());
    EXPECT_EQ(screenNamed(QString()), QGuiApplication::primaryScreen()); // a viewer started by hand
}

} // namespace
} // namespace qz::test
