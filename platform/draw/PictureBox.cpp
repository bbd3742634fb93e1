#include "platform/draw/PictureBox.h"

#include "platform/messaging/QtWindow.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace qz {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
    , target_(std::make_shared<DrawTarget>(width(), height()))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    handle_ = registerDrawTarget(target_, bindWidget(this));
    // Drawing happens on the UI thread; a draw from elsewhere schedules the repaint there.
    target_->setChangeListener([this](const PixelRect& r) {
        QMetaObject::invokeMethod(this, [this, r] { update(QRect(r.x, r.y, r.width, r.height)); });
    });
}

PictureBox::~PictureBox()
{
    target_->setChangeListener(nullptr);
    unregisterDrawTarget(handle_);
}

void PictureBox::setBackColor(uint32_t colour)
{
    target_->setBackground(colour);
}

void PictureBox::clear()
{
    target_->fill();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    target_->read([&](const PixelView& p) {
        if (p.width == 0 || p.height == 0) return;
        const QImage image(
            p.data, p.width, p.height, static_cast<qsizetype>(p.stride), QImage::Format_RGB888);
        const QRect r = event->rect() & image.rect();
        painter.drawImage(r, image, r);
    });
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    target_->resize(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

} // namespace qz
