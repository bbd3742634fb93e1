/*
 * Draws the horizontal bar's controller as two Qt tool bars inside a slide-in window and hands
 * their clicks back to it. The constructor adds one QAction per model button in model order and
 * wires every non-separator action to a controller click followed by a redraw. It then places both
 * bars and the window and registers itself as the controller's view. modelChanged copies each
 * button's enabled and pressed flags onto the action at the same position, so actions and model
 * buttons must stay in the same order.
 */
#include "station/windows/toolbars/FrmToolBarHorizontalWindow.h"

#include "shared/Twips.h"
#include "shared/qt/ToolbarButton.h"
#include "station/core/CommandLine.h"
#include "station/core/MasterState.h"
#include "station/windows/toolbars/ToolBarIcons.h"

#include <QAction>
#include <QToolBar>

namespace qz::inline station {

namespace {

// The design size in twips is passed to SlideInBar.
constexpr int kDesignWidth = 15270;
constexpr int kDesignHeight = 1230;
// Images 1 to 10 form one list given to both bars; a button picks from it by its model image
// number.
constexpr int kImages = 10;

// Maps the model's kind to the style number qzAddToolbarButton takes; Plain and any unlisted kind
// become ButtonNormal.
int styleOf(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Check:
        return ButtonCheck;
    case ButtonKind::Group:
        return ButtonGroup;
    case ButtonKind::Separator:
        return ButtonSeparator;
    default:
        return ButtonNormal;
    }
}

} // namespace

FrmToolBarHorizontalWindow::FrmToolBarHorizontalWindow(HorizontalBarLinks links, QWidget* mainWindow)
    : SlideInBar(mainWindow, kDesignWidth, kDesignHeight)
    , controller_(std::make_unique<FrmToolBarHorizontal>(std::move(links)))
{
    setObjectName("FrmToolBarHorizontal");
    QVariantList images;
    for (int image = 1; image <= kImages; ++image)
        images << QVariant::fromValue(horizontalBarImage(image));

    const char* names[2] = { "ToolbarHorizontal", "ToolbarHorizontalSpecial" };
    for (std::size_t b = 0; b < 2; ++b) {
        auto* bar = new QToolBar(this);
        bar->setObjectName(names[b]);
        bar->setIconSize(QSize(32, 32));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setProperty(kToolbarImagesProperty, images);
        // b 0 is the Horizontal row and b 1 the Special row, following the enum's order.
        const auto which = static_cast<HorizontalToolbar>(b);
        const BarButtons& model = controller_->toolbar(which);
        // Model positions start at 1. Each button appends an action, so action index position - 1
        // belongs to model position position.
        for (int position = 1; position <= model.count(); ++position) {
            const BarButton& m = model.at(position);
            QAction* action = qzAddToolbarButton(bar, QString::fromStdString(m.key), styleOf(m.kind), m.image,
                QString::fromStdString(m.toolTip));
            // Separators get an action but no handler; that action still holds its index, which
            // keeps the later buttons aligned.
            if (m.kind == ButtonKind::Separator) continue;
            // The special row's handler never notifies the view, so the redraw here keeps both
            // rows current after any click.
            connect(action, &QAction::triggered, this, [this, which, position] {
                controller_->click(which, position);
                modelChanged();
            });
        }
        bar->adjustSize();
        bars_[b] = bar;
    }
    // The left bar sits 36 twips down. The special bar is right-aligned to the screen width less 8
    // pixels, 30 twips down.
    bars_[0]->move(twipsToPixelsRounded(0), twipsToPixelsRounded(36));
    const int specialWidth = bars_[1]->sizeHint().width();
    bars_[1]->move(twipsToPixelsRounded(gMaster.gScreenWidth) - specialWidth - 8, twipsToPixelsRounded(30));

    // Height: the tool bar and 12 pixels; width: the screen's.
    const int height = pixelsToTwips(bars_[0]->sizeHint().height() + 12);
    // The window starts just above the screen at y = -height. On monitor 1 it sits at x 0;
    // otherwise at x equal to one screen width, the next screen to the right.
    place(gCommandLine.gMonitorNumber == 1 ? 0 : gMaster.gScreenWidth, -height, gMaster.gScreenWidth, height);
    // The view is set only after the bars exist, so no controller notification reaches an unbuilt
    // window.
    controller_->setView(this);
    modelChanged();
}

FrmToolBarHorizontalWindow::~FrmToolBarHorizontalWindow() = default;

QAction* FrmToolBarHorizontalWindow::button(HorizontalToolbar bar, const QString& key) const
{
    // Matches on the action's object name; returns null when no action in that bar has the key.
    for (QAction* action : toolbar(bar)->actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

void FrmToolBarHorizontalWindow::modelChanged()
{
    for (std::size_t b = 0; b < 2; ++b) {
        const auto which = static_cast<HorizontalToolbar>(b);
        const QList<QAction*> actions = bars_[b]->actions();
        const BarButtons& model = controller_->toolbar(which);
        // Both bounds keep the loop inside the shorter of the model and the action list.
        for (int position = 1; position <= model.count() && position <= actions.size(); ++position) {
            const BarButton& m = model.at(position);
            QAction* action = actions.at(position - 1);
            action->setEnabled(m.enabled);
            action->setChecked(m.pressed);
        }
    }
}

} // namespace qz::station
