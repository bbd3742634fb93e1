/*
 * Keeps a bar's rectangle in screen twips and copies it onto the widget's geometry after every
 * change, moved into the main window's own coordinates and rounded to pixels. Each setter stores
 * its value and then calls apply. paintEvent adds a raised two-pixel frame over the default
 * painting.
 */
#include "station/windows/toolbars/SlideInBar.h"

#include "shared/Twips.h"
#include "shared/qt/WinColour.h"
#include "station/core/CommandLine.h"
#include "station/core/MasterState.h"
#include "station/windows/OverMosaic.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace qz::inline station {

namespace {

// The main window's left edge in screen twips.
int mainWindowLeft()
{
    // On the second monitor the main window starts one screen width to the right, so that width is
    // subtracted from screen positions; any other monitor number counts from 0.
    return gCommandLine.gMonitorNumber == 2 ? gMaster.gScreenWidth : 0;
}

} // namespace

SlideInBar::SlideInBar(QWidget* mainWindow, int widthTwips, int heightTwips)
    : QWidget(mainWindow)
    , width_(widthTwips)
    , height_(heightTwips)
{
    setAttribute(Qt::WA_NoMousePropagation);
    setProperty(kOverAlertsProperty, true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, winColor(kButtonFaceColour));
    // The window colour is the button face colour, while the text colour comes from a default
    // palette rather than the parent's.
    p.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
    setPalette(p);
    // Places the widget at once, at left and top 0 until setLeft, setTop or place move it.
    apply();
}

void SlideInBar::setLeft(int twips)
{
    left_ = twips;
    apply();
}

void SlideInBar::setTop(int twips)
{
    top_ = twips;
    apply();
}

void SlideInBar::repaint()
{
    QWidget::repaint();
}

void SlideInBar::place(int leftTwips, int topTwips, int widthTwips, int heightTwips)
{
    left_ = leftTwips;
    top_ = topTwips;
    width_ = widthTwips;
    height_ = heightTwips;
    apply();
}

void SlideInBar::apply()
{
    // Example: on the second monitor with gScreenWidth 15360, a bar at left 15360 lands at pixel x
    // 0 of the main window.
    setGeometry(twipsToPixelsRounded(left_ - mainWindowLeft()), twipsToPixelsRounded(top_),
        twipsToPixelsRounded(width_), twipsToPixelsRounded(height_));
}

void SlideInBar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The fixed single border of the form.
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = 2;
    frame.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
}

} // namespace qz::station
