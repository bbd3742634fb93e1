/*
 * Holds at most one slide-in bar at a time. load unloads whatever is loaded before building the
 * requested bar as a child of the main window, then shows and raises it. unload ignores which bar
 * it is asked for and closes the loaded one. The bar is tracked through a QPointer, so a widget
 * deleted elsewhere reads as null.
 */
#include "station/windows/toolbars/SlideBars.h"

#include "station/windows/toolbars/FrmToolBarHorizontalWindow.h"
#include "station/windows/toolbars/FrmToolBarVerticalRWindow.h"
#include "station/windows/toolbars/FrmToolBarVerticalWindow.h"

#include <QApplication>

namespace qz::inline station {

SlideBars::SlideBars(QWidget& mainWindow, SlideBarLinks links)
    : QObject(&mainWindow)
    , main_(mainWindow)
    , links_(std::move(links))
{
}

SlideBars::~SlideBars()
{
    // loaded_ may be null, and deleting null does nothing; a bar already handed to deleteLater has
    // been cleared from loaded_ by unload.
    delete loaded_.data();
}

bool SlideBars::mainWindowActive() const
{
    // Another window in front (the PTZ window, a dialog, another program) keeps the bars shut.
    return main_.isVisible() && main_.isActiveWindow() && !QApplication::activeModalWidget()
        && !QApplication::activePopupWidget();
}

SlidingWindow* SlideBars::load(ToolBar bar)
{
    unload(bar);
    SlideInBar* window = nullptr;
    switch (bar) {
    case ToolBar::Left:
        window = new FrmToolBarVerticalWindow(links_.left, &main_);
        break;
    case ToolBar::Right:
        window = new FrmToolBarVerticalRWindow(&main_);
        break;
    case ToolBar::Top:
        window = new FrmToolBarHorizontalWindow(links_.top, &main_);
        break;
    // Any other ToolBar value returns null with nothing loaded, the previous bar having already
    // been unloaded above.
    default:
        return nullptr;
    }
    loaded_ = window;
    window->show();
    window->raise();
    return window;
}

void SlideBars::unload(ToolBar)
{
    if (!loaded_) return;
    // A bar closes itself from its own click handlers: its window goes once they have returned.
    SlideInBar* window = loaded_;
    // Cleared first, so loaded() reports no bar while this one is closing.
    loaded_ = nullptr;
    window->Form_Unload();
    window->hide();
    window->deleteLater();
}

void SlideBars::stopRightBarUpdates()
{
    // qobject_cast yields null when nothing is loaded or the loaded bar is another one, so only
    // the right bar's timer is stopped.
    if (auto* right = qobject_cast<FrmToolBarVerticalRWindow*>(loaded_.data()))
        right->controller().TmUpdate().stop();
}

void SlideBars::repaintMain()
{
    main_.repaint();
}

} // namespace qz::station
