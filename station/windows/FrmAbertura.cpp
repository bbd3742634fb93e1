/*
 * Splash dialog with a version line, a notice tagged 268 and a progress bar, drawn over a vertical
 * gradient. On its first show it starts the station timer at 30 ms. Each tick advances the bar by
 * one until it reaches 100; then it stops the timer and accepts the dialog. The form texts are
 * loaded once the widgets exist, and the version text is set after them.
 */
#include "station/windows/FrmAbertura.h"

#include "shared/qt/FormTexts.h"
#include "station/core/StationServices.h"
#include "station/windows/StationVersion.h"
#include "station/windows/WinUnits.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace qz::inline station {

FrmAbertura::FrmAbertura(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , progress_(new QProgressBar(this))
    , version_(new QLabel(this))
    , timer_(createStationTimer())
{
    setObjectName("FrmAbertura");
    setModal(true);
    setFixedSize(twipsToPixels(6750), twipsToPixels(4500));

    QFont big("Arial", 26);
    big.setBold(true);
    version_->setFont(big);
    auto* notice = new QLabel(this);
    notice->setProperty(kTagProperty, 268);
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    version_->setTextFormat(Qt::PlainText);
    for (QLabel* label : { version_, notice }) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, winColor(0x00FFFF));
        label->setPalette(p);
    }
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(twipsToPixels(240));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addWidget(version_);
    layout->addStretch();
    layout->addWidget(notice);
    layout->addWidget(progress_);

    qzLoadFormTexts(this, Program::Station);
    version_->setText(QString::fromStdString(splashVersionText()));
    timer_->onTimeout = [this] { tick(); };
}

FrmAbertura::~FrmAbertura() = default;

void FrmAbertura::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later show events return here, so the timer is started only once.
    if (activated_) return;
    activated_ = true;
    // Paints at once, so the gradient and texts are on screen before the ticks begin.
    repaint();
    timer_->start(30);
}

void FrmAbertura::tick()
{
    progress_->setValue(progress_->value() + 1);
    // The bar starts at 0, so the hundredth tick, about 3 s after the first show, ends the dialog.
    if (progress_->value() >= 100) {
        timer_->stop();
        accept();
    }
}

void FrmAbertura::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient runs from the bottom edge to the top.
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0, winColor(0x800000));
    gradient.setColorAt(1, winColor(0xD7C7BD));
    painter.fillRect(rect(), gradient);
}

} // namespace qz::station
