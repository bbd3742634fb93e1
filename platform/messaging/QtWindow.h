// Binding of a Qt widget to a QZ_HWND: a post from any thread becomes an event on the UI thread,
// seen first by the window's procedure chain.
#pragma once

#include "platform/messaging/MessageLoop.h"

class QWidget;

namespace qz {

// Gives the widget a window handle (the same handle on every call); the handle is destroyed
// with the widget. Call it on the widget's thread. Messages posted to the handle reach its
// procedure chain on that thread, from the Qt event loop; messages the chain leaves alone are
// dropped.
QZ_HWND bindWidget(QWidget* widget);
QZ_HWND widgetHandle(const QWidget* widget);  // 0 when not bound

// What a library export that waits on the UI thread runs meanwhile, so that its caller's windows
// stay alive: the thread's events, for at most maxMs. Nothing on another thread.
void pumpCallerEvents(int maxMs);
// From now on (the program's end has begun) pumpCallerEvents delivers posted messages only: the
// display may be gone, and reading its events would end the process there.
void deliverOnlyPostedEvents();

}  // namespace qz
