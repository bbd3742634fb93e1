/*
 * Creates and drives the alert indicators over the tile surface: three banners, and four
 * indicators for each of 32 tiles. Each indicator is a frame widget plus an optional label.
 * MasterAlerts calls updateIndicator with twips geometry, colours, text and visibility, and
 * widgets() maps the kind and index to the matching pair. After anything is shown, raiseOverlays
 * restores the stacking so that banners cover tile labels and widgets flagged with
 * kOverAlertsProperty cover everything. Mouse releases on the input and signal labels are turned
 * into acknowledgement calls on MasterAlerts.
 */
#include "station/windows/alerts/AlertIndicatorsView.h"

#include "shared/Twips.h"
#include "shared/qt/WinColour.h"
#include "station/windows/OverMosaic.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <vector>

namespace qz::inline station {

namespace {

// Each field is rounded on its own, the same way as the other windows' twips helpers.
QRect pixels(const TwipsRect& r)
{
    return QRect(twipsToPixelsRounded(r.left), twipsToPixelsRounded(r.top), twipsToPixelsRounded(r.width),
        twipsToPixelsRounded(r.height));
}

// ShpError, ShpInput(n) ...: a rectangle outline in its colour.
class AlertFrame final : public QWidget {
public:
    explicit AlertFrame(QWidget* parent)
        : QWidget(parent)
    {
        // Mouse clicks pass through to the tile below, and with no system background only the
        // painted border strips cover it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    void setColour(const QColor& colour)
    {
        // Skips the repaint when the colour has not changed.
        if (colour == colour_) return;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int w = kAlertFramePixels;
        const QRect r = rect();
        painter.fillRect(QRect(r.left(), r.top(), r.width(), w), colour_);
        // QRect::bottom() is the last row, hence the +1: with a height of 100 and w of 5 this
        // strip covers rows 95 to 99; the right strip works the same way.
        painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), colour_);
        painter.fillRect(QRect(r.left(), r.top(), w, r.height()), colour_);
        painter.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), colour_);
    }

private:
    // Red until the first setColour.
    QColor colour_ { Qt::red };
};

// PctMoveDetect(n): the motion icon.
class MotionIcon final : public QWidget {
public:
    explicit MotionIcon(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by one pixel so the 1-pixel outline isn't clipped at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(255, 255, 0));
        painter.drawEllipse(r);
        painter.setPen(QPen(Qt::black, 2));
        const QPointF c = r.center();
        // Two arcs at 18% and 32% of the width; angles are in sixteenths of a degree, so each arc
        // starts at -45° and spans 90°, facing right.
        for (qreal radius : { r.width() * 0.18, r.width() * 0.32 })
            painter.drawArc(
                QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), -45 * 16, 90 * 16);
        painter.setBrush(Qt::black);
        painter.drawEllipse(c, r.width() * 0.06, r.width() * 0.06);
    }
};

} // namespace

AlertIndicatorsView::AlertIndicatorsView(QWidget* window, MasterAlerts& alerts)
    : QObject(window)
    , window_(window)
    , alerts_(alerts)
{
    // The order Error, Panic, Alarm matches banners_[0..2] as widgets() picks them.
    const char* bannerNames[] = { "Error", "Panic", "Alarm" };
    for (std::size_t i = 0; i < banners_.size(); ++i) {
        banners_[i].frame = new AlertFrame(window);
        banners_[i].frame->setObjectName(QStringLiteral("Shp%1").arg(QLatin1String(bannerNames[i])));
        banners_[i].label = makeLabel(QStringLiteral("Txt%1").arg(QLatin1String(bannerNames[i])), false);
    }
    // Motion and rec indicators get no label, so label() returns nullptr for them.
    for (int tile = 0; tile < 32; ++tile) {
        const auto i = static_cast<std::size_t>(tile);
        rec_[i].frame = new AlertFrame(window);
        rec_[i].frame->setObjectName(QStringLiteral("ShpRec_%1").arg(tile));
        motion_[i].frame = new MotionIcon(window);
        motion_[i].frame->setObjectName(QStringLiteral("PctMoveDetect_%1").arg(tile));
        signal_[i].frame = new AlertFrame(window);
        signal_[i].frame->setObjectName(QStringLiteral("ShpSignal_%1").arg(tile));
        signal_[i].label = makeLabel(QStringLiteral("TxtSignal_%1").arg(tile), true);
        input_[i].frame = new AlertFrame(window);
        input_[i].frame->setObjectName(QStringLiteral("ShpInput_%1").arg(tile));
        input_[i].label = makeLabel(QStringLiteral("TxtInput_%1").arg(tile), true);
    }
}

QLabel* AlertIndicatorsView::makeLabel(const QString& name, bool takesClicks)
{
    auto* label = new QLabel(window_);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    label->setFont(font);
    // Only tile labels take clicks; banner labels let the mouse through like the frames do.
    if (takesClicks)
        label->installEventFilter(this);
    else
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}

AlertIndicatorsView::Widgets& AlertIndicatorsView::widgets(AlertIndicatorKind kind, int index)
{
    // An out-of-range index falls back to tile 0, for example 40 becomes 0; banners ignore the
    // index.
    const auto i = static_cast<std::size_t>(index >= 0 && index < 32 ? index : 0);
    switch (kind) {
    case AlertIndicatorKind::ErrorBanner:
        return banners_[0];
    case AlertIndicatorKind::PanicBanner:
        return banners_[1];
    case AlertIndicatorKind::AlarmBanner:
        return banners_[2];
    case AlertIndicatorKind::InputAlarm:
        return input_[i];
    case AlertIndicatorKind::VideoLoss:
        return signal_[i];
    case AlertIndicatorKind::MotionIcon:
        return motion_[i];
    case AlertIndicatorKind::RecFrame:
        // RecFrame breaks out of the switch, so it and any value not listed resolve to rec_.
        break;
    }
    return rec_[i];
}

const AlertIndicatorsView::Widgets& AlertIndicatorsView::widgets(AlertIndicatorKind kind, int index) const
{
    // The const overload reuses the non-const lookup, which only selects an element and changes
    // nothing.
    return const_cast<AlertIndicatorsView*>(this)->widgets(kind, index);
}

QLabel* AlertIndicatorsView::label(AlertIndicatorKind kind, int index) const
{
    return widgets(kind, index).label;
}

QWidget* AlertIndicatorsView::frame(AlertIndicatorKind kind, int index) const
{
    return widgets(kind, index).frame;
}

void AlertIndicatorsView::updateIndicator(AlertIndicatorKind kind, int index, const AlertIndicator& indicator)
{
    Widgets& p = widgets(kind, index);
    p.frame->setGeometry(pixels(indicator.frame));
    // Only AlertFrame has a colour; the motion icon ignores frameColour.
    if (auto* frame = dynamic_cast<AlertFrame*>(p.frame)) frame->setColour(winColor(indicator.frameColour));
    p.frame->setVisible(indicator.frameShown);
    // Each widget shown is raised to the top; raiseOverlays then puts banners and flagged widgets
    // back above it.
    if (indicator.frameShown) p.frame->raise();
    if (p.label) {
        p.label->setGeometry(pixels(indicator.label));
        p.label->setText(QString::fromStdString(indicator.text));
        QPalette palette = p.label->palette();
        palette.setColor(QPalette::Window, winColor(indicator.labelBack));
        palette.setColor(QPalette::WindowText, winColor(indicator.labelText));
        p.label->setPalette(palette);
        p.label->setVisible(indicator.labelShown);
        if (indicator.labelShown) p.label->raise();
    }
    // A tile update re-raises the banners over the new widgets; a banner update leaves them as
    // raised and only lifts the flagged widgets.
    if (indicator.frameShown || indicator.labelShown) raiseOverlays(isBanner(kind));
}

bool AlertIndicatorsView::isBanner(AlertIndicatorKind kind)
{
    return kind == AlertIndicatorKind::ErrorBanner || kind == AlertIndicatorKind::PanicBanner
        || kind == AlertIndicatorKind::AlarmBanner;
}

void AlertIndicatorsView::raiseOverlays(bool bannerRaised)
{
    // In their present order, bottom to top: the banners over the tiles' indicators (whose labels
    // would cover the banner's text), then the open bar over both.
    std::vector<QWidget*> over;
    // children() lists widgets bottom to top, so raising the collected ones in that order keeps
    // their order relative to each other.
    for (QObject* child : window_->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isHidden()) continue;
        bool banner = false;
        for (const Widgets& b : banners_)
            banner = banner || w == b.frame || w == b.label;
        if ((banner && !bannerRaised) || w->property(kOverAlertsProperty).toBool()) over.push_back(w);
    }
    for (QWidget* w : over)
        w->raise();
}

void AlertIndicatorsView::restoreMainWindow()
{
    QWidget* top = window_->window();
    // Clears only the minimized bit and keeps a maximized or full-screen state.
    if (top->isMinimized()) top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
}

bool AlertIndicatorsView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease) return QObject::eventFilter(watched, event);
    auto* label = qobject_cast<QLabel*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A release outside the label, after dragging off it, is ignored and passes on.
    if (!label || !label->rect().contains(mouse->position().toPoint())) return false;
    for (int tile = 0; tile < 32; ++tile) {
        const auto i = static_cast<std::size_t>(tile);
        const bool input = input_[i].label == label;
        if (!input && signal_[i].label != label) continue;
        // Right button acknowledges as the tile would; left button calls the label's own handler
        // with 1; any other button is consumed with no action.
        if (mouse->button() == Qt::RightButton) {
            alerts_.acknowledgeFromTile(tile);
        } else if (mouse->button() == Qt::LeftButton) {
            if (input)
                alerts_.TxtInput_MouseUp(tile, 1);
            else
                alerts_.TxtSignal_MouseUp(tile, 1);
        }
        return true;
    }
    return false;
}

} // namespace qz::station
