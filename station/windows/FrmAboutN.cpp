/*
 * About dialog with a title, the version line, an about text and a notice on a vertical gradient,
 * centred on the station screen. Showing it starts a 20 s timer whose timeout rejects it. A click
 * anywhere also rejects it, because every label passes mouse presses through to the dialog.
 */
#include "station/windows/FrmAboutN.h"

#include "shared/Twips.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/WinColour.h"
#include "station/core/StationServices.h"
#include "station/windows/StationScreen.h"
#include "station/windows/StationVersion.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace qz::inline station {

FrmAboutN::FrmAboutN(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , version_(new QLabel(this))
    , timer_(createStationTimer())
{
    setObjectName("FrmAboutN");
    setProperty(kTagProperty, 70);
    setModal(true);
    // The inner area is exactly 6285 x 6825 twips, whatever the frame takes.
    setFixedSize(twipsToPixelsRounded(6285), twipsToPixelsRounded(6825));

    auto* title = new QLabel(this);
    title->setProperty(kTagProperty, 149);
    QFont titleFont("Arial");
    titleFont.setPointSizeF(26.25);
    title->setFont(titleFont);
    auto* about = new QLabel(this);
    about->setProperty(kTagProperty, 95);
    auto* notice = new QLabel(this);
    notice->setProperty(kTagProperty, 268);
    for (QLabel* label : { title, version_, about, notice }) {
        label->setTextFormat(Qt::PlainText);
        // Only the title stays on one line; the other three labels wrap.
        label->setWordWrap(label != title);
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // a click anywhere closes the box
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, label == title ? winColor(0x00FFFF) : Qt::white);
        label->setPalette(p);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 32, 24, 24);
    layout->addWidget(title);
    layout->addWidget(version_);
    layout->addSpacing(24);
    layout->addWidget(about);
    layout->addStretch();
    layout->addWidget(notice);

    qzLoadFormTexts(this, Program::Station);
    version_->setText(QString::fromStdString(aboutVersionText()));
    timer_->onTimeout = [this] { reject(); };

    centreOnStationScreen(this);
}

FrmAboutN::~FrmAboutN() = default;

void FrmAboutN::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Starts the timer only when it is not already running, so a repeated show event does not push
    // the close further out.
    if (!timer_->active()) timer_->start(20000);
}

void FrmAboutN::mousePressEvent(QMouseEvent*)
{
    reject();
}

void FrmAboutN::done(int result)
{
    // Every close passes through here, whether by click, by timeout or by any other way, so the
    // timer is stopped and a later show gets a fresh 20 s.
    timer_->stop();
    QDialog::done(result);
}

void FrmAboutN::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient runs from the top edge to the bottom.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, winColor(0x800000));
    gradient.setColorAt(1, winColor(0x400000));
    painter.fillRect(rect(), gradient);
}

} // namespace qz::station
