// The alert indicators as Qt widgets over the tiles: placed in pixels, coloured, stacked, and the
// tile labels' clicks routed to their acknowledgements.
#include "station/windows/alerts/AlertIndicatorsView.h"
#include "shared/Twips.h"
#include "station/core/alerts/AlertFakes.h"
#include "station/windows/toolbars/SlideInBar.h"
#include "support/TextFit.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

namespace qz::test {
namespace {

using K = AlertIndicatorKind;

class AlertIndicatorsViewTest : public AlertsTest {
public:
    AlertIndicatorsViewTest()
    {
        surface.resize(1024, 768);
        master.setView(&qtView);
        surface.show();
    }
    ~AlertIndicatorsViewTest() override { master.setView(nullptr); }

    QWidget surface;
    AlertIndicatorsView qtView { &surface, master };
};

TEST_F(AlertIndicatorsViewTest, InputAlarmLabelAndFrameFollowTheModel)
{
    gMosaic.gMosaicTiles[3].rect = TwipsRect { 3000, 1500, 3600, 2700 };
    master.qzAlertInput(AlertRaise, 3, 2, 3);

    QLabel* label = qtView.label(K::InputAlarm, 3);
    QWidget* frame = qtView.frame(K::InputAlarm, 3);
    ASSERT_TRUE(label && frame);
    EXPECT_EQ(label->objectName(), "TxtInput_3");
    EXPECT_TRUE(label->isVisible() && frame->isVisible());
    EXPECT_EQ(label->text(), "Sensor3");
    EXPECT_EQ(label->geometry(), QRect(200, 100, 240, 13));
    EXPECT_EQ(frame->geometry(), QRect(200, 100, 241, 180)); // width + 8 twips, rounded
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the tile";

    fire(master.TmAlertIn());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    master.qzAlertInput(AlertHide, 3, 0, 0);
    EXPECT_FALSE(label->isVisible() || frame->isVisible());
}

TEST_F(AlertIndicatorsViewTest, BannersLieOverTheTilesAndLetClicksThrough)
{
    master.qzAlertPanic(AlertRaise, 2, 3);
    QLabel* label = qtView.label(K::PanicBanner);
    EXPECT_EQ(label->objectName(), "TxtPanic");
    EXPECT_EQ(label->text(), "PÂNICO: (PORTA - Sensor3)");
    EXPECT_EQ(label->geometry(), QRect(0, 1, 1024, 13));
    EXPECT_EQ(qtView.frame(K::PanicBanner)->geometry(), QRect(0, 0, 1024, 751));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 128, 0));
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    fire(master.TmAlertPanic());
    EXPECT_FALSE(label->isVisible());
}

// What the operator sees where things overlap: a banner's label over the video-loss label of
// the tile below it, blinking included, and the open left bar over the tile's recording frame.
TEST_F(AlertIndicatorsViewTest, BannersStayOverTheTilesIndicatorsAndTheOpenBarOverBoth)
{
    auto colourAt = [this](QPoint at) { return surface.grab().toImage().pixelColor(at); };
    const QPoint bannerRow(40, 8); // left of the banner's centred text, over tile 0's label
    master.qzAlertPanic(AlertRaise, 2, 3);
    master.qzAlertVideoSignal(AlertRaise, 0);
    ASSERT_TRUE(qtView.label(K::VideoLoss, 0)->geometry().contains(bannerRow));
    ASSERT_TRUE(qtView.label(K::PanicBanner)->geometry().contains(bannerRow));
    EXPECT_EQ(colourAt(bannerRow), QColor(255, 128, 0));
    for (int blink = 0; blink < 2; ++blink) {
        fire(master.TmAlertSignal());
        EXPECT_EQ(colourAt(bannerRow), QColor(255, 128, 0)) << blink;
    }

    SlideInBar leftBar(&surface, 4050, 11514); // open, flush with the left edge
    leftBar.show();
    leftBar.raise();
    const QColor barColour = colourAt(QPoint(100, 200));
    const QPoint frameEdge(6, 60); // on the recording frame's left edge, under the bar
    master.qzShowRecFrame(1, 1);
    ASSERT_TRUE(qtView.frame(K::RecFrame, 0)->isVisible());
    EXPECT_EQ(colourAt(frameEdge), barColour);
    fire(master.TmAlertSignal());
    master.qzAlertPanic(AlertRaise, 2, 3);
    EXPECT_EQ(colourAt(frameEdge), barColour);
    EXPECT_EQ(colourAt(QPoint(100, 8)), barColour);
}

TEST_F(AlertIndicatorsViewTest, TileLabelsTakeBothButtons)
{
    gUserAccount.cameras[5] = 0; // camera 6 may not be viewed
    master.qzAlertVideoSignal(AlertRaise, 5);
    master.qzAlertInput(AlertRaise, 7, 2, 3);
    QLabel* signal = qtView.label(K::VideoLoss, 5);
    QLabel* input = qtView.label(K::InputAlarm, 7);
    ASSERT_TRUE(signal->isVisible() && input->isVisible());

    QTest::mouseClick(input, Qt::LeftButton); // camera 8 may be viewed: its tile acknowledges
    EXPECT_TRUE(acks().empty());
    QTest::mouseClick(input, Qt::RightButton);
    QTest::mouseClick(signal, Qt::LeftButton);
    EXPECT_EQ(acks(), std::vector<std::string>({ "5/7", "17/5" }));
    EXPECT_FALSE(signal->isVisible() || input->isVisible());
}

// Style 4: after a swap every indicator lies over its own camera's tile, none of the camera
// that left the large cell stays there over the camera that came in.
TEST_F(AlertIndicatorsViewTest, IndicatorsMoveWithTheirCamerasInALargeCellSwap)
{
    gStationConfig.largeCell = { 8, 16, 24, 32 };
    gStationConfig.mosaicStyle = 4;
    qzLayoutMosaic(4, 1); // camera 8 in the large cell
    master.qzAlertVideoSignal(AlertRaise, 7);
    master.qzAlertInput(AlertRaise, 7, 2, 3);
    master.qzShowRecFrame(1, 8);
    master.qzShowMoveDetect(1, 8);
    const QRect large(twipsToPixelsRounded(kLargeCell.left), twipsToPixelsRounded(kLargeCell.top),
        twipsToPixelsRounded(kLargeCell.width), twipsToPixelsRounded(kLargeCell.height));
    ASSERT_TRUE(qtView.frame(K::VideoLoss, 7)->geometry().intersects(large));

    qzSwapLargeCell(8, 3);
    const TwipsRect place = gMosaic.gMosaicTiles[7].rect; // camera 8 took camera 3's place
    ASSERT_EQ(place, (TwipsRect { 60, 5662, 3765, 2745 }));
    const QPoint corner(twipsToPixelsRounded(place.left), twipsToPixelsRounded(place.top));
    for (K kind : { K::VideoLoss, K::InputAlarm, K::RecFrame, K::MotionIcon }) {
        const QWidget* frame = qtView.frame(kind, 7);
        ASSERT_TRUE(frame) << static_cast<int>(kind);
        EXPECT_FALSE(frame->isVisible() && frame->geometry().intersects(large)) << static_cast<int>(kind);
        if (const QLabel* label = qtView.label(kind, 7)) {
            EXPECT_FALSE(label->isVisible() && label->geometry().intersects(large)) << static_cast<int>(kind);
        }
    }
    // The alerts still raised show at the camera's new place.
    for (K kind : { K::VideoLoss, K::InputAlarm }) {
        EXPECT_TRUE(qtView.frame(kind, 7)->isVisible()) << static_cast<int>(kind);
        EXPECT_EQ(qtView.frame(kind, 7)->geometry().topLeft(), corner) << static_cast<int>(kind);
    }
}

// An input alarm of a camera whose tile is not on the page shown brings the camera's page, so
// that the operator sees it and can acknowledge it on its tile.
TEST_F(AlertIndicatorsViewTest, AnInputAlarmOffThePageShowsThatPage)
{
    gMosaic.gDefaultStyle = 2;
    gStationConfig.mosaicStyle = 2;
    gStationConfig.selectedCamera = 6;
    qzLayoutMosaic(2, 6); // cameras 5 to 8
    gServer.gServerState.inputAlarm[1] = -1;
    gServer.gServerState.inputAlarmDevice[1] = 2;
    gServer.gServerState.inputAlarmInput[1] = 3;
    qzShowCameraInputAlarm(2);

    EXPECT_TRUE(gMosaic.gMosaicTiles[1].visible);
    EXPECT_FALSE(gMosaic.gMosaicTiles[5].visible);
    EXPECT_EQ(gStationConfig.selectedCamera, 2);
    EXPECT_TRUE(qtView.label(K::InputAlarm, 1)->isVisible());
    PctImagem_MouseUp(1, MouseRight);
    EXPECT_EQ(acks(), std::vector<std::string> { "5/1" });
    EXPECT_FALSE(qtView.label(K::InputAlarm, 1)->isVisible());
}

// On the smallest tiles of every style, each label shows its whole text: the input's name and
// the video-loss text, and the banners across the window.
TEST_F(AlertIndicatorsViewTest, LabelsShowTheirWholeTextOnEveryStyle)
{
    gServer.gIoModuleConfig[1].input.name[2] = "Portao da garagem";
    for (int style = 1; style <= 7; ++style) {
        for (int tile = 0; tile < kMosaicTiles; ++tile)
            if (const auto rect = tileRect(style, tile))
                gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].rect = *rect;
        for (int tile : { 0, 31 }) {
            master.qzAlertInput(AlertRaise, static_cast<int16_t>(tile), 2, 3);
            master.qzAlertVideoSignal(AlertRaise, static_cast<int16_t>(tile));
        }
        master.qzAlertPanic(AlertRaise, 2, 3);
        EXPECT_EQ(clippedTexts(&surface), std::vector<std::string> {}) << "style " << style;
        for (int tile : { 0, 31 }) {
            master.qzAlertInput(AlertHide, static_cast<int16_t>(tile), 0, 0);
            master.qzAlertVideoSignal(AlertHide, static_cast<int16_t>(tile));
        }
    }
}

} // namespace
} // namespace qz::test
