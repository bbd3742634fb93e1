/*
 * Adds one action to a tool bar for a numeric style code: a separator, a fixed-width empty widget,
 * a checkable button in an exclusive group, a checkable button or a plain one. It then names the
 * action by its key, sets its tool tip and takes its icon from the image list kept in the bar's
 * dynamic property.
 */
#include "shared/qt/ToolbarButton.h"

#include "shared/Twips.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QToolBar>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qz {
namespace {

// Group buttons next to each other form one group, as in the original tool-bar control.
QActionGroup* groupFor(QToolBar* bar)
{
    // Only the bar's last action is looked at, so any other action between two group buttons makes
    // the second one start a new exclusive group.
    const auto actions = bar->actions();
    if (!actions.isEmpty())
        if (QActionGroup* g = actions.last()->actionGroup()) return g;
    auto* group = new QActionGroup(bar);
    group->setExclusive(true);
    return group;
}

void setImage(QToolBar* bar, QAction* action, int image)
{
    const QVariantList images = bar->property(kToolbarImagesProperty).toList();
    // Images count from 1: with two icons in the list, image 2 takes the second one, while image
    // 0, a negative image or image 3 leaves the button without an icon.
    if (image >= 1 && image <= images.size()) action->setIcon(images.at(image - 1).value<QIcon>());
}

} // namespace

QAction* qzAddToolbarButton(
    QToolBar* bar, const QString& key, int style, int image, const QString& toolTip, double widthTwips)
{
    if (!bar) return nullptr;
    QAction* action = nullptr;
    switch (style) {
    case ButtonSeparator:
        action = bar->addSeparator();
        break;
    case ButtonPlaceholder: {
        auto* space = new QWidget(bar);
        // For example, 300 twips at 15 twips per pixel give 20 pixels. A NaN or infinite width
        // gives 0, and the clamp keeps negative or huge widths within 0 to 10000 pixels before the
        // cast to int.
        const double pixels = std::isfinite(widthTwips) ? std::nearbyint(widthTwips / kTwipsPerPixel) : 0.0;
        space->setFixedWidth(static_cast<int>(std::clamp(pixels, 0.0, 10000.0)));
        action = bar->addWidget(space);
        break;
    }
    case ButtonGroup: {
        // The group is found before the new action is added, so the last action is still the
        // previous button.
        QActionGroup* group = groupFor(bar);
        action = bar->addAction(QString());
        action->setCheckable(true);
        group->addAction(action);
        break;
    }
    case ButtonCheck:
        action = bar->addAction(QString());
        action->setCheckable(true);
        break;
    default:
        action = bar->addAction(QString());
        break;
    }
    action->setObjectName(key);
    action->setToolTip(toolTip);
    if (style != ButtonSeparator && style != ButtonPlaceholder) setImage(bar, action, image);
    return action;
}

} // namespace qz
