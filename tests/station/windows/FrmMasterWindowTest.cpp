#include "station/windows/FrmMasterWindow.h"
#include "shared/Cp1252.h"
#include "station/StationFakes.h"
#include "station/core/StationFile.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"
#include "station/windows/FrmAbertura.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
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

TEST_F(FrmMasterWindowTest, SecondMonitorPutsTheWindowToTheRight)
{
    gCommandLine.gMonitorNumber = 2;
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    EXPECT_EQ(window.pos(), QPoint(1024, 0));
    gCommandLine.gMonitorNumber = 1;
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
