// The mosaic's layout with its streams, style 4's large cell, the zoom cycle, drawing a received
// picture (arguments per style, recording first, pacing) and clearing.
#include "station/core/mosaic/MosaicFixture.h"

#include "station/core/CommandLine.h"
#include "station/core/StationHooks.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/postconnect/PostConnect.h"
#include "station/wiring/StationWiring.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

// Commands read "code/camera": 7 stops a stream and 4 starts one, as "4/9" for a started stream
// shows in the post-connect test.
TEST_F(MosaicTest, QuadPageOfCameraSixStopsTheOtherPageAndKeepsItWanted)
{
    wantCameras(1, 8);
    layOut(2, 6);

    // Camera 6 is on the second quad page, tiles 4..7.
    EXPECT_EQ(view.shownTiles(), (std::vector<int> { 4, 5, 6, 7 }));
    EXPECT_EQ(view.rect[4], (TwipsRect { 60, 60, 7590, 5550 }));
    EXPECT_EQ(view.rect[5], (TwipsRect { 7710, 60, 7590, 5550 }));
    EXPECT_EQ(view.rect[6], (TwipsRect { 60, 5670, 7590, 5550 }));
    EXPECT_EQ(view.rect[7], (TwipsRect { 7710, 5670, 7590, 5550 }));
    // Only cameras 1..4 are stopped. Cameras 5..8 are on the page and already have their requests
    // out from wantCameras, so nothing is sent for them.
    EXPECT_EQ(links.commands(), (std::vector<std::string> { "7/1", "7/2", "7/3", "7/4" }));
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(gLink.gCameraOnNet[static_cast<std::size_t>(c)], (NetCameraState { -1, 0 })) << c;

    links.sent.clear();
    layOut(2, 1);
    EXPECT_EQ(view.shownTiles(), (std::vector<int> { 0, 1, 2, 3 }));
    // Starts for the new page come before the stops for the page that was left.
    EXPECT_EQ(links.commands(),
        (std::vector<std::string> { "4/1", "4/2", "4/3", "4/4", "7/5", "7/6", "7/7", "7/8" }));
    // Camera 5, now off the page, stays wanted.
    EXPECT_EQ(gLink.gCameraOnNet[5], (NetCameraState { -1, 0 }));
}

TEST_F(MosaicTest, LayoutHidesEveryIndicatorAndRedrawsThoseOfThePage)
{
    view.titleShown = true;
    // Style 5 has 16-tile pages, so camera 20 picks tiles 16..31.
    layOut(5, 20);
    EXPECT_EQ(alerts.calls("input 2").size(), 32u);
    EXPECT_EQ(alerts.calls("signal 2").size(), 32u);
    EXPECT_EQ(alerts.calls("move 0").size(), 32u);
    EXPECT_EQ(alerts.calls("rec 0").size(), 32u);
    // Only the 16 page tiles get this indicator redrawn, starting with tile 16.
    EXPECT_EQ(alerts.calls("input 3").size(), 16u);
    EXPECT_EQ(alerts.calls("signal 3").front(), "signal 3 16");
    EXPECT_FALSE(view.titleShown);
}

TEST_F(MosaicTest, SingleCameraStylesShowOnlyTheSelectedOne)
{
    wantCameras(1, 32);
    layOut(7, 12);
    EXPECT_EQ(view.shownTiles(), std::vector<int> { 11 });
    EXPECT_EQ(view.rect[11], (TwipsRect { 2880, 2032, 9600, 7200 }));
    // Of the 32 wanted cameras, all but the selected camera 12 are stopped, which makes 31
    // commands.
    EXPECT_EQ(links.commands().size(), 31u); // every other wanted camera stopped

    links.sent.clear();
    layOut(6, 12); // thirty-two: every stream on
    EXPECT_EQ(view.shownTiles().size(), 32u);
    EXPECT_EQ(links.commands().size(), 31u);
    // Camera 12 kept its stream, so the 31 starts begin with camera 1.
    EXPECT_EQ(links.commands().front(), "4/1");
}

TEST_F(MosaicTest, OutOfRangeLayoutOnlyHides)
{
    wantCameras(1, 4);
    layOut(2, 1);
    // A copy of all 32 rectangles, used to show that the failed layouts move nothing.
    const auto rects = view.rect;
    links.sent.clear();
    // Styles 0 and 8 and cameras 0 and 33 are all out of range.
    for (auto [style, camera] : { std::pair { 0, 1 }, { 8, 1 }, { 2, 0 }, { 2, 33 } }) {
        qzLayoutMosaic(static_cast<uint8_t>(style), static_cast<uint8_t>(camera));
        EXPECT_TRUE(view.shownTiles().empty());
    }
    EXPECT_EQ(view.rect, rects);
    EXPECT_TRUE(links.sent.empty());
}

TEST_F(MosaicTest, StyleFourBringsThePageChoiceIntoTheLargeCell)
{
    // Page 0's large cell gets camera 3.
    gStationConfig.largeCell[0] = 3;
    layOut(4, 3);

    EXPECT_EQ(view.shownTiles(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    // Camera 8 would hold place 7 of style 4, the large cell, if the entry did not name camera 3.
    EXPECT_EQ(view.rect[2], kLargeCell);
    EXPECT_EQ(view.rect[7], (TwipsRect { 60, 5662, 3765, 2745 })); // camera 8 takes place 2
    EXPECT_EQ(gStationConfig.largeCell[0], 3);
}

TEST_F(MosaicTest, LargeCellEntryOfAnotherPageFallsBackToThePagesEighthCamera)
{
    gStationConfig.largeCell = { 20, 0, 24, 200 };
    layOut(4, 10);
    // Entry 1 is 0, so page 1 (cameras 9..16) falls back to camera 16, on tile 15.
    EXPECT_EQ(view.rect[15], kLargeCell); // camera 16
    layOut(4, 1);
    EXPECT_EQ(view.rect[7], kLargeCell); // camera 8, not 20 of another page
    // A layout places tiles that are off the shown page too: tile 19 holds place 19 % 8 = 3.
    EXPECT_EQ(view.rect[19], (TwipsRect { 60, 8463, 3765, 2745 })); // camera 20 stays in its own page's place
    EXPECT_EQ(view.shownTiles(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
}

TEST_F(MosaicTest, SwapOfACameraNotShownDoesNothing)
{
    layOut(4, 1);
    // Camera 12 is not on the shown page 0, so the large cell keeps camera 8 and the configuration
    // keeps page 1's default of 16.
    qzSwapLargeCell(8, 12);
    EXPECT_EQ(view.rect[7], kLargeCell);
    EXPECT_EQ(gStationConfig.largeCell[1], 16);
    // The same camera, camera 0 and camera 40 are all refused.
    qzSwapLargeCell(8, 8);
    qzSwapLargeCell(8, 0);
    qzSwapLargeCell(40, 3);
    EXPECT_EQ(view.rect[7], kLargeCell);
}

TEST_F(MosaicTest, DoubleClickCycleInStyleFour)
{
    layOut(4, 1);
    // A real double click reaches the tile as release, double click, release, and the double click
    // acts only after a left release.
    auto doubleClick = [](int tile) {
        PctImagem_MouseUp(tile, MouseLeft);
        PctImagem_DblClick(tile);
        PctImagem_MouseUp(tile, MouseLeft);
    };

    doubleClick(2); // a small cell: swapped into the large cell
    EXPECT_EQ(view.rect[2], kLargeCell);
    EXPECT_EQ(view.rect[7], (TwipsRect { 60, 5662, 3765, 2745 }));
    EXPECT_EQ(gStationConfig.largeCell[0], 3);
    EXPECT_EQ(gStationConfig.mosaicStyle, 4);

    doubleClick(2); // the large cell: single 640x480
    EXPECT_EQ(gStationConfig.mosaicStyle, 7);
    // gZoomStep counts the cycle: 0 is the mosaic, 1 the single 640x480 of style 7, 2 the full
    // screen of style 1.
    EXPECT_EQ(gMosaic.gZoomStep, 1);
    EXPECT_EQ(view.shownTiles(), std::vector<int> { 2 });

    doubleClick(2); // full screen
    EXPECT_EQ(gStationConfig.mosaicStyle, 1);
    EXPECT_EQ(gMosaic.gZoomStep, 2);
    EXPECT_EQ(view.rect[2], (TwipsRect { 60, 60, 15240, 11145 }));

    doubleClick(2); // back to the mosaic, camera 3 still in the large cell
    EXPECT_EQ(gStationConfig.mosaicStyle, 4);
    EXPECT_EQ(gMosaic.gZoomStep, 0);
    // Coming back restores style 4 with largeCell[0] still 3.
    EXPECT_EQ(view.rect[2], kLargeCell);
    EXPECT_EQ(view.shownTiles().size(), 8u);
}

TEST_F(MosaicTest, DoubleClickActsOnlyAfterALeftRelease)
{
    layOut(5, 1);
    // A right release leaves the double click with nothing to do.
    PctImagem_MouseUp(4, MouseRight);
    PctImagem_DblClick(4);
    EXPECT_EQ(gStationConfig.mosaicStyle, 5);

    PctImagem_MouseUp(4, MouseLeft);
    PctImagem_DblClick(4);
    EXPECT_EQ(gStationConfig.mosaicStyle, 7);
    EXPECT_EQ(gStationConfig.selectedCamera, 5);
    // This is the style saved for the way back, and the recorded button is reset to 0 after the
    // double click.
    EXPECT_EQ(gMosaic.gZoomSavedStyle, 5);
    EXPECT_EQ(gMosaic.gTileMouseButton, 0);

    // Full screen chosen from the tool bar: a double click changes nothing.
    gMosaic.gZoomStep = 0;
    // With gZoomStep at 0 the full-screen style is not part of the cycle, so the double click
    // leaves it alone.
    layOut(1, 5);
    PctImagem_MouseUp(4, MouseLeft);
    PctImagem_DblClick(4);
    EXPECT_EQ(gStationConfig.mosaicStyle, 1);
}

struct DrawShape {
    int style;
    int camera;
    DrawCall call; // dc is the camera's tile
};

TEST_F(MosaicTest, DrawingArgumentsByStyle)
{
    // The fields follow DrawCall. Most resize sizes are the tile in pixels at 15 twips each, e.g.
    // style 2's 7590 by 5550 gives 506 by 370. Style 1 draws at 1016 by 743 and resizes to 720 by
    // 576, and the large cell draws at 761 by 556 and resizes to 640 by 480.
    const DrawShape shapes[] = {
        { 1, 5, { 0, 0, 0, 1016, 743, 1, 720, 576, 0 } },
        { 2, 5, { 0, 0, 0, 0, 0, 1, 506, 370, 0 } },
        { 3, 5, { 0, 0, 0, 0, 0, 1, 336, 245, 0 } },
        { 4, 8, { 0, 0, 0, 761, 556, 1, 640, 480, 0 } }, // the large cell
        { 4, 5, { 0, 0, 0, 0, 0, 1, 251, 183, 0 } },
        { 5, 5, { 0, 0, 0, 0, 0, 1, 251, 183, 0 } },
        { 6, 5, { 0, 0, 0, 0, 0, 1, 166, 121, 0 } },
        { 7, 5, { 0, 0, 0, 0, 0, 1, 640, 480, 0 } },
    };
    const std::vector<uint8_t> jpeg = twoColourJpeg();
    for (const DrawShape& s : shapes) {
        // Each case wants only its own camera and gives it a fresh picture, since each pass lays
        // out again.
        wantCameras(s.camera, s.camera);
        givePicture(s.camera, jpeg);
        layOut(static_cast<uint8_t>(s.style), static_cast<uint8_t>(s.camera));
        // The layout itself may draw the picture, so the calls are cleared to count only this
        // draw.
        drawer.calls.clear();
        EXPECT_EQ(drawReceivedImage(static_cast<uint8_t>(s.camera)), 0);
        ASSERT_EQ(drawer.calls.size(), 1u) << "style " << s.style;
        DrawCall expected = s.call;
        // Camera c's picture is always drawn on tile c - 1, so dc is that tile's handle.
        expected.dc = view.handles[static_cast<std::size_t>(s.camera - 1)];
        expected.jpegLength = jpeg.size();
        EXPECT_EQ(drawer.calls[0], expected) << "style " << s.style;
    }
}

TEST_F(MosaicTest, NothingIsDrawnWithoutAPictureAStreamOrASignal)
{
    const std::vector<uint8_t> jpeg = twoColourJpeg();
    layOut(2, 1);
    givePicture(1, jpeg);
    // The stream was off when layOut ran, so the tile was not enabled and nothing is drawn.
    EXPECT_EQ(qzDrawCameraImage(1), 0); // tile not enabled: the stream is off
    wantCameras(1, 1);
    layOut(2, 1);
    drawer.calls.clear();
    // Index 1 is camera 1, and a lost signal blocks the draw.
    gMosaic.gCameraSignalOk[1] = 0;
    EXPECT_EQ(qzDrawCameraImage(1), 0);
    gMosaic.gCameraSignalOk[1] = -1;
    // A picture that is not ready blocks the draw too.
    gMosaic.gCameraImageReady[1] = 0;
    EXPECT_EQ(qzDrawCameraImage(1), 0);
    EXPECT_TRUE(drawer.calls.empty());
    EXPECT_EQ(qzDrawCameraImage(0), 0);
    EXPECT_EQ(qzDrawCameraImage(33), 0);

    // A failed draw returns the library's code.
    drawer.result = -3;
    // drawReceivedImage reaches the drawer even though the ready flag was cleared above, and it
    // passes the drawer's code back.
    EXPECT_EQ(drawReceivedImage(1), -3);
}

TEST_F(MosaicTest, PictureIsRecordedBeforeItIsDrawnAndOnlyOnce)
{
    std::vector<std::string> events;
    // One shared log puts recording and drawing on a single timeline.
    recording.events = &events;
    drawer.events = &events;
    recording.flag = 1;
    const std::vector<uint8_t> jpeg = twoColourJpeg();
    wantCameras(1, 8);
    layOut(3, 1);

    givePicture(2, jpeg);
    drawReceivedImage(2);
    // Handle 1001 is tile 1, camera 2's tile.
    EXPECT_EQ(events, (std::vector<std::string> { "record 2", "draw 1001" }));
    ASSERT_EQ(recording.stored.size(), 1u);
    EXPECT_EQ(recording.stored[0].second, jpeg); // the JPEG behind the 60-byte header
    // The recording frame shows on camera 2's tile once the picture is stored.
    EXPECT_TRUE(alerts.recFrameShown(2));

    // A new layout redraws the picture without recording it again.
    events.clear();
    layOut(2, 1);
    // The redraw uses the same ready picture but skips recording it.
    EXPECT_EQ(events, (std::vector<std::string> { "draw 1001" }));
    layOut(4, 1); // and the large-cell swap
    EXPECT_EQ(recording.stored.size(), 1u);

    // The next picture is recorded.
    givePicture(2, jpeg);
    // givePicture marks a new picture, so it is recorded again.
    drawReceivedImage(2);
    EXPECT_EQ(recording.stored.size(), 2u);
}

TEST_F(MosaicTest, RecordingFrameOnlyOnAShownTile)
{
    recording.flag = 1;
    wantCameras(1, 8);
    layOut(3, 1);
    givePicture(5, twoColourJpeg());
    // Index 4 is tile 4, which holds camera 5.
    gMosaic.gMosaicTiles[4].visible = false; // enabled but not shown
    drawReceivedImage(5);
    EXPECT_EQ(recording.stored.size(), 1u);
    EXPECT_FALSE(alerts.recFrameShown(5));
}

// A picture that recording could not store stops recording: its tile shows no recording frame,
// though the picture is drawn.
TEST_F(MosaicTest, NoRecordingFrameWhenRecordingStopsOnThePicture)
{
    recording.flag = 1;
    // failing makes the store fail, which stops recording once.
    recording.failing = true;
    wantCameras(1, 8);
    layOut(3, 1);
    givePicture(5, twoColourJpeg());
    EXPECT_EQ(drawReceivedImage(5), 0);
    EXPECT_EQ(recording.stops, 1);
    EXPECT_FALSE(alerts.recFrameShown(5));
    EXPECT_EQ(drawer.calls.size(), 1u);
}

TEST_F(MosaicTest, PacingUnderAnInjectedClock)
{
    struct Case {
        int style;
        uint8_t link;
        bool slow;
        int pacing; // -1: the network pacing is not touched
    };
    // With link kind 2, styles 6 and 3 add 14 to the next draw time, while styles 2, 7 and 1 add
    // nothing. The slow switch makes it 200, and link kind 1 leaves it alone.
    const Case cases[] = {
        { 6, 2, false, 14 },
        { 3, 2, false, 14 },
        { 2, 2, false, 0 },
        { 7, 2, false, 0 },
        { 1, 2, false, 0 },
        { 2, 2, true, 200 },
        { 6, 1, false, -1 },
    };
    const std::vector<uint8_t> jpeg = twoColourJpeg();
    for (const Case& c : cases) {
        applyStationSwitch(c.slow ? StationSwitch::Slow : StationSwitch::None);
        gLink.gLinkKind = c.link;
        wantCameras(1, 1);
        layOut(static_cast<uint8_t>(c.style), 1);
        givePicture(1, jpeg);
        clock.set(1000);
        // Zeroed on each pass so the result is the clock's 1000 plus the pacing, e.g. 1014 for
        // style 6.
        gLink.gNextDrawTime = 0;
        drawReceivedImage(1);
        if (c.pacing < 0) {
            EXPECT_EQ(gLink.gNextDrawTime, 0u);
            continue;
        }
        EXPECT_EQ(gLink.gNextDrawTime, 1000u + c.pacing) << "style " << c.style;
    }
    // The switch is global, so it is restored for later tests.
    applyStationSwitch(StationSwitch::None);
}

TEST_F(MosaicTest, RedrawsByALayoutPaceToo)
{
    wantCameras(1, 32);
    givePicture(3, twoColourJpeg());
    clock.set(5000);
    layOut(6, 1);
    // Laying out style 6 redraws camera 3's picture and paces it: 5000 + 14.
    EXPECT_EQ(gLink.gNextDrawTime, 5014u);
    clock.set(6000);
    layOut(2, 1); // nothing to draw on this page, and still every attempt paces
    // 6000 plus style 2's pacing of 0 from the cases above.
    EXPECT_EQ(gLink.gNextDrawTime, 6000u);
}

TEST_F(MosaicTest, PendingInputAlarmReturnsToTheDefaultStyleAndIsRaisedOnce)
{
    gMosaic.gDefaultStyle = 5;
    wantCameras(1, 16);
    // Camera 3 is on quad page 0, and the default style 5 differs from the current style 2.
    layOut(2, 3);
    // Index 2 holds camera 3's alarm device and input.
    gServer.gServerState.inputAlarmDevice[2] = 4;
    gServer.gServerState.inputAlarmInput[2] = 6;
    // Indexed by camera, so index 3 is camera 3.
    gMosaic.gCameraAlarmPending[3] = -1;
    givePicture(3, twoColourJpeg());
    alerts.log.clear();

    drawReceivedImage(3);
    EXPECT_EQ(gStationConfig.mosaicStyle, 5);
    EXPECT_EQ(view.shownTiles().size(), 16u);
    // The arguments are tile 2, device 4 and input 6.
    EXPECT_EQ(alerts.calls("input 1"), std::vector<std::string> { "input 1 2 4 6" });
    EXPECT_EQ(gMosaic.gCameraAlarmPending[3], 0);
    EXPECT_EQ(gMosaic.gInputAlarmShown[3], 1);

    drawReceivedImage(3);
    // Pending was cleared and shown was set, so the second draw raises nothing.
    EXPECT_EQ(alerts.calls("input 1").size(), 1u);
}

TEST_F(MosaicTest, InputAlarmOfACameraTheUserMayNotSee)
{
    gMosaic.gDefaultStyle = 3;
    layOut(6, 1);
    // Index 9 is camera 10's input alarm.
    gServer.gServerState.inputAlarm[9] = -1;
    // Even from the 32-tile style, the alarm switches to default style 3 and is raised once.
    qzShowCameraInputAlarm(10);
    EXPECT_EQ(gStationConfig.mosaicStyle, 3);
    EXPECT_EQ(alerts.calls("input 1").size(), 1u);
    qzShowCameraInputAlarm(10); // raised: no longer pending
    qzShowCameraInputAlarm(0);
    qzShowCameraInputAlarm(33);
    EXPECT_EQ(alerts.calls("input 1").size(), 1u);
}

TEST_F(MosaicTest, ClearMosaic)
{
    // Every flag is set first so the clear can be seen resetting each one.
    gLink.gCameraOnModem.fill(-1);
    gMosaic.gCameraAlarmPending.fill(-1);
    gMosaic.gInputAlarmShown.fill(1);
    gServer.gServerConfig.camera.cameraName[4] = "Portao";
    gLink.gModemConnected = -1;
    gLink.gModemDropShown = -1;
    gLink.gLastModemEvent = 7018;

    qzClearMosaic();

    EXPECT_EQ(view.windowRepaints, 1);
    // One clear for each of the 32 tiles.
    EXPECT_EQ(view.cleared.size(), 32u);
    for (int c = 1; c <= 32; ++c) {
        const auto n = static_cast<std::size_t>(c);
        EXPECT_EQ(gLink.gCameraOnModem[n], 0);
        EXPECT_EQ(gMosaic.gCameraAlarmPending[n], 0);
        EXPECT_EQ(gMosaic.gInputAlarmShown[n], 0);
    }
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[4], "");
    EXPECT_EQ(alerts.calls("input 0").size(), 32u);
    EXPECT_FALSE(alerts.calls("panic 0").empty());
    EXPECT_EQ(gLink.gModemConnected, 0);
    EXPECT_EQ(gLink.gModemDropShown, 0);
    EXPECT_EQ(gLink.gLastModemEvent, 0);
    // The computer name is zero-filled to its 128 bytes, and the shown server name is empty.
    EXPECT_EQ(gServer.gServerConfig.comm.computerName, std::string(128, '\0'));
    EXPECT_EQ(serverNameUtf8(), "");
    // The main caption returns to the station's default title.
    EXPECT_EQ(view.caption, "Norv Deradoz - Estação de monitoramento");
}

TEST_F(MosaicTest, CommandRecordsReachTheTiles)
{
    wantCameras(1, 4);
    layOut(2, 1);
    EXPECT_TRUE(view.enabled[2]);
    // Camera 3 is on tile 2. These arguments turn its stream off, which disables and clears the
    // tile.
    qzSetCameraStream(3, 0, -1, 0);
    EXPECT_FALSE(view.enabled[2]);
    EXPECT_FALSE(gMosaic.gMosaicTiles[2].enabled);
    EXPECT_EQ(view.cleared, std::vector<int> { 2 });

    // Video loss clears the tile and returns to the default style.
    gMosaic.gDefaultStyle = 6;
    // Kind 10, type 10 with values 0 and 2 is the record the server test sends when camera 2's
    // video is lost.
    receive(10, 10, 0, 2);
    EXPECT_EQ(gStationConfig.mosaicStyle, 6);
    // Default style 6 shows all 32 tiles.
    EXPECT_EQ(view.shownTiles().size(), 32u);
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// Installs the mosaic and server-command hooks, so calls through the hook tables used by the link
// engine and the post-connect sequence reach the mosaic.
class InstalledMosaic : public MosaicTest {
public:
    InstalledMosaic()
    {
        installMosaic();
        installServerCommands();
    }
    ~InstalledMosaic() override
    {
        uninstallServerCommands();
        uninstallMosaic();
    }
};

TEST_F(InstalledMosaic, TheLinkEngineAndThePostConnectReachTheMosaic)
{
    // The post-connect sequence: default style, quality, a camera's stream, recording.
    gPostConnectHooks.setDefaultStyle(5);
    gPostConnectHooks.setImageQuality(20);
    gPostConnectHooks.startCameraStream(9);
    gPostConnectHooks.startLocalRecording();
    EXPECT_EQ(gMosaic.gDefaultStyle, 5);
    EXPECT_EQ(gRemote.gImageQuality, 20);
    // Code 4 starts camera 9's stream at the quality set just before.
    ASSERT_EQ(links.commands(), std::vector<std::string> { "4/9" });
    EXPECT_EQ(links.sent[0].message.quality, 20);
    EXPECT_EQ(gLink.gCameraOnNet[9], (NetCameraState { -1, 1 }));
    EXPECT_EQ(gLinkHooks.localRecording(), 1);

    // The image reception's drawing step records and draws.
    gStationHooks.layoutMosaic(5, 9);
    givePicture(9, twoColourJpeg());
    EXPECT_EQ(gLinkHooks.drawCameraImage(9), 0);
    EXPECT_EQ(recording.stored.size(), 1u);
    // Handle index 8 is camera 9's tile.
    EXPECT_EQ(drawer.calls.back().dc, view.handles[8]);

    // A received command record.
    gCommandRecord.kind = 16;
    gCommandRecord.type = 75;
    gLinkHooks.handleCommandRecord();
    // A kind 16 record carries the new image quality in its type field.
    EXPECT_EQ(gRemote.gImageQuality, 75);

    // The link ended: the tile is cleared and disabled.
    gLinkHooks.resetTile(8);
    EXPECT_EQ(view.cleared, std::vector<int> { 8 });
    EXPECT_FALSE(view.enabled[8]);

    gLinkHooks.setMainCaption("Norv (SRV)");
    EXPECT_EQ(view.caption, "Norv (SRV)");

    // After uninstalling, the hooks are empty, which the checks below read.
    uninstallServerCommands();
    uninstallMosaic();
    EXPECT_FALSE(gLinkHooks.drawCameraImage);
    EXPECT_FALSE(gPostConnectHooks.startCameraStream);
    EXPECT_FALSE(gStationHooks.clearMosaic);
}

} // namespace
} // namespace qz::test
