/*
 * Makes a widget that owns a draw target of its own size and registers it under the widget's
 * window handle, so drawing routines can reach it by that handle. Changes made by those routines
 * come back through the target's listener as queued repaints of the changed rectangle. paintEvent
 * passes the exposed area to paintDrawTarget, and resizeEvent resizes the target to match the
 * widget.
 */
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
    // Every exposed pixel is painted, either from the base picture or the held one, so Qt may skip
    // erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    handle_ = registerDrawTarget(target_, bindWidget(this));
    // Drawing happens on the UI thread; a draw from elsewhere schedules the repaint there.
    target_->setChangeListener([this](const PixelRect& r) {
        // invokeMethod's default connection queues the call when the draw ran on another thread,
        // so update runs on the UI thread.
        QMetaObject::invokeMethod(this, [this, r] { update(QRect(r.x, r.y, r.width, r.height)); });
    });
}

PictureBox::~PictureBox()
{
    // Cleared first, so a draw made after this point no longer posts to the widget.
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

void paintDrawTarget(QPainter& painter, const DrawTarget& target, const QRect& exposed)
{
    target.paint([&](const PixelView& p, const HeldPicture* held) {
        if (p.width == 0 || p.height == 0) return;
        const QRect heldRect
            = held ? QRect(held->rect.x, held->rect.y, held->rect.width, held->rect.height) : QRect();
        // The base is skipped when the held rectangle hides the whole exposed area.
        if (!heldRect.contains(exposed)) {
            const QImage image(
                p.data, p.width, p.height, static_cast<qsizetype>(p.stride), QImage::Format_RGB888);
            const QRect r = exposed & image.rect();
            painter.drawImage(r, image, r);
        }
        if (!held || !heldRect.intersects(exposed)) return;
        // Already stretched to the rectangle's size, so it is copied 1:1 at the offset within it.
        if (held->stretched) {
            const QImage picture(held->stretched, heldRect.width(), heldRect.height(),
                static_cast<qsizetype>(held->stretchedStride), QImage::Format_RGB32);
            const QRect r = exposed & heldRect;
            painter.drawImage(r, picture, r.translated(-heldRect.topLeft()));
            return;
        }
        const QImage picture(held->data, held->width, held->height, static_cast<qsizetype>(held->stride),
            QImage::Format_RGB32);
        painter.save();
        // Limits the scaled draw to the exposed part of the rectangle.
        if (!exposed.contains(heldRect)) painter.setClipRect(exposed & heldRect, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, held->scaling == Scaling::Smooth);
        painter.drawImage(heldRect, picture);
        painter.restore();
    });
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintDrawTarget(painter, *target_, event->rect());
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    target_->resize(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

} // namespace qz
