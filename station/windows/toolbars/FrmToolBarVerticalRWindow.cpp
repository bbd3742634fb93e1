/*
 * Draws the right bar's two halves with Qt widgets created once and placed from the window's
 * height. The controller is built after the widgets, with this window as its view. halfChanged and
 * pointChanged read its halves and copy them into the selector, heading, line and point buttons,
 * loading an icon only when the image changes. Selector picks and button clicks go straight to the
 * controller, and a clicked button is redrawn afterwards so that it shows the model's state.
 */
#include "station/windows/toolbars/FrmToolBarVerticalRWindow.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "shared/Twips.h"
#include "shared/qt/WinColour.h"
#include "station/core/CommandLine.h"
#include "station/core/MasterState.h"
#include "station/windows/toolbars/ToolBarIcons.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace qz::inline station {

namespace {

// Design width and height handed to SlideInBar; the width also places the window.
constexpr int kDesignWidth = 3585;
constexpr int kDesignHeight = 9315;
constexpr uint32_t kNavyColour = 0x800000;
// The heading line's ends and the name column's width, in twips, turned into pixels in layOut.
constexpr int kLineLeft = 80; // twips
constexpr int kLineRight = 3500;
constexpr int kNameWidth = 3000;

constexpr const char* kButtonStyle
    = "QToolButton { border: 1px solid transparent; border-radius: 2px; background: transparent; }"
      "QToolButton:hover:enabled { border: 1px solid #7f9db9; background: #e6edf7; }"
      "QToolButton:checked { border: 1px solid #30508a; background: #b4c8ea; }";

QPalette navyText(QPalette p)
{
    p.setColor(QPalette::WindowText, winColor(kNavyColour));
    return p;
}

} // namespace

FrmToolBarVerticalRWindow::FrmToolBarVerticalRWindow(QWidget* mainWindow)
    : SlideInBar(mainWindow, kDesignWidth, kDesignHeight)
{
    setObjectName("FrmToolBarVerticalR");
    setStyleSheet(kButtonStyle);
    for (int h = 0; h < 2; ++h) {
        HalfWidgets& w = halves_[static_cast<std::size_t>(h)];
        const QString suffix = QString::number(h + 1);
        w.line = new QFrame(this);
        w.line->setObjectName("LineCmbPod_" + suffix);
        w.line->setAutoFillBackground(true);
        QPalette lp = w.line->palette();
        lp.setColor(QPalette::Window, winColor(kNavyColour));
        w.line->setPalette(lp);
        w.heading = new QLabel(this);
        w.heading->setObjectName("LblCmbPod_" + suffix);
        w.heading->setTextFormat(Qt::PlainText);
        w.heading->setAutoFillBackground(true);
        w.heading->setPalette(navyText(w.heading->palette()));
        QFont bold = w.heading->font();
        bold.setBold(true);
        w.heading->setFont(bold);
        w.selector = new QComboBox(this);
        w.selector->setObjectName("CmbPod_" + suffix);
        w.selector->setFocusPolicy(Qt::NoFocus);
        // activated fires only on the user's choice, so refilling the selector in halfChanged
        // never reaches the controller.
        connect(w.selector, &QComboBox::activated, this,
            [this, h](int index) { controller_->CmbPod_Click(h, index); });
        for (int b = 1; b <= kIoBarPoints; ++b) {
            auto* button = new QToolButton(this);
            button->setObjectName(QStringLiteral("Dev%1").arg(b));
            button->setCheckable(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setIconSize(QSize(20, 20));
            // Buttons and labels start hidden; pointChanged shows those the model makes visible.
            button->hide();
            connect(button, &QToolButton::clicked, this, [this, h, b] {
                controller_->ToolbarCmbPod_ButtonClick(h, b);
                // Redrawing from the model after the controller ran returns a refused or ignored
                // click's button to the model's checked state.
                pointChanged(h, b);
            });
            auto* name = new QLabel(this);
            name->setTextFormat(Qt::PlainText);
            name->setPalette(navyText(name->palette()));
            name->hide();
            w.buttons[static_cast<std::size_t>(b - 1)] = button;
            w.names[static_cast<std::size_t>(b - 1)] = name;
        }
    }

    const int left = gCommandLine.gMonitorNumber == 1 ? gMaster.gScreenWidth + kDesignWidth
                                                      : 2 * gMaster.gScreenWidth - kDesignWidth;
    place(left, 0, kDesignWidth, gMaster.gScreenHeight - 6);
    // While the controller's constructor selects modules it calls halfChanged before controller_
    // is set, so those calls draw an empty half and pointChanged returns early; the loop below
    // then draws the real halves.
    controller_ = std::make_unique<FrmToolBarVerticalR>(this);
    for (int h = 0; h < 2; ++h)
        halfChanged(h);
}

FrmToolBarVerticalRWindow::~FrmToolBarVerticalRWindow() = default;

QToolButton* FrmToolBarVerticalRWindow::point(int half, int button) const
{
    return halves_.at(static_cast<std::size_t>(half)).buttons.at(static_cast<std::size_t>(button - 1));
}

QLabel* FrmToolBarVerticalRWindow::pointName(int half, int button) const
{
    return halves_.at(static_cast<std::size_t>(half)).names.at(static_cast<std::size_t>(button - 1));
}

void FrmToolBarVerticalRWindow::Form_Unload()
{
    // Only the refresh stops; the controller and its halves remain.
    controller_->TmUpdate().stop();
}

void FrmToolBarVerticalRWindow::halfChanged(int h)
{
    // Called from the controller's constructor, before it is kept.
    const IoHalf& model = controller_ ? controller_->half(h) : IoHalf {};
    HalfWidgets& w = halves_[static_cast<std::size_t>(h)];
    {
        // Blocks the selector's signals while it is refilled and its index set.
        const QSignalBlocker blocker(w.selector);
        // The list is rebuilt only when the item count differs from the model's.
        if (w.selector->count() != static_cast<int>(model.items.size())) {
            w.selector->clear();
            for (const std::string& item : model.items)
                w.selector->addItem(QString::fromStdString(cp1252ToUtf8(trimField(item.substr(0, 150)))),
                    QString::fromStdString(cp1252ToUtf8(item)));
        }
        // A selected of -1 leaves the selector with no current item.
        w.selector->setCurrentIndex(model.selected);
    }
    w.selector->setToolTip(QString::fromStdString(model.selectorToolTip));
    w.selector->setEnabled(model.selectorEnabled);
    w.heading->setText(QString::fromStdString(model.heading));
    w.heading->adjustSize();
    for (QWidget* widget : std::initializer_list<QWidget*> { w.heading, w.line, w.selector })
        widget->setVisible(model.visible);
    for (int b = 1; b <= kIoBarPoints; ++b)
        pointChanged(h, b);
    layOut();
}

void FrmToolBarVerticalRWindow::pointChanged(int h, int button)
{
    // Null while the controller is being constructed.
    if (!controller_) return;
    const IoPoint& p = controller_->half(h).points.at(static_cast<std::size_t>(button - 1));
    const bool shown = controller_->half(h).visible;
    QToolButton* b = point(h, button);
    // The image name is cached on the button as a property so the icon is loaded only when it
    // changes.
    if (b->property("image").toString() != QString::fromStdString(p.image)) {
        b->setProperty("image", QString::fromStdString(p.image));
        b->setIcon(pointImage(QString::fromStdString(p.image)));
    }
    // A button is shown only when both its half and the point are visible; its name label also
    // needs nameVisible.
    b->setVisible(shown && p.visible);
    b->setEnabled(p.enabled);
    b->setChecked(p.pressed);
    QLabel* name = pointName(h, button);
    name->setText(QString::fromStdString(p.name));
    name->setToolTip(QString::fromStdString(p.name));
    name->setVisible(shown && p.visible && p.nameVisible);
}

void FrmToolBarVerticalRWindow::resizeEvent(QResizeEvent* event)
{
    SlideInBar::resizeEvent(event);
    layOut();
}

void FrmToolBarVerticalRWindow::layOut()
{
    // Each half takes half the height: heading line, selector, then the column of points.
    const int halfHeight = (rect().height() - 8) / 2;
    const int x1 = twipsToPixelsRounded(kLineLeft);
    const int x2 = twipsToPixelsRounded(kLineRight);
    for (int h = 0; h < 2; ++h) {
        HalfWidgets& w = halves_[static_cast<std::size_t>(h)];
        // e.g. a 908-pixel-high window gives halfHeight 450, so the halves start at 4 and 454.
        const int top = 4 + h * halfHeight;
        const int lineY = top + twipsToPixelsRounded(300) - 4;
        w.line->setGeometry(x1, lineY, x2 - x1, 3);
        w.heading->adjustSize();
        w.heading->move(
            (x1 + x2 - w.heading->sizeHint().width()) / 2, lineY + 1 - w.heading->sizeHint().height() / 2);
        w.heading->raise();
        // The selector sits 14 pixels below the line and the points begin 46 pixels below it.
        w.selector->setGeometry(x1, lineY + 14, x2 - x1, 24);
        const int pointsTop = lineY + 46;
        // Ten buttons share what is left of the half, each 20 to 30 pixels square; e.g. 380 pixels
        // left gives 38, cut to 30.
        const int size = std::clamp((top + halfHeight - pointsTop - 4) / kIoBarPoints, 20, 30);
        for (int b = 0; b < kIoBarPoints; ++b) {
            const auto i = static_cast<std::size_t>(b);
            w.buttons[i]->setGeometry(x1, pointsTop + b * size, size, size);
            // Each name starts 6 pixels right of its button and ends 6 pixels past kNameWidth
            // measured from x1.
            w.names[i]->setGeometry(
                x1 + size + 6, pointsTop + b * size, twipsToPixelsRounded(kNameWidth) - size, size);
        }
    }
}

} // namespace qz::station
