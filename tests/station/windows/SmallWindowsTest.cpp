/*
 * Checks the splash window, the About box and the timed message box: each shows its texts whole,
 * closes on its own timer, and the About and message boxes also close on a click. Each window's
 * timer is cast to FakeTimer and fired by hand, so closing comes from explicit fire() calls, not
 * from waiting out the real interval. The modeless message box from showMessage is also shown to
 * delete itself once closed.
 */
#include "station/StationFakes.h"
#include "station/core/StationText.h"
#include "station/windows/FrmAbertura.h"
#include "station/windows/FrmAboutN.h"
#include "station/windows/FrmMsgBox.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qz::test {
namespace {

using SmallWindows = StationTest;

TEST_F(SmallWindows, EveryTextShowsWhole)
{
    FrmAbertura splash;
    splash.show();
    EXPECT_EQ(clippedTexts(&splash), std::vector<std::string> {});
    FrmAboutN about;
    about.show();
    EXPECT_EQ(clippedTexts(&about), std::vector<std::string> {});
    // gMsgBoxTextId is set before each box is built, so every box in this loop is measured with
    // its own text.
    for (int text : { 503, 540 }) {
        gMsgBoxTextId = text;
        FrmMsgBox box;
        box.show();
        EXPECT_EQ(clippedTexts(&box), std::vector<std::string> {}) << text;
    }
}

TEST_F(SmallWindows, SplashClosesAfterAHundredTicks)
{
    FrmAbertura splash;
    EXPECT_EQ(splash.versionLabel()->text(), "Deradoz 6.80");
    splash.show();
    auto& timer = static_cast<FakeTimer&>(splash.timer());
    ASSERT_TRUE(timer.active());
    EXPECT_EQ(timer.interval(), 30u);
    // Ninety-nine ticks leave the progress bar at 99 and the splash still shown; only the
    // hundredth tick closes it as Accepted and stops the timer.
    for (int i = 0; i < 99; ++i)
        timer.fire();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.progress()->value(), 99);
    timer.fire();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.result(), QDialog::Accepted);
    EXPECT_FALSE(timer.active());
}

TEST_F(SmallWindows, AboutBoxClosesOnATimerOrAClick)
{
    for (bool byClick : { false, true }) {
        FrmAboutN about;
        EXPECT_EQ(about.windowTitle(), " Sobre...");
        EXPECT_EQ(about.versionLabel()->text(), "Versão: 6.80.0110");
        EXPECT_EQ(about.size(), QSize(419, 455)); // inner area 6285 x 6825 twips
        about.show();
        auto& timer = static_cast<FakeTimer&>(about.timer());
        ASSERT_TRUE(timer.active());
        EXPECT_EQ(timer.interval(), 20000u);
        // A click at the centre of the version label must close the box the same way the timer
        // does, stopping the timer as well.
        if (byClick)
            QTest::mouseClick(&about, Qt::LeftButton, {}, about.versionLabel()->geometry().center());
        else
            timer.fire();
        EXPECT_FALSE(about.isVisible()) << byClick;
        EXPECT_FALSE(timer.active()) << byClick;
    }
}

TEST_F(SmallWindows, TimedMessageBox)
{
    gMsgBoxTextId = 503;
    {
        FrmMsgBox box;
        EXPECT_EQ(box.windowTitle(), "Norv");
        EXPECT_EQ(box.message()->text().toStdString(), stationText(503));
        EXPECT_EQ(box.message()->textFormat(), Qt::PlainText);
        EXPECT_EQ(box.size(), QSize(267, 95));
        box.show();
        auto& timer = static_cast<FakeTimer&>(box.timer());
        EXPECT_EQ(timer.interval(), 10000u);
        timer.fire();
        EXPECT_FALSE(box.isVisible());
    }
    {
        FrmMsgBox box;
        box.show();
        box.okButton()->click();
        EXPECT_FALSE(box.isVisible());
        EXPECT_FALSE(box.timer().active());
    }
    // Modeless: the box goes away by itself once closed.
    QPointer<FrmMsgBox> box = FrmMsgBox::showMessage(0);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    static_cast<FakeTimer&>(box->timer()).fire();
    // The closed box's deferred deletion is run here; without this the QPointer would still hold
    // the box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

} // namespace
} // namespace qz::test
