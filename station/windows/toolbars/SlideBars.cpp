#include "station/windows/toolbars/SlideBars.h"

#include "station/windows/toolbars/FrmToolBarVerticalWindow.h"

#include <QApplication>

namespace qz {

SlideBars::SlideBars(QWidget& mainWindow, VerticalBarLinks left)
    : QObject(&mainWindow)
    , main_(mainWindow)
    , left_(std::move(left))
{
}

SlideBars::~SlideBars()
{
    delete loaded_.data();
}

bool SlideBars::mainWindowActive() const
{
    // A modal window over the station keeps the bars shut.
    return main_.isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

SlidingWindow* SlideBars::load(ToolBar bar)
{
    unload(bar);
    SlideInBar* window = nullptr;
    switch (bar) {
    case ToolBar::Left:
        window = new FrmToolBarVerticalWindow(left_, &main_);
        break;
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
    loaded_ = nullptr;
    window->Form_Unload();
    window->hide();
    window->deleteLater();
}

void SlideBars::stopRightBarUpdates() { }

void SlideBars::repaintMain()
{
    main_.repaint();
}

} // namespace qz
