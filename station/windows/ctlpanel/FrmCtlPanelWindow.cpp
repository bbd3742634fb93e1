/*
 * Hosts FrmCtlPanel in a Qt dialog that is also its PanelView. It builds an icon-mode list,
 * forwards the viewport's mouse press, move and release to the controller, draws items with style
 * icons scaled to 32 pixels, and shows the busy state as a wait cursor on itself and its owner.
 * Every way of closing goes through done, which unloads the controller before the dialog ends.
 * ControlPanelSlot opens one panel at a time, modally and on the stack. It sets gOffline from its
 * argument first and forwards close and requestSent to the open panel while its QPointer still
 * holds it.
 */
#include "station/windows/ctlpanel/FrmCtlPanelWindow.h"

#include "shared/Twips.h"
#include "shared/qt/FormTexts.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/commands/RemotePorts.h"
#include "station/windows/StationScreen.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace qz::inline station {

namespace {

constexpr int kIconSide = 32;

QIcon styleIcon(int icon)
{
    QStyle* style = QApplication::style();
    // Icon numbers with no case here, such as 10, fall to the generic file icon.
    switch (icon) {
    case 1: // cameras
    case 8: // movable camera
        return style->standardIcon(QStyle::SP_MediaPlay);
    case 2: // passwords
        return style->standardIcon(QStyle::SP_DialogYesButton);
    case 3: // disks
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case 4: // recording
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    case 5: // inputs
        return style->standardIcon(QStyle::SP_ArrowRight);
    case 6: // properties
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 7: // communication
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case 9: // outputs
        return style->standardIcon(QStyle::SP_ArrowLeft);
    case 11: // input/output devices
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case 12: // address book
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case 13: // date and time
        return style->standardIcon(QStyle::SP_BrowserReload);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

// The image list's pictures, by icon number, all large: a style may only have small ones.
QIcon panelIcon(int icon)
{
    QPixmap picture = styleIcon(icon).pixmap(kIconSide, kIconSide);
    // A style that has only small icons returns a smaller pixmap; it is scaled up to 32 pixels,
    // keeping its aspect ratio.
    if (picture.width() < kIconSide)
        picture = picture.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QIcon(picture);
}

} // namespace

FrmCtlPanelWindow::FrmCtlPanelWindow(
    QWidget* owner, LocalSettingsDialogs dialogs, MosaicControl* tiles, TimerFactory& timers)
    : QDialog(owner)
    , list_(new QListWidget(this))
    , owner_(owner)
    , controller_(*this, std::move(dialogs), tiles, timers)
{
    setObjectName(QStringLiteral("FrmCtlPanel"));
    setProperty(kTagProperty, QStringLiteral("5"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The size is given in twips and converted to pixels.
    setFixedSize(twipsToPixelsRounded(6015), twipsToPixelsRounded(3720));
    placeOnStationScreen(this, 1200, 1200);
    list_->setObjectName(QStringLiteral("ListViewCtlPanel"));
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(kIconSide, kIconSide));
    list_->setGridSize(QSize(96, 78)); // the eleven items of the linked form in one view
    list_->setFocusPolicy(Qt::NoFocus); // no item stands out as selected
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setWordWrap(true);
    // The viewport is filtered rather than the list itself, because the mouse events over items
    // arrive at the viewport.
    list_->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    qzLoadFormTexts(this, Program::Station);
    // Loaded last, after the texts, so the showItems call inside Form_Load fills a list that is
    // already set up.
    controller_.Form_Load();
}

FrmCtlPanelWindow::~FrmCtlPanelWindow()
{
    controller_.Form_Unload();
    // Clears the cursors even when the controller was already unloaded; here setBusy acts only
    // when busy_ changes.
    setBusy(false);
}

void FrmCtlPanelWindow::showItems(const std::vector<PanelItem>& items)
{
    list_->clear();
    for (const PanelItem& item : items) {
        auto* row = new QListWidgetItem(
            panelIcon(item.icon), QString::fromStdString(stationText(item.text)), list_);
        // The key is kept on the row, but the controller identifies items by position, not by this
        // data.
        row->setData(Qt::UserRole, QString::fromLatin1(item.key));
    }
    list_->clearSelection();
    // No item starts out current or selected.
    list_->setCurrentItem(nullptr);
}

void FrmCtlPanelWindow::setBusy(bool busy)
{
    // Repeated calls with the same state do nothing, so cursors are not set or unset twice.
    if (busy == busy_) return;
    busy_ = busy;
    // The hourglass over the panel and the main window, and nowhere else.
    for (QWidget* w : { static_cast<QWidget*>(this), owner_.data() }) {
        // owner_ is a QPointer, so an owner that is absent or already destroyed reads as null and
        // is skipped.
        if (!w) continue;
        if (busy)
            w->setCursor(Qt::WaitCursor);
        else
            w->unsetCursor();
    }
    // The list's viewport gets the cursor too, so the wait cursor also shows over the items.
    if (busy)
        list_->viewport()->setCursor(Qt::WaitCursor);
    else
        list_->viewport()->unsetCursor();
}

void FrmCtlPanelWindow::done(int result)
{
    // The controller unloads before the base ends the dialog, so accept, reject and close all
    // restore the cameras and clear the busy state.
    controller_.Form_Unload();
    QDialog::done(result);
}

bool FrmCtlPanelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A press outside any item stores nothing. List rows count from 0 and controller
            // positions from 1: row 0 is position 1.
            if (QListWidgetItem* item = list_->itemAt(mouse->position().toPoint()))
                controller_.ListViewCtlPanel_ItemClick(list_->row(item) + 1);
            break;
        }
        case QEvent::MouseMove:
            controller_.ListViewCtlPanel_MouseMove();
            break;
        case QEvent::MouseButtonRelease: {
            // The dialogs it opens are modal: the panel may be gone when they return.
            QPointer<FrmCtlPanelWindow> guard(this);
            // Queued, so the click runs after the release has been handled and this filter has
            // returned. The guard covers a panel destroyed while a modal dialog opened by an
            // earlier click was running.
            QMetaObject::invokeMethod(
                this,
                [guard] {
                    if (guard) guard->controller_.ListViewCtlPanel_Click();
                },
                Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
    }
    // No event is consumed here; the list still handles all of them.
    return QDialog::eventFilter(watched, event);
}

ControlPanelSlot::ControlPanelSlot(QWidget* owner, LocalSettingsDialogs dialogs)
    : owner_(owner)
    , dialogs_(std::move(dialogs))
{
}

void ControlPanelSlot::open(bool linked)
{
    TimerFactory* timers = stationServices().timers;
    // A second open while a panel is shown, or an open with no timer factory, does nothing.
    if (window_ || !timers) return;
    gOffline = linked ? 0 : -1;
    // The panel lives in this stack frame. exec blocks until it closes, and window_ becomes null
    // once the panel is destroyed at the end of the scope.
    FrmCtlPanelWindow panel(owner_.data(), dialogs_, remotePorts().mosaic, *timers);
    window_ = &panel;
    panel.exec();
}

void ControlPanelSlot::close()
{
    // reject reaches done, which unloads the controller.
    if (window_) window_->reject();
}

void ControlPanelSlot::requestSent()
{
    if (window_) window_->controller().requestSent();
}

} // namespace qz::station
