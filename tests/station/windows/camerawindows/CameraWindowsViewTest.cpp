// The camera windows on Qt: a move button acts on the left button's press and release only, the
// windows' texts fit, and the joined windows open and close as the station asks.
#include "station/core/keys/KeysFixture.h"
#include "station/core/commands/ServerRequests.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/mosaic/MosaicPorts.h"
#include "station/windows/camerawindows/CameraWindows.h"
#include "station/wiring/StationWiring.h"

#include "platform/draw/PictureBox.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace qz::test {
namespace {

class CameraWindowsTest : public KeyboardPtzTest {
protected:
    CameraWindowsTest()
        : windows(&owner, LocalSettingsDialogs {})
    {
        gServer.gServerConfig.camera.ptzEnabled[2] = 1;
        ptz().kind[2] = 0;
        definePresets({ 1, 5 });
        gServer.gPtzPresets[2].name[4] = "Garagem";
        gServer.gServerConfig.camera.cameraName[2] = "Entrada";
        installCameraWindows(windows);
    }
    ~CameraWindowsTest() override
    {
        windows.ptz.close();
        windows.adjust.close();
        QTest::qWait(0);
        mosaicPorts() = MosaicPorts {};
        gLinkHooks = LinkHooks {};
    }

    QWidget owner;
    CameraWindows windows;
};

TEST_F(CameraWindowsTest, MoveButtonsActOnTheLeftButtonOnly)
{
    mosaicPorts().showPtzWindow(3); // a middle click on the tile
    FrmPTZOperWindow* window = windows.ptz.window();
    ASSERT_TRUE(window);
    QTest::qWait(0);
    QToolButton* right = window->CmdPTZ(9);
    ASSERT_TRUE(right->isEnabled());
    links.sent.clear();

    QTest::mousePress(right, Qt::LeftButton);
    // Leaving the button: Qt lets it go, the camera goes on moving.
    QMouseEvent leave(QEvent::MouseMove, QPointF(-30, -30), right->mapToGlobal(QPointF(-30, -30)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(right, &leave);
    QTest::mouseClick(right, Qt::RightButton);
    EXPECT_EQ(sent(), (std::vector<std::string> { "2/12/1/3/2/0" }));
    QTest::mouseRelease(right, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_EQ(sent(), (std::vector<std::string> { "2/12/1/3/2/0", "2/12/0/3/2/0" }));

    // The preset's name is the button's tool tip; the tour needs two presets.
    EXPECT_EQ(window->CmdPreset(4)->toolTip(), QStringLiteral("Garagem"));
    EXPECT_TRUE(window->ChkAutoPreset()->isEnabled());
    EXPECT_FALSE(window->CmdPreset(1)->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Entrada "));

    // The link engine closes it, and the others receive again.
    gLinkHooks.closeServerWindows();
    QTest::qWait(0);
    EXPECT_FALSE(windows.ptz.window());
    EXPECT_EQ(gMaster.gPtzWindowOpen, 0);
}

// An arrow key held on the speed slider steps the slider and sends the speed once, when it is let
// go, though X11 repeats it as unflagged release and press pairs with the same time.
TEST_F(CameraWindowsTest, AKeyHeldOnTheSpeedSliderSendsTheSpeedOnce)
{
    mosaicPorts().showPtzWindow(3);
    FrmPTZOperWindow* window = windows.ptz.window();
    ASSERT_TRUE(window);
    QTest::qWait(0);
    QSlider* slider = window->SliderVelocidade();
    ASSERT_TRUE(slider->isEnabled());
    ASSERT_EQ(slider->value(), 2);
    links.sent.clear();
    auto key = [slider](QEvent::Type type, ulong time) {
        QKeyEvent event(type, Qt::Key_Right, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(slider, &event);
    };
    key(QEvent::KeyPress, 100);
    for (ulong time = 600; time <= 700; time += 50) {
        key(QEvent::KeyRelease, time);
        key(QEvent::KeyPress, time);
    }
    EXPECT_TRUE(sent().empty());
    key(QEvent::KeyRelease, 800);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sent().empty(); }, 60000));
    EXPECT_EQ(slider->value(), 4);
    EXPECT_EQ(sent(), std::vector<std::string> { "2/24/1/3/4/0" });
}

TEST_F(CameraWindowsTest, AdjustmentOpensOnItsAnswerAndPreviews)
{
    qzAskPictureAdjust(3);
    windows.adjust.answer(4); // not the camera asked about
    EXPECT_FALSE(windows.adjust.window());
    gCommandRecord = CommandRecord {};
    gCommandRecord.value2 = 1234;
    windows.adjust.answer(3);
    FrmSourceWindow* window = windows.adjust.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->LblSource(0)->text(), QStringLiteral("1234"));
    EXPECT_EQ(window->CmdDefault()->text(), QStringLiteral("Padrão"));
    const auto preview = mosaicPorts().adjustPreview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->handle, window->PctControl()->handle());
    QTest::mouseClick(window->CmdDefault(), Qt::LeftButton);
    EXPECT_EQ(window->LblSource(3)->text(), QStringLiteral("5000"));
    QTest::mouseClick(window->CmdCancel(), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_FALSE(windows.adjust.window());
    EXPECT_FALSE(mosaicPorts().adjustPreview());
    EXPECT_EQ(gMosaic.gAdjustMode, 9);
}

} // namespace
} // namespace qz::test
