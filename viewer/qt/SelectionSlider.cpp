/*
 * Paints the slider in three passes: the style draws everything except the handle, a navy band 5
 * px thick is filled along the groove from the minimum's position to the position of minimum plus
 * the selection length, and the handle is drawn last so it covers the band. setSelectionLength
 * repaints only when the clamped length actually changes.
 */
#include "viewer/qt/SelectionSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace qz::viewer {

SelectionSlider::SelectionSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
}

void SelectionSlider::setSelectionLength(int length)
{
    // Negative lengths count as 0, so -5 and 0 both hide the band.
    length = std::max(length, 0);
    if (length == selection_) return;
    selection_ = length;
    update();
}

QColor SelectionSlider::bandColour()
{
    return QColor(0, 0, 128);
}

void SelectionSlider::paintEvent(QPaintEvent*)
{
    // The groove, then the band, then the handle over it.
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QStyle::SubControls all = option.subControls;
    option.subControls = all & ~QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);

    // An empty range leaves no distance to map values over, so no band is drawn.
    if (selection_ > 0 && maximum() > minimum()) {
        const QRect groove
            = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle
            = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const bool across = orientation() == Qt::Horizontal;
        const int handleLength = across ? handle.width() : handle.height();
        // Handle positions run over the groove length minus the handle length; adding half the
        // handle gives its centre. E.g. groove 0..200, handle 20, range 0..100, selection 50: span
        // 180, band from 10 to 10 + 90 = 100.
        const int span = (across ? groove.width() : groove.height()) - handleLength;
        const auto at = [&](int value) {
            return (across ? groove.left() : groove.top()) + handleLength / 2
                + QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, option.upsideDown);
        };
        // The end is clamped to maximum, so a selection longer than the range fills the whole
        // groove.
        const int from = at(minimum()), to = at(std::min(maximum(), minimum() + selection_));
        const QPoint centre = groove.center();
        // min and max keep the rectangle valid when upsideDown reverses the order; centre ±2 makes
        // it 5 px thick.
        const QRect band = across
            ? QRect(QPoint(std::min(from, to), centre.y() - 2), QPoint(std::max(from, to), centre.y() + 2))
            : QRect(QPoint(centre.x() - 2, std::min(from, to)), QPoint(centre.x() + 2, std::max(from, to)));
        painter.fillRect(band, bandColour());
    }

    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

} // namespace qz::viewer
