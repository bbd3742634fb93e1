// The alert routines under driven timers: banners and tile indicators raised, blinking, hidden by
// a layout, redrawn and cleared, with their log lines and sounds.
#include "station/core/alerts/AlertFakes.h"

namespace qz::test {
namespace {

using K = AlertIndicatorKind;

TEST_F(AlertsTest, ErrorBannerBlinksEverySecondAndLogsItsText)
{
    // The text is trimmed and prefixed with "ALERTA: ".
    master.qzAlertError("  Disco cheio  ", 0);

    const AlertIndicator& b = banner(K::ErrorBanner);
    EXPECT_TRUE(b.frameShown && b.labelShown);
    EXPECT_EQ(b.text, "ALERTA: Disco cheio");
    // The frame spans the whole 15360-twip width and 11520 - 260 twips of height. The label is a
    // 200-twip strip 10 twips from the top.
    EXPECT_EQ(b.frame, (TwipsRect { 0, 0, 15360, 11520 - 260 }));
    EXPECT_EQ(b.label, (TwipsRect { 0, 10, 15360, 200 }));
    EXPECT_EQ(b.labelBack, kAlertRed);
    EXPECT_EQ(b.labelText, kAlertWhite);
    EXPECT_TRUE(master.errorBannerBlinking());
    EXPECT_EQ(master.TmError().interval(), 1000u);
    EXPECT_EQ(logLines(), std::vector<std::string>({ "'ANA' ALERTA: Disco cheio, Servidor:\"SRV\"" }));
    // Raising the error starts the alert sound NORV_SD1.SYS and sets it to loop (gSoundLoop -1).
    EXPECT_EQ(audio.take(), std::vector<std::string>({ "Open NORV_SD1.SYS", "Play" }));
    EXPECT_EQ(gSound.gSoundLoop, -1);
    EXPECT_EQ(view.restores, 1);
    // With a second argument of 0, recording is not stopped. The -1 passed later stops it once.
    EXPECT_EQ(recording.stops, 0);

    // Each 1-second tick toggles frame and label together: the first tick hides them, the second
    // shows them again.
    fire(master.TmError());
    EXPECT_FALSE(b.frameShown || b.labelShown);
    fire(master.TmError());
    EXPECT_TRUE(b.frameShown && b.labelShown);

    // Raised again while it blinks: the new text, the sound goes on untouched.
    fire(master.TmError());
    // Raised during its hidden second: it shows at once with the new text, and the sound already
    // playing is left alone.
    master.qzAlertError("Falha", -1);
    EXPECT_TRUE(b.frameShown);
    EXPECT_EQ(b.text, "ALERTA: Falha");
    EXPECT_TRUE(audio.take().empty());
    EXPECT_EQ(recording.stops, 1);
}

TEST_F(AlertsTest, PanicAndAlarmBannersNameTheModuleAndInput)
{
    master.qzAlertPanic(AlertRaise, 2, 3);
    master.qzAlertAlarm(AlertRaise, 2, 3);
    // Module 17 lies outside the configured tables, so both names are blank and the text reads "(
    // - )".
    master.qzAlertAlarm(AlertRaise, 17, 9); // outside the server's tables: blank names

    EXPECT_EQ(banner(K::PanicBanner).text, "PÂNICO: (PORTA - Sensor3)");
    EXPECT_EQ(banner(K::PanicBanner).labelBack, kAlertOrange);
    EXPECT_EQ(banner(K::PanicBanner).frameColour, kAlertOrange);
    EXPECT_EQ(banner(K::AlarmBanner).text, "ALARME: ( - )");
    EXPECT_EQ(banner(K::AlarmBanner).labelBack, kAlertRed);
    EXPECT_EQ(logLines(),
        std::vector<std::string>({
            "'ANA' Pânico dispositivo \"PORTA\" \"Sensor3\", Servidor:\"SRV\"",
            "'ANA' Alarme dispositivo \"PORTA\" \"Sensor3\", Servidor:\"SRV\"",
            "'ANA' Alarme dispositivo \"\" \"\", Servidor:\"SRV\"",
        }));
    EXPECT_TRUE(master.TmAlertPanic().active());

    // Clearing the panic stops its timer, hides it and stops the sound, while the alarm banner
    // keeps blinking.
    master.qzAlertPanic(AlertClear, 0, 0);
    EXPECT_FALSE(master.TmAlertPanic().active());
    EXPECT_FALSE(banner(K::PanicBanner).frameShown || banner(K::PanicBanner).labelShown);
    EXPECT_EQ(gSound.gSoundPlaying, 0) << "clearing stops the sound";
    EXPECT_TRUE(master.TmAlertAlarm().active());

    // The banners know raise and clear only.
    master.qzAlertAlarm(AlertHide, 0, 0);
    EXPECT_TRUE(master.TmAlertAlarm().active());
}

// Raise, a layout that hides it and moves to a page without the tile, the timer that then finds
// nothing to blink, the page's return, and the clear.
TEST_F(AlertsTest, InputAlarmIsKeptWhileHiddenAndShownAgainWhereItsTileIs)
{
    // Both flags are preset so the raise can be seen to reset them. The mosaic's per-camera tables
    // are 1-based (tile 3 is camera 4); the server's inputAlarm is indexed by tile.
    gMosaic.gCameraAlarmPending[4] = -1;
    gServer.gServerState.inputAlarm[3] = -1;
    master.qzAlertInput(AlertRaise, 3, 2, 3);

    const TwipsRect tile = gMosaic.gMosaicTiles[3].rect;
    EXPECT_TRUE(input(3).frameShown && input(3).labelShown);
    EXPECT_EQ(input(3).text, "Sensor3");
    // The frame is 8 twips wider than its tile; the label is the tile's top 200 twips.
    EXPECT_EQ(input(3).frame, (TwipsRect { tile.left, tile.top, tile.width + 8, tile.height }));
    EXPECT_EQ(input(3).label, (TwipsRect { tile.left, tile.top, tile.width, 200 }));
    EXPECT_EQ(gMosaic.gInputAlarmShown[4], 1);
    EXPECT_EQ(gMosaic.gCameraAlarmPending[4], 0);
    EXPECT_EQ(gServer.gServerState.inputAlarm[3], 0);
    EXPECT_TRUE(master.TmAlertIn().active());
    // Tile indicators blink on a 250 ms timer, four times as fast as the error banner.
    EXPECT_EQ(master.TmAlertIn().interval(), 250u);
    EXPECT_EQ(logLines(),
        std::vector<std::string>({ "'ANA' Alarme dispositivo \"PORTA\" \"Sensor3\", Servidor:\"SRV\"" }));

    master.qzAlertInput(AlertHide, 3, 0, 0);
    gMosaic.gMosaicTiles[3].visible = false;
    // The hide is followed by a redraw while the tile is off the page, so nothing is drawn.
    master.qzAlertInput(AlertRedraw, 3, 0, 0); // its tile is not on the page
    EXPECT_FALSE(input(3).frameShown || input(3).labelShown);
    fire(master.TmAlertIn());
    EXPECT_FALSE(master.TmAlertIn().active()) << "nothing to blink: the timer stops itself";
    // Hiding keeps the alarm, which is still marked shown for camera 4, so it can come back on
    // redraw.
    EXPECT_EQ(gMosaic.gInputAlarmShown[4], 1);

    gMosaic.gMosaicTiles[3].visible = true;
    gMosaic.gMosaicTiles[3].rect = TwipsRect { 100, 200, 3000, 2000 };
    master.qzAlertInput(AlertRedraw, 3, 0, 0);
    EXPECT_TRUE(input(3).frameShown);
    // The redraw uses the tile's new rectangle: 3000 + 8 = 3008 wide.
    EXPECT_EQ(input(3).frame, (TwipsRect { 100, 200, 3008, 2000 }));
    EXPECT_TRUE(master.TmAlertIn().active());

    master.qzAlertInput(AlertClear, 3, 0, 0);
    EXPECT_FALSE(input(3).frameShown || input(3).labelShown);
    EXPECT_EQ(gMosaic.gInputAlarmShown[4], 0);
    master.qzAlertInput(AlertRedraw, 3, 0, 0);
    EXPECT_FALSE(input(3).frameShown) << "a cleared alarm is not redrawn";
    // Only the raise logged a line; hide, redraw and clear log nothing.
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(AlertsTest, TileIndicatorsBlinkInStepAndTheOthersGoOnWhenOneIsCleared)
{
    master.qzAlertInput(AlertRaise, 1, 2, 3);
    fire(master.TmAlertIn());
    // Tile 1's indicator has had one tick, giving a white frame and label with red text. Tile 5
    // joins in that same phase rather than starting from red.
    master.qzAlertInput(AlertRaise, 5, 2, 3); // raised between two ticks: takes the current colours
    for (int tile : { 1, 5 }) {
        EXPECT_EQ(input(tile).frameColour, kAlertWhite) << tile;
        EXPECT_EQ(input(tile).labelBack, kAlertWhite);
        EXPECT_EQ(input(tile).labelText, kAlertRed);
    }
    audio.take();

    master.qzAlertInput(AlertClear, 1, 0, 0);
    EXPECT_EQ(audio.take(), std::vector<std::string>({ "Close" })) << "the sound stops with the first clear";
    const int updatesBefore = view.updates;
    // The next tick flips both phases, giving a red frame and white text for the remaining
    // indicator. Tile 1, already cleared, is skipped.
    fire(master.TmAlertIn());
    EXPECT_EQ(input(5).frameColour, kAlertRed);
    EXPECT_EQ(input(5).labelText, kAlertWhite);
    EXPECT_FALSE(input(1).frameShown);
    EXPECT_EQ(view.updates, updatesBefore + 1) << "only the shown indicator is repainted";
    EXPECT_TRUE(master.TmAlertIn().active());
    EXPECT_TRUE(audio.take().empty()) << "the other one blinks silently";
}

TEST_F(AlertsTest, VideoLossRaisedTwiceLogsOnceAndBlinksYellowAndGrey)
{
    // The second raise of a loss already shown logs nothing more, but each raise still returns the
    // mosaic to the default style.
    master.qzAlertVideoSignal(AlertRaise, 6);
    master.qzAlertVideoSignal(AlertRaise, 6);

    EXPECT_EQ(mosaic.returns, 2) << "each raise returns to the default style";
    EXPECT_EQ(logLines(),
        std::vector<std::string>({ "'ANA' Ausência do sinal de vídeo da câmera: CAM7, Servidor:\"SRV\"" }));
    EXPECT_EQ(signal(6).text, "Ausência do sinal de vídeo");
    // Tile 6 is camera 7; 0 marks its video-loss alert as not cleared.
    EXPECT_EQ(gMosaic.gSignalAlertCleared[7], 0);
    EXPECT_EQ(signal(6).frameColour, kAlertYellow);
    EXPECT_EQ(signal(6).labelText, kAlertBlack);

    // The signal indicator alternates yellow with black text and dark grey with white text.
    fire(master.TmAlertSignal());
    EXPECT_EQ(signal(6).frameColour, kAlertDarkGrey);
    EXPECT_EQ(signal(6).labelBack, kAlertDarkGrey);
    EXPECT_EQ(signal(6).labelText, kAlertWhite);
    fire(master.TmAlertSignal());
    EXPECT_EQ(signal(6).labelBack, kAlertYellow);

    master.qzAlertVideoSignal(AlertHide, 6);
    // With the only indicator hidden, the tick finds nothing to blink and stops the timer. The
    // redraw starts it again.
    fire(master.TmAlertSignal());
    EXPECT_FALSE(master.TmAlertSignal().active());
    master.qzAlertVideoSignal(AlertRedraw, 6);
    EXPECT_TRUE(signal(6).frameShown && master.TmAlertSignal().active());

    master.qzAlertVideoSignal(AlertClear, 6);
    EXPECT_EQ(gMosaic.gSignalAlertCleared[7], -1);
    EXPECT_FALSE(signal(6).frameShown || signal(6).labelShown);
    // The clear reset the "already logged" state (gSignalAlertCleared -1), so the new raise logs a
    // second line.
    master.qzAlertVideoSignal(AlertRaise, 6);
    EXPECT_EQ(logLines().size(), 2u) << "raised again after a clear: logged again";
}

TEST_F(AlertsTest, MotionIconTimerHidesEveryTilesIcon)
{
    gServer.gServerState.cameraCount = 4;
    // Camera 2 maps to tile 1. Camera 20 exceeds the server's camera count of 4.
    master.qzShowMoveDetect(1, 2);
    master.qzShowMoveDetect(1, 20); // beyond the server's camera count
    master.startMoveDetectTimer();
    const TwipsRect tile = gMosaic.gMosaicTiles[1].rect;
    const AlertIndicator& icon = master.indicator(K::MotionIcon, 1);
    // The icon is a 360-twip square 30 twips in from the tile's top-left corner.
    EXPECT_EQ(icon.frame, (TwipsRect { tile.left + 30, tile.top + 30, 360, 360 }));
    EXPECT_EQ(master.TmIcoMoveDetect().interval(), 2500u);

    // One 2500 ms tick hides the icon on every tile and the timer does not restart.
    fire(master.TmIcoMoveDetect());
    EXPECT_FALSE(master.indicator(K::MotionIcon, 1).frameShown);
    EXPECT_FALSE(master.indicator(K::MotionIcon, 19).frameShown);
    EXPECT_FALSE(master.TmIcoMoveDetect().active()) << "one-shot";
}

TEST_F(AlertsTest, RecordingFrameFollowsItsTile)
{
    // Camera 9 is shown on tile 8; the frame is 8 twips wider than the tile and has no label.
    master.qzShowRecFrame(1, 9);
    const TwipsRect tile = gMosaic.gMosaicTiles[8].rect;
    EXPECT_TRUE(master.recFrameShown(9));
    EXPECT_EQ(master.indicator(K::RecFrame, 8).frame,
        (TwipsRect { tile.left, tile.top, tile.width + 8, tile.height }));
    EXPECT_FALSE(master.indicator(K::RecFrame, 8).labelShown);
    master.qzShowRecFrame(0, 9);
    EXPECT_FALSE(master.recFrameShown(9));
    master.qzShowRecFrame(1, 33); // outside 1..32: nothing
    EXPECT_FALSE(master.recFrameShown(33));
}

TEST_F(AlertsTest, EndOfALinkClearsEveryAlertThatShows)
{
    master.qzAlertError("x", 0);
    fire(master.TmError()); // in its hidden second
    master.qzAlertPanic(AlertRaise, 2, 3);
    master.qzAlertAlarm(AlertRaise, 2, 3);
    master.qzAlertInput(AlertRaise, 0, 2, 3);
    master.qzAlertInput(AlertRaise, 31, 2, 3);
    // This alarm on tile 31 is hidden but still marked shown for camera 32; the clear must reset
    // it too.
    master.qzAlertInput(AlertHide, 31, 0, 0); // raised on a page not shown
    master.qzAlertVideoSignal(AlertRaise, 12);
    master.qzShowRecFrame(1, 4);

    // Clears every alert kind whether it shows or is hidden, and sends no acknowledgement.
    master.clearAllAlerts();

    for (K kind : { K::ErrorBanner, K::PanicBanner, K::AlarmBanner })
        EXPECT_FALSE(banner(kind).frameShown || banner(kind).labelShown) << static_cast<int>(kind);
    EXPECT_FALSE(
        master.errorBannerBlinking() || master.TmAlertPanic().active() || master.TmAlertAlarm().active());
    EXPECT_FALSE(input(0).frameShown || signal(12).frameShown);
    EXPECT_EQ(gMosaic.gInputAlarmShown[1], 0);
    EXPECT_EQ(gMosaic.gInputAlarmShown[32], 0);
    EXPECT_EQ(gMosaic.gSignalAlertCleared[13], -1);
    EXPECT_EQ(gSound.gSoundPlaying, 0);
    EXPECT_TRUE(master.recFrameShown(4)) << "the recording frame is recording's";
    EXPECT_TRUE(acks().empty()) << "nothing is acknowledged";
}

} // namespace
} // namespace qz::test
