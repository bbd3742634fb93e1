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
