// The operator's acknowledgements: which alert a right-click clears, in which order, what is
// logged and the command record of kind 15 that goes back to the server.
#include "station/core/alerts/AlertFakes.h"

namespace qz::test {
namespace {

using K = AlertIndicatorKind;

TEST_F(AlertsTest, RightClicksClearBannersFirstThenTheClickedTilesOwnAlerts)
{
    master.qzAlertInput(AlertRaise, 2, 2, 3);
    master.qzAlertVideoSignal(AlertRaise, 2);
    master.qzAlertVideoSignal(AlertRaise, 4);
    master.qzAlertAlarm(AlertRaise, 2, 3);
    master.qzAlertPanic(AlertRaise, 2, 3);
    master.qzAlertError("Falha", 0);
    const std::size_t logged = logLines().size();

    for (int i = 0; i < 6; ++i)
        master.acknowledgeFromTile(2);
    master.acknowledgeFromTile(4);

    EXPECT_EQ(acks(), std::vector<std::string>({ "8/2", "6/2", "7/2", "5/2", "17/2", "17/4" }));
    const std::vector<std::string> lines = logLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end()),
        std::vector<std::string>({
            "'ANA' Desligou indicador de pânico, Servidor:\"SRV\"",
            "'ANA' Desligou indicador de alarme, Servidor:\"SRV\"",
            "'ANA' Desligou indicador de alarme da câmera:\"CAM3\", Servidor:\"SRV\"",
        }));
    EXPECT_FALSE(
        master.errorBannerBlinking() || master.TmAlertPanic().active() || master.TmAlertAlarm().active());
    EXPECT_FALSE(banner(K::ErrorBanner).frameShown || banner(K::ErrorBanner).labelShown);
    EXPECT_EQ(gMosaic.gInputAlarmShown[3], 0);
    EXPECT_EQ(gMosaic.gSignalAlertCleared[3], -1);
    EXPECT_EQ(gMosaic.gSignalAlertCleared[5], -1);
    EXPECT_EQ(gSound.gSoundPlaying, 0);
}

// A tile with no alert of its own sends nothing, even while another tile's alarm blinks; the
// error banner is acknowledged even while it is in its hidden second.
TEST_F(AlertsTest, RightClickOnATileWithoutAlertSendsNothing)
{
    master.qzAlertInput(AlertRaise, 1, 2, 3);
    master.qzAlertVideoSignal(AlertRaise, 9);
    master.acknowledgeFromTile(7);
    master.acknowledgeFromTile(-1);
    master.acknowledgeFromTile(32);
    EXPECT_TRUE(acks().empty());
    EXPECT_TRUE(input(1).frameShown);
    EXPECT_EQ(gSound.gSoundPlaying, -1);

    // Hidden by a layout (its page is not shown): not acknowledged from a tile that shows nothing.
    master.qzAlertInput(AlertHide, 1, 0, 0);
    master.acknowledgeFromTile(1);
    EXPECT_TRUE(acks().empty());
    EXPECT_EQ(gMosaic.gInputAlarmShown[2], 1);

    master.qzAlertError("x", 0);
    fire(master.TmError());
    master.acknowledgeFromTile(7);
    EXPECT_EQ(acks(), std::vector<std::string>({ "8/7" }));
}

TEST_F(AlertsTest, AcknowledgementRecordBytes)
{
    master.qzAlertVideoSignal(AlertRaise, 30);
    master.acknowledgeFromTile(30);
    ASSERT_EQ(links.sent.size(), 1u);
    const SentMessage& sent = links.sent[0];
    EXPECT_EQ(sent.message.command, 64);
    EXPECT_EQ(sent.message.slot, 0);
    EXPECT_EQ(sent.socket, 0);
    std::vector<uint8_t> expected = { 15, 0, 17, 0, 30, 0 };
    expected.resize(20, 0);
    expected.resize(80, ' '); // kind 15 carries no text: all blanks
    EXPECT_EQ(sent.message.data, expected);
}

TEST_F(AlertsTest, LabelsAcknowledgeWithTheLeftButtonOnlyForCamerasTheUserMayNotView)
{
    gUserAccount.cameras[3] = 0;
    gUserAccount.cameras[5] = 0;
    master.qzAlertInput(AlertRaise, 3, 2, 3);
    master.qzAlertInput(AlertRaise, 4, 2, 3);
    master.qzAlertVideoSignal(AlertRaise, 5);
    const std::size_t logged = logLines().size();

    master.TxtInput_MouseUp(3, MouseRight);
    master.TxtInput_MouseUp(4, MouseLeft); // a camera the user views: its tile takes the click
    master.TxtSignal_MouseUp(3, MouseLeft); // no video loss there
    EXPECT_TRUE(acks().empty());

    master.TxtInput_MouseUp(3, MouseLeft);
    master.TxtSignal_MouseUp(5, MouseLeft);
    EXPECT_EQ(acks(), std::vector<std::string>({ "5/3", "17/5" }));
    EXPECT_EQ(gMosaic.gInputAlarmShown[4], 0);
    EXPECT_EQ(gMosaic.gInputAlarmShown[5], 1);
    EXPECT_EQ(gMosaic.gSignalAlertCleared[6], -1);
    ASSERT_EQ(logLines().size(), logged + 1);
    EXPECT_EQ(logLines().back(), "'ANA' Desligou indicador de alarme da câmera:\"CAM4\", Servidor:\"SRV\"");
}

TEST_F(AlertsTest, NothingIsSentWithoutALink)
{
    links.networkUp = false;
    master.qzAlertPanic(AlertRaise, 2, 3);
    master.acknowledgeFromTile(0);
    EXPECT_TRUE(links.sent.empty());
    EXPECT_FALSE(master.TmAlertPanic().active()) << "the banner is cleared all the same";
}

} // namespace
} // namespace qz::test
