// The mouse on the mosaic: selection with the title strip, the camera-control window, the
// acknowledgement, and the slide-in tool bars at the screen's edges.
#include "station/core/mosaic/MosaicFixture.h"
#include "station/core/mosaic/SlideForm.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

// A bar fixed at 1200 by 900 twips that starts just outside the left and top edges. Each repaint
// is counted, so a test can count the positions of a slide.
class FakeBar : public SlidingWindow {
public:
    int left() const override { return left_; }
    int top() const override { return top_; }
    int width() const override { return 1200; }
    int height() const override { return 900; }
    void setLeft(int twips) override { left_ = twips; }
    void setTop(int twips) override { top_ = twips; }
    void repaint() override { ++repaints; }
    int left_ = -1200;
    int top_ = -900;
    int repaints = 0;
};

class FakeBars : public ToolBarWindows {
public:
    bool mainWindowActive() const override { return active; }
    // Every load replaces the window with a fresh bar, so each opening starts from the loaded
    // position. The right bar starts at 15360, just past the right edge.
    SlidingWindow* load(ToolBar bar) override
    {
        events.push_back("load " + std::to_string(static_cast<int>(bar)));
        window = FakeBar {};
        if (bar == ToolBar::Right) window.left_ = 15360;
        return &window;
    }
    void unload(ToolBar bar) override { events.push_back("unload " + std::to_string(static_cast<int>(bar))); }
    // Logged together with load and unload so the test can check that the right bar's updates stop
    // before it unloads.
    void stopRightBarUpdates() override { events.push_back("stop updates"); }
    void repaintMain() override { ++mainRepaints; }

    bool active = true;
    FakeBar window;
    std::vector<std::string> events;
    int mainRepaints = 0;
};

class MouseTest : public MosaicTest {
public:
    MouseTest()
    {
        mosaicPorts().toolBars = &bars;
        mosaicPorts().showPtzWindow = [this](int camera) { ptzOpened.push_back(camera); };
        // Index 6 is camera 7. The name is stored in Windows-1252 with trailing spaces, and the
        // title test expects UTF-8 text with the spaces dropped.
        gServer.gServerConfig.camera.cameraName[6] = "Port\xE3o  "; // Windows-1252
        setAccountClock([] { return DateTime { 2010, 3, 5, 12, 0, 0 }; });
        // An account that may use every right at any hour.
        gUserAccount.anyDay = 1;
        gUserAccount.periodEnabled[UserAccount::periodIndex(1, 1)] = 1;
        gUserAccount.periodStart[UserAccount::periodIndex(1, 1)] = 0.0;
        gUserAccount.periodEnd[UserAccount::periodIndex(1, 1)] = 0.9999;
        gUserAccount.rights.fill(1);
    }
    ~MouseTest() override { setAccountClock(nullptr); }

    // Downcast so the test can read the interval and fire the timer by hand.
    FakeTimer& titleTimer() { return static_cast<FakeTimer&>(TmTitle()); }

    FakeBars bars;
    std::vector<int> ptzOpened;
};

TEST_F(MouseTest, LeftReleaseSelectsTheCameraAndShowsItsTitleForFiveSeconds)
{
    wantCameras(1, 8);
    layOut(3, 1);
    // Tile 6 holds camera 7, and without this picture the release would not select it.
    givePicture(7, twoColourJpeg());

    PctImagem_MouseUp(6, MouseLeft);
    EXPECT_TRUE(view.titleShown);
    EXPECT_EQ(view.titleText, "Portão");
    // This is style 3's place 6, so the title strip covers the tile that was clicked.
    EXPECT_EQ(view.titleAt, (TwipsRect { 60, 7530, 5040, 3675 }));
    EXPECT_TRUE(titleTimer().active());
    EXPECT_EQ(titleTimer().interval(), 5000u);
    EXPECT_EQ(gStationConfig.selectedCamera, 7);
    EXPECT_EQ(gMosaic.gCurrentCamera, 7);
    EXPECT_EQ(view.focused, 6);

    titleTimer().fire();
    EXPECT_FALSE(view.titleShown);
    EXPECT_FALSE(titleTimer().active());

    // A new layout hides a title that is still up.
    PctImagem_MouseUp(6, MouseLeft);
    // The release just above raised the title again; laying out must take it down and stop its
    // timer.
    layOut(3, 1);
    EXPECT_FALSE(view.titleShown);
    EXPECT_FALSE(titleTimer().active());
}

TEST_F(MouseTest, NoTitleWhileTheErrorBannerBlinksAndNothingWithoutAnImage)
{
    wantCameras(1, 8);
    layOut(3, 1);
    PctImagem_MouseUp(6, MouseLeft); // no image yet
    EXPECT_FALSE(view.titleShown);
    // Without a picture the selection stays on camera 1.
    EXPECT_EQ(gStationConfig.selectedCamera, 1);

    givePicture(7, twoColourJpeg());
    // While the banner blinks the release still selects the camera; only the title is held back.
    alerts.errorBlinking = true;
    PctImagem_MouseUp(6, MouseLeft);
    EXPECT_FALSE(view.titleShown);
    EXPECT_EQ(gStationConfig.selectedCamera, 7);
}

TEST_F(MouseTest, MiddleButtonOpensTheCameraControlForAMovableCamera)
{
    wantCameras(1, 8);
    layOut(3, 1);
    givePicture(7, twoColourJpeg());
    // Index 6 is camera 7, the camera on tile 6.
    gServer.gServerState.cameraEnabled[6] = 1;
    gServer.gServerConfig.camera.cameraMovable[6] = 1;

    PctImagem_MouseUp(6, MouseMiddle);
    EXPECT_EQ(ptzOpened, std::vector<int> { 7 });

    // rights[19] gates the camera-control window.
    gUserAccount.rights[19] = 0; // no PTZ right
    PctImagem_MouseUp(6, MouseMiddle);
    EXPECT_EQ(ptzOpened.size(), 1u);

    gUserAccount.rights[19] = 1;
    gServer.gServerConfig.camera.cameraMovable[6] = 0;
    // Reset so the check below shows the middle button did not fall through to the left button's
    // title.
    view.titleShown = false;
    PctImagem_MouseUp(6, MouseMiddle);
    EXPECT_EQ(ptzOpened.size(), 1u);
    EXPECT_FALSE(view.titleShown); // a fixed camera: the middle button does nothing at all
}

TEST_F(MouseTest, RightReleaseAcknowledges)
{
    // No picture or layout is needed, because the tile number goes straight to the
    // acknowledgement.
    PctImagem_MouseUp(9, MouseRight);
    EXPECT_EQ(alerts.calls("ack"), std::vector<std::string> { "ack 9" });
    EXPECT_EQ(gMosaic.gTileMouseButton, MouseRight);
}

TEST_F(MouseTest, LeftEdgeOpensTheLeftBarAndAnyMoveClosesIt)
{
    wantCameras(1, 4);
    layOut(2, 3);
    // x = 0 is the left edge, and the bar slides from -1200 to 0 with one repaint per position.
    Form_MouseMove(0, 0, 0, 5000);
    EXPECT_EQ(openToolBar(), ToolBar::Left);
    EXPECT_EQ(bars.window.left_, 0);
    EXPECT_EQ(bars.window.repaints, 4); // -1200, -630, -60, 0

    Form_MouseMove(0, 0, 7000, 5000);
    EXPECT_EQ(openToolBar(), ToolBar::None);
    EXPECT_EQ(bars.window.left_, -1200);
    // Closing runs the eight positions of the left slide-out, and each one repaints the main
    // window.
    EXPECT_EQ(bars.mainRepaints, 8);
    EXPECT_EQ(bars.events, (std::vector<std::string> { "load 1", "unload 1" }));
    // Focus returns to tile 2 because layOut(2, 3) selected camera 3.
    EXPECT_EQ(view.focused, 2); // the selected camera's tile
}

TEST_F(MouseTest, TopEdgeAndTilesNeverOpenABar)
{
    // y = 0 touches the top edge while x is mid-screen, so the top bar opens.
    Form_MouseMove(0, 0, 7000, 0);
    EXPECT_EQ(openToolBar(), ToolBar::Top);
    EXPECT_EQ(bars.window.top_, 0);
    PctImagem_MouseMove(3); // over a tile: closes the bar
    EXPECT_EQ(openToolBar(), ToolBar::None);
    EXPECT_EQ(bars.window.top_, -900);
    PctImagem_MouseMove(3);
    EXPECT_EQ(openToolBar(), ToolBar::None);

    // While the main window is inactive, neither edge opens a bar.
    bars.active = false; // another window is active
    Form_MouseMove(0, 0, 0, 100);
    Form_MouseMove(0, 0, 100, 0);
    EXPECT_EQ(openToolBar(), ToolBar::None);
}

TEST_F(MouseTest, RightEdgeOpensOnlyWithALinkAndAPresentModule)
{
    // The last column of pixels, at 15 twips per pixel.
    const int lastColumn = 15360 - 15;
    // Module 0 is only marked in use. Module 3 is enabled and present, and its kind decides
    // whether the bar may open.
    gServer.gIoModuleConfig[0].head.inUse = 1;
    gServer.gIoModuleConfig[3].head.enabled = -1;
    gServer.gIoModuleState[3].present = -1;
    gServer.gIoModuleState[3].kind = 8;

    Form_MouseMove(0, 0, lastColumn, 100); // the only module is of kind 8
    EXPECT_EQ(openToolBar(), ToolBar::None);

    gServer.gIoModuleState[3].kind = 2;
    gLink.gNetConnection = 0;
    Form_MouseMove(0, 0, lastColumn, 100); // no link
    EXPECT_EQ(openToolBar(), ToolBar::None);

    gLink.gNetConnection = 1;
    // One pixel short of the last column.
    Form_MouseMove(0, 0, lastColumn - 15, 100); // not the last column
    EXPECT_EQ(openToolBar(), ToolBar::None);

    Form_MouseMove(0, 0, lastColumn, 100);
    EXPECT_EQ(openToolBar(), ToolBar::Right);
    EXPECT_EQ(bars.window.left_, 15360 - 1200);

    Form_MouseMove(0, 0, 1, 1);
    EXPECT_EQ(bars.events, (std::vector<std::string> { "load 2", "stop updates", "unload 2" }));
    // The right slide-out ends a bar's width past the right edge, as in the geometry cases.
    EXPECT_EQ(bars.window.left_, 15360 + 1200);
}

} // namespace
} // namespace qz::test
