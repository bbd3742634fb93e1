// The Qt views of the monitor, the chat, the event-log viewer and the settings dialogs: what the
// widgets wire to their controllers, and that texts fit. With QZ_SHOT_DIR set each window is
// also saved there as a picture, to look at.
#include "station/StationFakes.h"
#include "station/core/LinkState.h"
#include "station/core/StationFile.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/TransportPorts.h"
#include "station/windows/DialogFakes.h"
#include "station/windows/chat/FrmChatWindow.h"
#include "station/windows/commsettings/FrmSetCommEstacaoWindow.h"
#include "station/windows/disk/FrmCfgDiskWindow.h"
#include "station/windows/log/FrmLogWindow.h"
#include "station/windows/monitor/FrmMonitorCommWindow.h"
#include "station/windows/system/FrmSystemWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>

// Each test names only the ports its window uses; the rest stay empty on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qz::test {
namespace {

// Pictures are saved only when QZ_SHOT_DIR is set, to "<dir>/<name>.png"; whether the save
// succeeds is not checked.
void shoot(QWidget& window, const char* name)
{
    if (const char* dir = std::getenv("QZ_SHOT_DIR"))
        window.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Every label and button shows its whole text.
void expectTextsFit(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Hidden, word-wrapped and empty labels are skipped; horizontalAdvance measures the text
        // as one unbroken line.
        if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
    }
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            // A button's width is compared with its text alone, without its padding.
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                << button->text().toStdString();
        }
    }
}

class DialogViewsTest : public StationTest {
protected:
    DialogViewsTest()
    {
        // Every test starts with no connection slots and a freshly saved default RUDAV.SYS.
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        gStationConfig = defaultStationConfig();
        saveStationConfig();
    }
    ~DialogViewsTest() override { qzAccessConnectionSlot(ConnectionClearAll, {}, 0); }
};

TEST_F(DialogViewsTest, MonitorShowsTheStatusLinesAndUnloadsWhenClosed)
{
    CountingMonitorLinks links;
    // Link kind 2 is shown as "Rede".
    gLink.gLinkKind = 2;
    gLink.gNetStatusText = "Conectado a 127.0.0.1";
    qzAccessConnectionSlot(ConnectionTake, "DEMO", 5);
    showMonitorWindow(nullptr, links);
    FrmMonitorCommWindow* window = openMonitorWindow();
    ASSERT_TRUE(window);
    std::string line = "Recebendo configura\u00E7\u00E3o";
    qzLogComm(line, 0, 0);
    window->showRedialFrame(true);
    window->setRedialAttempts("Tentativa 1");
    window->showRedialCountdown("Aguarde 5 s", false);
    // The logged line lands in row 1, after the row already in the list.
    ASSERT_EQ(window->ListMonitor()->count(), 2);
    EXPECT_EQ(window->ListMonitor()->item(1)->text(), QString::fromUtf8("Recebendo configura\u00E7\u00E3o"));
    EXPECT_EQ(window->LblType()->text(), QStringLiteral("Rede"));
    // Pending events are processed so the layout settles before any widths are measured.
    QTest::qWait(0);
    expectTextsFit(*window);
    shoot(*window, "FrmMonitorComm");

    QTest::mouseClick(window->CmdDisconnect(), Qt::LeftButton);
    EXPECT_EQ(links.disconnects, 1);
    QTest::mouseClick(window->CmdClose(), Qt::LeftButton);
    // Closing clears gMonitorCommOpen and the monitor list pointer at once.
    EXPECT_EQ(gMaster.gMonitorCommOpen, 0);
    EXPECT_EQ(stationServices().monitorList, nullptr);
    // Deferred deletes are flushed so the window is really destroyed before checking that none is
    // open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openMonitorWindow(), nullptr);
}

TEST_F(DialogViewsTest, ChatSendsWhatIsTypedAndShowsServerTextAsPlainText)
{
    NetworkSink sink;
    gLink.gNetConnection = 1;
    qzAccessConnectionSlot(ConnectionTake, "DEMO", 5);
    // playChatSound is left empty on purpose; only sending and the right are needed here.
    FrmChatWindow& window = showChatWindow(nullptr, { .sender = &sink, .mayChat = [] { return true; } });
    EXPECT_EQ(window.CmbConnection()->count(), 2);
    // Send stays disabled until something is typed.
    EXPECT_FALSE(window.CmdEnviar()->isEnabled());
    QTest::keyClicks(window.TxtTx(), QStringLiteral("Bom dia"));
    EXPECT_TRUE(window.CmdEnviar()->isEnabled());
    QTest::mouseClick(window.CmdEnviar(), Qt::LeftButton);
    EXPECT_EQ(sink.sent, std::vector<std::string> { "Bom dia" });
    EXPECT_TRUE(window.TxtTx()->toPlainText().isEmpty());
    window.TxtTx()->setPlainText(QString(200, QLatin1Char('x')));
    // 200 characters set into the box leave 128, so the box caps the message length.
    EXPECT_EQ(window.TxtTx()->toPlainText().size(), 128);

    gLink.gChatRxText = "<b>Ol\xE1</b>";
    window.controller().qzAddChatRx(5);
    // Markup shows as literal text, and the received byte appears converted in the box.
    EXPECT_TRUE(window.TxtRx()->toPlainText().endsWith(QString::fromUtf8("DEMO: <b>Ol\u00E1</b>")));
    shoot(window, "FrmChat");
    window.close();
    EXPECT_EQ(gMaster.gChatOpen, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openChatWindow(), nullptr);
    // Reset by hand, because the fixture does not reset the net flag.
    gLink.gNetConnection = 0;
}

TEST_F(DialogViewsTest, LogViewerLoadsTheClickedDay)
{
    writeFile(eventLogPath(1), "[10/05/2010 08:00:00] Iniciou\r\n");
    FrmLogWindow window([] { return std::string(); });
    window.show();
    ASSERT_EQ(window.ListLog()->count(), 1);
    window.ListLog()->setCurrentRow(0);
    // The file's CRLF line ends show as plain line breaks in the text box.
    EXPECT_EQ(window.TxtLog()->toPlainText(),
        QStringLiteral("[10/05/2010 08:00:00] Iniciou\r\n").replace("\r\n", "\n"));
    EXPECT_EQ(window.ListLog()->currentRow(), 0);
    shoot(window, "FrmLog");
}

TEST_F(DialogViewsTest, CommSettingsWithoutTheTransportClosesOnceShownAndFinishesIt)
{
    const auto missing = modemLinesLibrary("libqzCNX32-absent.so");
    // Building the window already fails to start the transport and shows the error box; once shown
    // and past the event loop, it is hidden.
    FrmSetCommEstacaoWindow window({ .lines = missing.get() });
    EXPECT_EQ(boxes.shown.size(), 1u);
    window.show();
    QTest::qWait(0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DialogViewsTest, CommSettingsPagesFillFromTheWorkingCopy)
{
    OneModemLine line("Modem USB");
    // Stored modem 1 selects the single line, and 2 rings fill the box.
    gStationConfig.comm.modem = 1;
    gStationConfig.comm.rings = 2;
    FrmSetCommEstacaoWindow window({ .lines = &line,
        .computerName = [] { return std::optional<std::string>("HOST"); },
        .ownIp = [] { return std::string("10.0.0.2"); } });
    window.show();
    EXPECT_EQ(window.TabStrip()->tabText(0), QString::fromUtf8("Identifica\u00E7\u00E3o"));
    shoot(window, "FrmSetCommEstacao-ID");
    window.controller().TabStrip_Click(PageModem);
    EXPECT_EQ(window.CmbModem()->currentText(), QStringLiteral("Modem USB"));
    window.number(CommNumberBox::Rings)->setFocus();
    // Selecting all lets the typed 0 replace "2"; 0 wraps to "10", and spinning up from 10 wraps
    // to "1".
    window.number(CommNumberBox::Rings)->selectAll();
    QTest::keyClicks(window.number(CommNumberBox::Rings), QStringLiteral("0"));
    EXPECT_EQ(window.number(CommNumberBox::Rings)->text(), QStringLiteral("10"));
    QTest::mouseClick(window.spinUp(CommNumberBox::Rings), Qt::LeftButton);
    EXPECT_EQ(window.number(CommNumberBox::Rings)->text(), QStringLiteral("1"));
    expectTextsFit(window);
    shoot(window, "FrmSetCommEstacao-Modem");
    window.controller().TabStrip_Click(PageNetwork);
    EXPECT_EQ(window.TxtIp()->text(), QStringLiteral("10.0.0.2"));
    shoot(window, "FrmSetCommEstacao-Rede");
}

// Sizes, uses and the "Disk" panel all write decimals with the comma, whatever the process's
// locale.
TEST_F(DialogViewsTest, DiskSettingsShowTheDrivesAndTheAlertBoxSitsInItsCaption)
{
    // 25.2 GB for the other drives comes from 252 × 2^30 / 10 in integer arithmetic.
    const int64_t gb = int64_t(1) << 30;
    gStationConfig.disk.configured = 1;
    gStationConfig.disk.selected[0] = -1;
    gStationConfig.disk.drive[0] = "C:";
    gStationConfig.disk.reservePercent[0] = 50;
    std::string panel = "unchanged";
    FrmCfgDiskWindow window({ .drives =
                                  [] {
                                      return std::vector<DriveEntry> { { 'C', DriveKind::Fixed, "dados" },
                                          { 'D', DriveKind::CdRom, {} }, { 'E', DriveKind::Removable, {} } };
                                  },
        .capacity = [gb](const std::string& d) { return d == "C:" ? 100 * gb : gb * 252 / 10; },
        .usage = [](const std::string& d, uint8_t) { return std::optional<double>(d == "C:" ? 20.0 : 0.04); },
        .setDiskPanel = [&panel](const std::string& text) { panel = text; } });
    window.show();
    QTest::qWait(0);
    // Only the fixed drive C and the removable drive E are listed; the CD-ROM drive D is not.
    ASSERT_EQ(window.ListDisk()->topLevelItemCount(), 2);
    // The volume label appears in upper case in brackets after the drive.
    EXPECT_EQ(window.ListDisk()->topLevelItem(0)->text(0), QStringLiteral("C: [DADOS]"));
    EXPECT_EQ(window.ListDisk()->topLevelItem(0)->text(3), QStringLiteral("20,0%"));
    EXPECT_TRUE(window.TxtAlert()->isVisible());
    // The alert box's geometry lies inside ChkAlert's own rectangle, which is where the caption
    // is.
    EXPECT_TRUE(window.ChkAlert()->rect().contains(window.TxtAlert()->geometry()));
    EXPECT_FALSE(window.FrameReserve()->title().isEmpty());
    shoot(window, "FrmCfgDisk");

    // Moving the recording to E: of 25,2 GB, its row shows "0,0%" beside "25,2 GB".
    QTreeWidgetItem* c = window.ListDisk()->topLevelItem(0);
    QTreeWidgetItem* e = window.ListDisk()->topLevelItem(1);
    c->setCheckState(0, Qt::Unchecked);
    // Checking E moves the recording there; its usage of 0.04 rounds to "0,0%".
    e->setCheckState(0, Qt::Checked);
    EXPECT_EQ(e->text(1), QStringLiteral("25,2 GB"));
    EXPECT_EQ(e->text(3), QStringLiteral("0,0%"));
    QTest::mouseClick(window.CmdOK(), Qt::LeftButton);
    // OK hands the new drive and its usage to setDiskPanel.
    EXPECT_EQ(panel, "Disco E: (0,0%)");
}

// The alert box writes its percentage in red; the menu it opens is an ordinary menu, not red.
TEST_F(DialogViewsTest, DiskSettingsAlertBoxIsRedAndItsMenuIsNot)
{
    gStationConfig.disk.configured = 1;
    gStationConfig.disk.selected[0] = -1;
    gStationConfig.disk.drive[0] = "C:";
    gStationConfig.disk.reservePercent[0] = 50;
    // The alert is enabled, so the alert box must be enabled too.
    gStationConfig.disk.alertEnabled[0] = 1;
    FrmCfgDiskWindow window({ .drives =
                                  [] {
                                      return std::vector<DriveEntry> { { 'C', DriveKind::Fixed, "dados" } };
                                  },
        .capacity = [](const std::string&) { return int64_t(100) << 30; },
        .usage = [](const std::string&, uint8_t) { return std::optional<double>(20.0); },
        .setDiskPanel = {} });
    window.show();
    QTest::qWait(0);
    QLineEdit* box = window.TxtAlert();
    ASSERT_TRUE(box->isEnabled());
    // Pure red pixels: the red text, anti-aliased edges aside.
    auto redPixels = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Strong red with little green and blue counts; anti-aliased edges mostly fall
                // outside these thresholds.
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return red;
    };
    EXPECT_GT(redPixels(box), 0);

    // A mouse context-menu event at (2, 2) opens the box's menu as the active popup.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_EQ(redPixels(menu), 0);
    shoot(*menu, "FrmCfgDisk-Menu");
    // The menu is closed so the popup does not outlive the test.
    menu->close();
}

TEST_F(DialogViewsTest, SystemOptionsListTheTwoOptions)
{
    QuietShell shell;
    FrmSystemWindow window({ .shell = &shell });
    window.show();
    ASSERT_EQ(window.ListSystem()->topLevelItemCount(), 2);
    EXPECT_EQ(window.ListSystem()->topLevelItem(1)->text(0), QStringLiteral("Aviso sonoro."));
    expectTextsFit(window);
    shoot(window, "FrmSystem");
}

} // namespace
} // namespace qz::test
