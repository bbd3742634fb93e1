/*
 * Builds a fixed-size warning box whose text is looked up from gMsgBoxTextId when the box is
 * constructed, so that number must be set before the box is made. showMessage chooses between a
 * modal run and a modeless box that deletes itself. The first show beeps and starts a 10-second
 * timer. The OK button and the timer both close the box through done, which stops the timer before
 * the dialog closes.
 */
#include "station/windows/FrmMsgBox.h"

#include "shared/Twips.h"
#include "shared/qt/QtMessageBox.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/windows/StationScreen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qz::inline station {

// Read only by the constructor, so changing it does not alter a box that is already open.
int16_t gMsgBoxTextId = 0;

FrmMsgBox::FrmMsgBox(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , message_(new QLabel(this))
    , ok_(new QPushButton(QStringLiteral("OK"), this))
    , timer_(createStationTimer())
{
    setObjectName("FrmMsgBox");
    setWindowTitle(QString::fromLatin1(kStationBoxTitle));
    setFixedSize(twipsToPixelsRounded(4005), twipsToPixelsRounded(1425));

    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(messageBoxPixmap(MsgExclamation), nullptr, this).pixmap(side, side));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setText(QString::fromStdString(stationText(gMsgBoxTextId)));
    ok_->setAutoDefault(false);
    // With no auto-default button, Enter presses OK wherever the focus is in the box.
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // The timeout goes through accept and so through done, which also stops the timer.
    timer_->onTimeout = [this] { accept(); };

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(message_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addLayout(row, 1);
    layout->addWidget(ok_, 0, Qt::AlignHCenter);

    centreOnStationScreen(this);
}

FrmMsgBox::~FrmMsgBox() = default;

FrmMsgBox* FrmMsgBox::showMessage(int style, QWidget* parent)
{
    // Any style other than 1 takes the modeless path.
    if (style == 1) {
        // The box lives on the stack: exec blocks until it closes, and the box is destroyed on
        // return, so no pointer is handed back.
        FrmMsgBox box(parent);
        box.exec();
        return nullptr;
    }
    auto* box = new FrmMsgBox(parent);
    // The box owns itself and is deleted once it closes, so the returned pointer is valid only
    // while the box is open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

void FrmMsgBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows, for example after a minimise, neither beep again nor restart the 10-second
    // count.
    if (activated_) return;
    activated_ = true;
    QApplication::beep();
    timer_->start(10000);
}

void FrmMsgBox::done(int result)
{
    // OK, the timer, Esc and the title bar's close all end here, so a pending timeout does not
    // reach a closed box.
    timer_->stop();
    QDialog::done(result);
}

} // namespace qz::station
