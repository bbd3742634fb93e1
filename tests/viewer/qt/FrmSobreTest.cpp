// The about windows: the version as they show it, and their closing on a click or on TmTry.
#include "viewer/qt/FrmSobre.h"

#include "viewer/ViewerVersion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace qz::viewer {
namespace {

TEST(AboutTexts, VersionInItsForms)
{
    EXPECT_EQ(aboutNameText(), "Vevazarozodi 7.30.0110");
    // The minor number is padded to two digits and the build to four, so { 7, 5, 3 } reads
    // 7.05.0003, while the OEM name keeps only major and minor.
    EXPECT_EQ(aboutNameText({ 7, 5, 3 }), "Vevazarozodi 7.05.0003");
    EXPECT_EQ(oemNameText({ 7, 5, 3 }), "Vevazarozodi 7.05");
    EXPECT_EQ(oemVersionText(), "Versão: 7.30.0110");
}

TEST(FrmSobreNorv, ShowsNameVersionAndNoticeAndClosesOnItsTimer)
{
    FrmSobreNorv about;
    EXPECT_EQ(about.windowTitle(), "Sobre...");
    EXPECT_EQ(about.lblSobre(0)->text(), "Vevazarozodi 7.30.0110");
    EXPECT_TRUE(about.lblSobre(1)->text().startsWith("Este programa"));
    // The timer runs from construction, before show(), with a 20000 ms interval.
    EXPECT_TRUE(about.tmTry()->isActive());
    EXPECT_EQ(about.tmTry()->interval(), 20000);
    about.show();
    // The handler is called directly rather than waiting the 20 s; one tick both hides the window
    // and stops the timer.
    about.TmTry_Timer(); // the first tick
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.tmTry()->isActive());
}

TEST(FrmSobreOEM, ClosesOnAClick)
{
    FrmSobreOEM about;
    EXPECT_EQ(about.lblSobre(0)->text(), "Vevazarozodi 7.30");
    EXPECT_EQ(about.lblSobre(1)->text(), "Versão: 7.30.0110");
    about.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    // A plain press, with no release, is enough to close the window; it ends as Rejected, not
    // Accepted.
    QApplication::sendEvent(&about, &press);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Rejected);
}

} // namespace
} // namespace qz::viewer
