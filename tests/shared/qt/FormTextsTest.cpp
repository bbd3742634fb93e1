/*
 * Checks that qzLoadFormTexts replaces designed texts with entries from a per-program text table,
 * chosen by a number tag stored on windows, widgets, actions, tabs, header columns and menus. The
 * tagged helper builds widgets that carry both a tag and a designed text. Each test builds a
 * widget tree, runs one load on its top window and compares each text against either the table
 * entry or the designed text. Tags that are not whole numbers, numbers the table lacks and widgets
 * without a caption keep their designed text. textNumber's accepted and refused inputs are pinned
 * down last.
 */
#include "shared/qt/FormTexts.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using qz::Program;

// Creates a W under parent, sets its tag property and gives it the designed text through setText
// or, for group boxes, setTitle. The requires-expressions pick whichever member W has at compile
// time, so a type with neither gets only the tag.
template <typename W>
W* tagged(QWidget* parent, const char* tag, const QString& text = QStringLiteral("designed"))
{
    auto* w = new W(parent);
    w->setProperty(qz::kTagProperty, QString::fromUtf8(tag));
    if constexpr (requires { w->setText(text); })
        w->setText(text);
    else if constexpr (requires { w->setTitle(text); })
        w->setTitle(text);
    return w;
}

TEST(FormTexts, WindowCaptionFromANumericTagOnly)
{
    QWidget kept;
    kept.setWindowTitle(QStringLiteral("Designed"));
    // A tag that is not a number leaves the designed window title as it is.
    kept.setProperty(qz::kTagProperty, QStringLiteral("abc"));
    qz::qzLoadFormTexts(&kept, Program::Station);
    EXPECT_EQ(kept.windowTitle(), QStringLiteral("Designed"));

    QWidget numbered;
    // Spaces around the digits are allowed, so " 424 " counts as 424.
    numbered.setProperty(qz::kTagProperty, QStringLiteral(" 424 "));
    qz::qzLoadFormTexts(&numbered, Program::Station);
    EXPECT_EQ(numbered.windowTitle(), QStringLiteral("Logon"));

    // The viewer's windows take the viewer's table.
    numbered.setProperty(qz::kTagProperty, 1008);
    // Here the tag is the int 1008 rather than a string, and it is still read as a number.
    qz::qzLoadFormTexts(&numbered, Program::Viewer);
    EXPECT_EQ(numbered.windowTitle(), QStringLiteral("Velocidade máxima"));
}

TEST(FormTexts, ControlsTakeCaptionsAndToolTips)
{
    QWidget window;
    auto* label = tagged<QLabel>(&window, "126");
    auto* button = tagged<QPushButton>(&window, "16");
    auto* group = tagged<QGroupBox>(&window, "45");
    auto* check = tagged<QCheckBox>(group, "184"); // inside a frame
    auto* edit = tagged<QLineEdit>(&window, "126"); // no caption: skipped
    auto* noText = tagged<QLabel>(&window, "97"); // a number the table lacks
    auto* word = tagged<QLabel>(&window, "abc");
    // word's own tag is not a number, so its caption stays. Its tool tip holds a number, though,
    // and that tool tip is replaced on its own.
    word->setToolTip(QStringLiteral("1010"));
    auto* child = new QDialog(&window); // a window of its own is left to its own load
    auto* childLabel = tagged<QLabel>(child, "126");

    // A single call on the top window reaches nested children such as the check box inside the
    // group box.
    qz::qzLoadFormTexts(&window, Program::Station);

    EXPECT_EQ(label->text(), QStringLiteral("Catálogo de endereços"));
    EXPECT_EQ(button->text(), QStringLiteral("OK"));
    EXPECT_EQ(group->title(), QStringLiteral("Discos"));
    EXPECT_EQ(check->text(), QStringLiteral("Habilita Comunicação Rede"));
    EXPECT_EQ(edit->text(), QStringLiteral("designed"));
    EXPECT_EQ(noText->text(), QStringLiteral("designed"));
    EXPECT_EQ(word->text(), QStringLiteral("designed"));
    EXPECT_EQ(word->toolTip(), QStringLiteral("Sobre..."));
    EXPECT_EQ(childLabel->text(), QStringLiteral("designed"));
}

// Buttons of a tool bar and panels of a status bar take their tag as a tool tip and keep their
// captions; tabs, list columns and menus have their own places for the number.
TEST(FormTexts, BarsTabsColumnsAndMenus)
{
    QMainWindow window;
    auto* bar = window.addToolBar(QStringLiteral("bar"));
    QAction* action = bar->addAction(QStringLiteral("X"));
    action->setProperty(qz::kTagProperty, QStringLiteral("1008"));
    auto* toolButton = tagged<QToolButton>(bar, "1010", QStringLiteral("Y"));
    bar->addWidget(toolButton);

    auto* panel = tagged<QLabel>(&window, "1027", QStringLiteral("Rec"));
    window.statusBar()->addPermanentWidget(panel);

    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* tabs = new QTabBar(central);
    tabs->addTab(QStringLiteral("one"));
    tabs->addTab(QStringLiteral("two"));
    // A tab's number is kept in its tab data and replaces the tab text. Tab 1 has no data, so only
    // the number in its tool tip is translated and its text "two" stays.
    tabs->setTabData(0, QStringLiteral("3"));
    tabs->setTabToolTip(1, QStringLiteral("1011"));
    auto* tree = new QTreeWidget(central);
    tree->setHeaderLabels({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    // Header columns carry their number under kTagRole. Column 1 has none and keeps "b".
    tree->headerItem()->setData(0, qz::kTagRole, QStringLiteral("130"));
    tree->headerItem()->setData(2, qz::kTagRole, QStringLiteral("133"));

    // Menus and menu items carry the number as their title or text itself. The item worded "Plain"
    // is not a number and keeps its text.
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("28"));
    QAction* item = menu->addAction(QStringLiteral("17"));
    QMenu* sub = menu->addMenu(QStringLiteral("88"));
    QAction* subItem = sub->addAction(QStringLiteral("Plain"));

    qz::qzLoadFormTexts(&window, Program::Station);

    EXPECT_EQ(action->toolTip(), QStringLiteral("Painel de controle"));
    EXPECT_EQ(action->text(), QStringLiteral("X"));
    EXPECT_EQ(toolButton->toolTip(), QStringLiteral("Sobre..."));
    EXPECT_EQ(toolButton->text(), QStringLiteral("Y"));
    EXPECT_EQ(panel->toolTip(), QStringLiteral("Gravando..."));
    EXPECT_EQ(panel->text(), QStringLiteral("Rec"));
    // The table entry for 3 is compared with its surrounding spaces included.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("  Tela  "));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("two"));
    EXPECT_EQ(tabs->tabToolTip(1), QStringLiteral("Consulta eventos"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Nome do Computador"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("b"));
    EXPECT_EQ(tree->headerItem()->text(2), QStringLiteral("Endereço IP"));
    EXPECT_EQ(menu->title(), QStringLiteral("Eventos"));
    EXPECT_EQ(item->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(sub->title(), QStringLiteral("Propriedades"));
    EXPECT_EQ(subItem->text(), QStringLiteral("Plain"));
}

// A value as large as 70000 is refused while 11001 is accepted. Letters, decimals, inner spaces
// and an empty string have no value, and neither does an empty QVariant.
TEST(FormTexts, TextNumbers)
{
    EXPECT_EQ(qz::textNumber(QStringLiteral("126")), 126);
    EXPECT_EQ(qz::textNumber(QStringLiteral(" 11001 ")), 11001);
    for (const char* no : { "abc", "", "12a", "1.5", "70000", "1 2" })
        EXPECT_FALSE(qz::textNumber(QString::fromUtf8(no)).has_value()) << no;
    EXPECT_FALSE(qz::textNumber(QVariant()).has_value());
    EXPECT_EQ(qz::textNumber(QVariant(1008)), 1008);
}

} // namespace
