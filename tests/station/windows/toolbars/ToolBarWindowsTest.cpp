// The bars on real widgets, offscreen: the main window's edges load and unload them, the buttons
// draw the controller's state, and a click that closes the bar leaves its widget alive until the
// handler has returned.
#include "station/windows/toolbars/FrmToolBarVerticalWindow.h"
#include "station/windows/toolbars/SlideBars.h"

#include "station/core/MasterState.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "station/windows/toolbars/ToolBarFixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qz::test {
namespace {

class ToolBarWindowsTest : public ToolBarTest {
public:
    ToolBarWindowsTest()
    {
        main.setFixedSize(1024, 768);
        main.show();
        main.activateWindow();
        if (!QTest::qWaitFor([this] { return main.isActiveWindow(); }, 60000))
            ADD_FAILURE() << "the main window never became the active window";
        SlideBarLinks links;
        links.left.closeBar = [] { Form_MouseMove(0, 0, 1, 1); };
        links.left.recordButton = [this](bool pressed) { events.push_back(pressed ? "rec on" : "rec off"); };
        links.top.closeBar = links.left.closeBar;
        bars = new SlideBars(main, std::move(links));
        mosaicPorts().toolBars = bars;
    }
    ~ToolBarWindowsTest() override { mosaicPorts().toolBars = nullptr; }

    FrmToolBarVerticalWindow* leftBar() const
    {
        return qobject_cast<FrmToolBarVerticalWindow*>(bars->loaded());
    }

    QWidget main;
    SlideBars* bars;
};

TEST_F(ToolBarWindowsTest, TheLeftEdgeSlidesTheBarInAndTheMosaicSlidesItOut)
{
    wantCameras(2, 2);
    Form_MouseMove(0, 0, 0, 3000);
    FrmToolBarVerticalWindow* bar = leftBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(gMaster.gToolBarVerticalLoaded, -1);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 270, 768)); // slid in flush with the edge
    EXPECT_EQ(bar->heading(VerticalToolbar::Estilo)->text(), QString::fromUtf8("  Tela  "));
    EXPECT_TRUE(bar->button(VerticalToolbar::SelCamera, 2)->isChecked());
    EXPECT_TRUE(bar->button(VerticalToolbar::SelCamera, 2)->isEnabled());
    EXPECT_FALSE(bar->button(VerticalToolbar::SelCamera, 9)->isEnabled());
    EXPECT_EQ(bar->button(VerticalToolbar::SelCamera, 3)->toolTip(), "CAM 3");
    EXPECT_TRUE(bar->LblServidor()->isVisibleTo(bar));
    EXPECT_TRUE(bar->panel("Header")->isVisibleTo(bar));
    EXPECT_FALSE(bar->panel("Web_Serv")->isVisibleTo(bar));

    QPointer<FrmToolBarVerticalWindow> gone = bar;
    Form_MouseMove(0, 0, 6000, 3000);
    EXPECT_EQ(gMaster.gToolBarVerticalLoaded, 0);
    EXPECT_FALSE(bars->loaded());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// The banner writes "Norv Deradoz 6.80" up its navy foot: in white, readable.
TEST_F(ToolBarWindowsTest, TheBannerCaptionIsWhiteOnNavy)
{
    Form_MouseMove(0, 0, 0, 3000);
    FrmToolBarVerticalWindow* bar = leftBar();
    ASSERT_TRUE(bar);
    const QImage banner = bar->PctBanner()->grab().toImage();
    ASSERT_GT(banner.height(), 200);
    // The caption starts 16 pixels above the foot, where the gradient is still dark.
    int light = 0;
    int black = 0;
    for (int y = banner.height() - 140; y < banner.height() - 16; ++y) {
        for (int x = 0; x < banner.width(); ++x) {
            const QColor c = banner.pixelColor(x, y);
            light += c.red() > 200 && c.green() > 200 && c.blue() > 200;
            black += c.red() < 40 && c.green() < 40 && c.blue() < 40;
        }
    }
    EXPECT_GT(light, 30);
    EXPECT_EQ(black, 0);
}

// The edges open a bar only while the main window is the active window.
TEST_F(ToolBarWindowsTest, NoBarOpensWhileAnotherWindowIsActive)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 60000));
    for (const QPoint edge : { QPoint(0, 3000), QPoint(3000, 0) }) {
        Form_MouseMove(0, 0, edge.x(), edge.y());
        EXPECT_EQ(openToolBar(), ToolBar::None) << edge.x();
        EXPECT_FALSE(bars->loaded()) << edge.x();
    }

    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 60000));
    Form_MouseMove(0, 0, 3000, 0);
    EXPECT_EQ(openToolBar(), ToolBar::Top);
}

TEST_F(ToolBarWindowsTest, AStyleClickLaysOutAndClosesTheBarFromItsOwnHandler)
{
    Form_MouseMove(0, 0, 0, 3000);
    FrmToolBarVerticalWindow* bar = leftBar();
    ASSERT_TRUE(bar);
    QPointer<FrmToolBarVerticalWindow> alive = bar;
    bar->button(VerticalToolbar::Estilo, 2)->click();
    EXPECT_EQ(gStationConfig.mosaicStyle, 2);
    EXPECT_EQ(openToolBar(), ToolBar::None);
    EXPECT_EQ(gMaster.gToolBarVerticalLoaded, 0);
    ASSERT_FALSE(alive.isNull()); // deleted once back in the event loop
    EXPECT_FALSE(alive->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The page chosen on the bar stays when the bar opens again: opening it shows nothing new under it.
TEST_F(ToolBarWindowsTest, OpeningTheBarKeepsThePageShown)
{
    wantCameras(1, 16);
    layOut(2, 6); // quad, the page of cameras 5 to 8
    Form_MouseMove(0, 0, 0, 3000);
    ASSERT_TRUE(leftBar());
    leftBar()->button(VerticalToolbar::Pagina, 3)->click(); // closes the bar
    const std::vector<int> page3 { 8, 9, 10, 11 };
    ASSERT_EQ(view.shownTiles(), page3);

    std::vector<std::string> tiles;
    view.events = &tiles;
    Form_MouseMove(0, 0, 0, 3000);
    FrmToolBarVerticalWindow* bar = leftBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->button(VerticalToolbar::Pagina, 3)->isChecked());
    EXPECT_FALSE(bar->button(VerticalToolbar::Pagina, 2)->isChecked());
    EXPECT_TRUE(tiles.empty()) << tiles.front();
    EXPECT_EQ(view.shownTiles(), page3);

    // A camera switched on from the bar lays out the page shown, not the selected camera's.
    bar->button(VerticalToolbar::SelCamera, 2)->click();
    bar->button(VerticalToolbar::SelCamera, 2)->click();
    EXPECT_EQ(view.shownTiles(), page3);
    view.events = nullptr;
}

TEST_F(ToolBarWindowsTest, AGroupButtonClickedAgainStaysPressed)
{
    wantCameras(1, 1);
    Form_MouseMove(0, 0, 0, 3000);
    FrmToolBarVerticalWindow* bar = leftBar();
    ASSERT_TRUE(bar);
    gUserAccount.rights.fill(1);
    // The sound button is a check button; the quality buttons a group whose pressed one stays.
    QToolButton* sound = bar->button(VerticalToolbar::Diversos, 6);
    sound->click();
    EXPECT_FALSE(sound->isChecked());
    EXPECT_EQ(gMosaic.gMotionSoundOn, 0);
    QToolButton* quality = bar->button(VerticalToolbar::VelComunication, 3); // 50, pressed
    ASSERT_TRUE(quality->isChecked());
    quality->click(); // closes the bar; the widget still draws the model
    EXPECT_TRUE(quality->isChecked());
}

} // namespace
} // namespace qz::test
