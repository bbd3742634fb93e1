/*
 * Checks qzAddToolbarButton, which adds one action to a tool bar per call, given an object name, a
 * style number, an image number and a tool tip. The first test maps each style used to its
 * outcome: plain, checkable, separator, or a space of limited width. The second checks that
 * consecutive style-2 buttons share one action group with a single pressed button, until another
 * style comes between them.
 */
#include "shared/qt/ToolbarButton.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// A 4x4 pixmap of one colour, so the chosen image can be recognised by its corner pixel.
QIcon solidIcon(Qt::GlobalColor colour)
{
    QPixmap p(4, 4);
    p.fill(colour);
    return QIcon(p);
}

TEST(ToolbarButton, StylesKeysImagesAndToolTips)
{
    QToolBar bar;
    // Image numbers count from 1: number 2 picks the blue icon, the second in this list, while 0
    // and 3 give no icon.
    bar.setProperty(qz::kToolbarImagesProperty, QVariantList { solidIcon(Qt::red), solidIcon(Qt::blue) });

    QAction* normal = qz::qzAddToolbarButton(&bar, QStringLiteral("Full"), 0, 2, QStringLiteral("1 câmera"));
    QAction* check = qz::qzAddToolbarButton(&bar, QStringLiteral("Rec"), 1, 0, QString());
    QAction* separator = qz::qzAddToolbarButton(&bar, QStringLiteral("Sep1"), 3, 0, QString());
    QAction* space = qz::qzAddToolbarButton(&bar, QStringLiteral("Space"), 4, 0, QString(), 1500);
    QAction* outOfList = qz::qzAddToolbarButton(&bar, QStringLiteral("Cam1"), 0, 3, QString());

    ASSERT_EQ(bar.actions().size(), 5);
    EXPECT_EQ(bar.findChild<QAction*>(QStringLiteral("Full")), normal);
    EXPECT_EQ(normal->toolTip(), QStringLiteral("1 câmera"));
    EXPECT_FALSE(normal->isCheckable());
    EXPECT_EQ(normal->icon().pixmap(4, 4).toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(check->isCheckable());
    EXPECT_TRUE(check->icon().isNull());
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_EQ(separator->objectName(), QStringLiteral("Sep1"));
    ASSERT_NE(bar.widgetForAction(space), nullptr);
    EXPECT_EQ(bar.widgetForAction(space)->maximumWidth(), 100); // 1,500 twips at 15 per pixel
    EXPECT_TRUE(outOfList->icon().isNull());
}

// Group buttons side by side form one group with one pressed; another style ends the group.
TEST(ToolbarButton, NeighbouringGroupButtonsShareAGroup)
{
    QToolBar bar;
    QAction* a = qz::qzAddToolbarButton(&bar, QStringLiteral("MRapid"), 2, 0, QString());
    QAction* b = qz::qzAddToolbarButton(&bar, QStringLiteral("Rapid"), 2, 0, QString());
    qz::qzAddToolbarButton(&bar, QStringLiteral("Sep"), 3, 0, QString());
    QAction* c = qz::qzAddToolbarButton(&bar, QStringLiteral("Other"), 2, 0, QString());
    ASSERT_NE(a->actionGroup(), nullptr);
    EXPECT_EQ(a->actionGroup(), b->actionGroup());
    EXPECT_NE(c->actionGroup(), a->actionGroup());

    // c is in a group of its own, so triggering b unchecks a but leaves c checked.
    a->setChecked(true);
    c->setChecked(true);
    b->trigger();
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(c->isChecked());
}

} // namespace
