#include "shared/qt/KeyFilters.h"
#include "support/ContextMenuPaste.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Two boxes in a shown, active window, the first one focused.
class TwoBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        first->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(window.focusWidget(), first);
    }

    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

// Types each character as a key press (QTest's own typing knows only ASCII).
void type(QWidget* box, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

int run(void (*filter)(int&, QWidget*), int key, QWidget* next = nullptr)
{
    filter(key, next);
    return key;
}

TEST_F(TwoBoxes, NumericFilter)
{
    EXPECT_EQ(run(qz::qzKeyPressNumeric, 'a'), 0);
    EXPECT_EQ(run(qz::qzKeyPressNumeric, '7'), '7');
    EXPECT_EQ(run(qz::qzKeyPressNumeric, '0'), '0');
    EXPECT_EQ(run(qz::qzKeyPressNumeric, qz::kKeyBackspace), qz::kKeyBackspace);
    EXPECT_EQ(run(qz::qzKeyPressNumeric, '-'), 0);
    EXPECT_EQ(run(qz::qzKeyPressNumeric, ' '), 0);

    // Enter is swallowed and moves on once the current key has been handled.
    EXPECT_EQ(run(qz::qzKeyPressNumeric, qz::kKeyEnter, first), 0);
    EXPECT_EQ(window.focusWidget(), first);
    QApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), second);
}

TEST_F(TwoBoxes, EnterAndUpperFilters)
{
    EXPECT_EQ(run(qz::qzKeyPressEnter, 'x'), 'x');
    EXPECT_EQ(run(qz::qzKeyPressEnter, qz::kKeyBackspace), qz::kKeyBackspace);
    EXPECT_EQ(run(qz::qzKeyPressUpper, 'a'), 'A');
    EXPECT_EQ(run(qz::qzKeyPressUpper, 0xE7), 0xC7); // ç
    EXPECT_EQ(run(qz::qzKeyPressUpper, '1'), '1');
    EXPECT_EQ(run(qz::qzKeyPressUpper, 0xDF), 0xDF); // ß has no one-character upper case

    EXPECT_EQ(run(qz::qzKeyPressUpper, qz::kKeyEnter, first), 0);
    QApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), second);
    EXPECT_EQ(run(qz::qzKeyPressEnter, qz::kKeyEnter, second), 0);
    QApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), first); // the focus chain wraps round
}

TEST_F(TwoBoxes, TimeFilterBuildsHoursAndMinutes)
{
    for (int digit : { '1', '2', '3', '0' }) {
        int key = digit;
        qz::qzKeyPressTime(first, key, first);
        EXPECT_EQ(key, 0);
    }
    EXPECT_EQ(first->text(), QStringLiteral("12:30"));
    EXPECT_EQ(first->cursorPosition(), 5);

    int fifth = '5';
    qz::qzKeyPressTime(first, fifth, first);
    EXPECT_EQ(fifth, '5'); // passed to the box unchanged
    EXPECT_EQ(first->text(), QStringLiteral("12:30"));

    for (int other : { 'a', ':', ' ' }) {
        int key = other;
        qz::qzKeyPressTime(second, key, second);
        EXPECT_EQ(key, 0);
    }
    int back = qz::kKeyBackspace;
    qz::qzKeyPressTime(first, back, first);
    EXPECT_EQ(back, qz::kKeyBackspace);
}

TEST_F(TwoBoxes, TimeFilterEnterRewritesAndMovesOn)
{
    struct Case {
        const char* typed;
        const char* result;
    };
    for (const Case& c : { Case { "9:5", "09:05" }, Case { "12:3", "12:03" }, Case { "23:59:59", "23:59" },
             Case { "24:00", "24:00" }, Case { "ab", "ab" } }) {
        first->setText(QString::fromUtf8(c.typed));
        int enter = qz::kKeyEnter;
        qz::qzKeyPressTime(first, enter, nullptr);
        EXPECT_EQ(enter, 0);
        EXPECT_EQ(first->text(), QString::fromUtf8(c.result)) << c.typed;
    }
    int enter = qz::kKeyEnter;
    qz::qzKeyPressTime(first, enter, first);
    QApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), second);
}

// Installed on a box, a filter sees real key presses: swallowed keys never reach the box and
// changed ones reach it changed.
TEST_F(TwoBoxes, InstalledFiltersActOnKeyPresses)
{
    qz::installKeyFilter(first, qz::KeyFilter::Numeric);
    type(first, QStringLiteral("a7b8"));
    EXPECT_EQ(first->text(), QStringLiteral("78"));
    QTest::keyClick(first, Qt::Key_Backspace);
    EXPECT_EQ(first->text(), QStringLiteral("7"));
    QTest::keyClick(first, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), second);

    qz::installKeyFilter(second, qz::KeyFilter::Upper);
    type(second, QStringLiteral("abç1"));
    EXPECT_EQ(second->text(), QStringLiteral("ABÇ1"));

    QLineEdit time(&window);
    qz::installKeyFilter(&time, qz::KeyFilter::Time);
    type(&time, QStringLiteral("1x230"));
    EXPECT_EQ(time.text(), QStringLiteral("12:30"));
}

// Pasted or dropped text goes through the box's filter as typed text does: no letter reaches a
// number box, whichever paste key, menu or drag the operator uses.
TEST_F(TwoBoxes, PastedTextGoesThroughTheFilter)
{
    struct Case {
        qz::KeyFilter filter;
        QString pasted;
        QString shown;
    };
    const Case cases[] = {
        { qz::KeyFilter::Numeric, QStringLiteral("12ab3"), QStringLiteral("123") },
        { qz::KeyFilter::Numeric, QStringLiteral("abc"), QString() },
        { qz::KeyFilter::Upper, QStringLiteral("abç1"), QStringLiteral("ABÇ1") },
        { qz::KeyFilter::Time, QStringLiteral("1x230"), QStringLiteral("12:30") },
        { qz::KeyFilter::Enter, QStringLiteral("a1 b"), QStringLiteral("a1 b") },
    };
    const std::pair<const char*, std::function<void(QLineEdit*)>> ways[] = {
        { "Ctrl+V", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier); } },
        { "Shift+Insert", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier); } },
        { "the context menu", [](QLineEdit* box) { ASSERT_TRUE(qz::test::pasteFromContextMenu(box)); } },
        // Desktop themes that hide the keys in context menus leave the paste entry's text alone.
        { "the context menu without its keys",
            [](QLineEdit* box) {
                QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, true);
                const bool pasted = qz::test::pasteFromContextMenu(box);
                QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false);
                ASSERT_TRUE(pasted);
            } },
        // Dropped where the box ends, as the window system delivers it: only to a box taking drops.
        { "a drop",
            [](QLineEdit* box) {
                ASSERT_TRUE(box->acceptDrops());
                QMimeData data;
                data.setText(QGuiApplication::clipboard()->text());
                const QPoint at(box->width() - 2, box->height() / 2);
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(box, &enter);
                ASSERT_TRUE(enter.isAccepted());
                QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(box, &drop);
            } },
    };
    for (const auto& c : cases)
        for (const auto& [way, paste] : ways) {
            QLineEdit box(&window);
            box.show();
            qz::installKeyFilter(&box, c.filter);
            QGuiApplication::clipboard()->setText(c.pasted);
            paste(&box);
            EXPECT_EQ(box.text(), c.shown) << c.pasted.toStdString() << " with " << way;
        }
}

// A box that selects its text when the focus arrives keeps the cursor after text pasted from its
// context menu, as after the paste keys: the focus that comes back as the menu closes is no arrival.
TEST_F(TwoBoxes, TheMenusPasteLeavesTheCursorAfterThePastedText)
{
    struct SelectOnFocus : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (qz::focusArrives(event)) qz::qzSelectText(static_cast<QWidget*>(watched));
            return false;
        }
    } selectOnFocus;
    qz::installKeyFilter(second, qz::KeyFilter::Numeric);
    second->installEventFilter(&selectOnFocus);
    second->setText(QStringLiteral("55"));
    second->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(second->selectedText(), QStringLiteral("55")); // the focus arrived
    type(second, QStringLiteral("1"));
    QGuiApplication::clipboard()->setText(QStringLiteral("9x8"));
    ASSERT_TRUE(qz::test::pasteFromContextMenu(second));
    QApplication::processEvents();
    type(second, QStringLiteral("7"));
    EXPECT_EQ(second->text(), QStringLiteral("1987"));
}

// A focused box goes away with its filter: the focus change it sends while being destroyed (no
// longer a line edit then) is no paste.
TEST_F(TwoBoxes, AFocusedFilteredBoxCanBeDestroyed)
{
    qz::installKeyFilter(first, qz::KeyFilter::Numeric);
    ASSERT_EQ(window.focusWidget(), first);
    delete first; // the sanitizer's check of the call's object type fails the test otherwise
    first = nullptr;
}

TEST_F(TwoBoxes, SelectTextWaitsForTheCurrentEvent)
{
    second->setText(QStringLiteral("Câmera 1"));
    qz::qzSelectText(second);
    EXPECT_FALSE(second->hasSelectedText());
    QApplication::processEvents();
    EXPECT_EQ(second->selectedText(), QStringLiteral("Câmera 1"));

    auto* gone = new QLineEdit(&window);
    qz::qzSelectText(gone);
    delete gone;
    QApplication::processEvents(); // no use of the deleted box
}

} // namespace
