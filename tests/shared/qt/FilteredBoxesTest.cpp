// Every text box of both programs takes pasted or dropped text as it takes the same text typed:
// a box that upper-cases, keeps only digits or builds a time from typed keys does the same to text
// that arrives by the paste keys, the context menu's paste ("Colar") or a drop. Each window is
// opened in a state where its boxes can be typed into; every editable box it holds is checked.
#include "platform/TempDir.h"
#include "platform/paths/Paths.h"
#include "shared/OleDate.h"
#include "station/StationFakes.h"
#include "station/windows/DialogFakes.h"
#include "station/windows/addressbook/FrmCatEndWindow.h"
#include "station/windows/commsettings/FrmSetCommEstacaoWindow.h"
#include "station/windows/disk/FrmCfgDiskWindow.h"
#include "station/windows/login/FrmLoginWindow.h"
#include "support/ContextMenuPaste.h"
#include "viewer/MessageBoxes.h"
#include "viewer/qt/FrmExportaAvi.h"
#include "viewer/qt/FrmPrincipal.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace qz::test {
namespace {

// Letters of both cases, digits, a separator and a letter outside ASCII: every filter changes or
// drops some of it.
const QString kSample = QString::fromUtf8("norv20:0ç5");

class ViewerBoxes final : public MessageBoxes {
public:
    int msgBox(const std::string&, uint32_t) override { return MsgAnswerOk; }
};

class FilteredBoxes : public StationTest {
public:
    ~FilteredBoxes() override
    {
        while (!windows.empty()) // a dialog before its owner
            windows.pop_back();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class W, class... Args> W* keep(Args&&... args)
    {
        auto window = std::make_unique<W>(std::forward<Args>(args)...);
        W* w = window.get();
        windows.push_back(std::move(window));
        w->show();
        QApplication::processEvents();
        return w;
    }

    // The viewer's main window over a folder of recordings, as the station's program folder holds.
    viewer::FrmPrincipal* viewerWindow()
    {
        std::filesystem::create_directories(viewerDir.path() / "c" / "ZARUZUDU" / "Estacao1");
        auto* w = keep<viewer::FrmPrincipal>(viewerPaths, viewerBoxes, [] {
            return DateTime { 2010, 3, 5, 12, 0, 0 };
        });
        EXPECT_TRUE(w->initialize());
        w->load();
        return w;
    }

    TempDir viewerDir;
    Paths viewerPaths { PathSettings {
        viewerDir.path(), viewerDir.path(), { { 'C', viewerDir.path() / "c" } } } };
    ViewerBoxes viewerBoxes;
    std::vector<std::unique_ptr<QWidget>> windows;
};

// What the box shows after the sample arrives one way, from an empty box that has the focus.
QString arrive(QLineEdit* box, const std::function<void(QLineEdit*)>& way)
{
    box->clear();
    box->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents(); // the select-all queued by the focus
    way(box);
    return box->text();
}

// Each character typed on its own key, as the keyboard sends it.
void type(QLineEdit* box)
{
    for (QChar c : kSample) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// A drop as the window system delivers it: only to a box that takes drops.
void drop(QLineEdit* box)
{
    if (!box->acceptDrops()) return;
    QMimeData data;
    data.setText(kSample);
    const QPoint at(box->width() - 2, box->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    if (!enter.isAccepted()) return;
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &dropped);
}

struct WindowCase {
    const char* name;
    int boxes; // the editable boxes it holds, over all its pages
    std::function<QWidget*(FilteredBoxes&)> open;
    // Turns to the window's next page, where it has pages of which only the shown one is enabled;
    // false when there is none.
    std::function<bool(QWidget*, int turn)> nextPage = [](QWidget*, int) { return false; };
};

TEST_F(FilteredBoxes, PastedOrDroppedTextIsTakenAsTyped)
{
    const WindowCase cases[] = {
        { "station logon", 2, [](FilteredBoxes& t) { return t.keep<FrmLoginWindow>(); } },
        { "station address entry", 4,
            [](FilteredBoxes& t) { return t.keep<FrmCatEditWindow>(uint8_t { 1 }, std::nullopt); } },
        { "station disk settings", 1,
            [](FilteredBoxes& t) {
                gStationConfig.disk.configured = 1;
                gStationConfig.disk.selected[0] = -1;
                gStationConfig.disk.drive[0] = "C:";
                gStationConfig.disk.alertEnabled[0] = 1;
                return t.keep<FrmCfgDiskWindow>(
                    DiskPorts { .drives =
                                    [] {
                                        return std::vector<DriveEntry> { { 'C', DriveKind::Fixed, "dados" } };
                                    },
                        .capacity = [](const std::string&) { return int64_t(1) << 40; },
                        .usage = [](const std::string&, uint8_t) { return std::optional<double>(10.0); },
                        .setDiskPanel = {} });
            } },
        { "station communication settings", 4,
            [](FilteredBoxes& t) {
                static OneModemLine lines("Modem USB de dados");
                gStationConfig.comm.modem = 1;
                gStationConfig.comm.networkEnabled = 1;
                return t.keep<FrmSetCommEstacaoWindow>(CommPorts { .lines = &lines,
                    .computerName = [] { return std::optional<std::string>("ESTACAO"); },
                    .ownIp = [] { return std::string("192.168.100.200"); } });
            },
            [](QWidget* window, int turn) {
                if (turn >= 2) return false;
                static_cast<FrmSetCommEstacaoWindow*>(window)->controller().TabStrip_Click(
                    turn == 0 ? PageModem : PageNetwork);
                return true;
            } },
        { "viewer main window", 2, [](FilteredBoxes& t) { return t.viewerWindow(); } },
        { "viewer export", 2,
            [](FilteredBoxes& t) {
                auto* main = t.viewerWindow();
                return t.keep<viewer::FrmExportaAvi>(main->controller(), main);
            } },
    };
    const std::pair<const char*, std::function<void(QLineEdit*)>> ways[] = {
        { "Ctrl+V", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier); } },
        { "Shift+Insert", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier); } },
        { "the context menu", [](QLineEdit* box) { EXPECT_TRUE(pasteFromContextMenu(box)); } },
        { "a drop", drop },
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* window = c.open(*this);
        int checked = 0;
        int turn = 0;
        do {
            for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
                if (box->isReadOnly() || !box->isEnabled()) continue;
                ++checked;
                const QString typed = arrive(box, type);
                for (const auto& [way, paste] : ways) {
                    QGuiApplication::clipboard()->setText(kSample);
                    EXPECT_EQ(arrive(box, paste).toStdString(), typed.toStdString())
                        << "box " << checked << " (" << box->objectName().toStdString() << ") by " << way;
                }
            }
        } while (c.nextPage(window, turn++));
        EXPECT_EQ(checked, c.boxes);
    }
}

} // namespace
} // namespace qz::test
