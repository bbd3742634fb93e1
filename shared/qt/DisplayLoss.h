// The end of the X display under a running program: the server went away (the desktop session
// that ended its display, a crash of the server). Qt's X plug-in reports it as the warning "The
// X11 connection broke ..." and then ends the process at once with status 1, from inside the
// event loop. Nothing can be shown any more, but what the program keeps on disk can still be put
// in order: the program's own end runs where the warning is reported, and the process then ends
// with status 0.
#pragma once

#include <functional>

class QString;

namespace qz {

// Whether a message of Qt's is its X plug-in's report of a lost display.
bool isDisplayLossMessage(const QString& message);

// From now on, a lost display runs `end` on the UI thread, once, and then ends the process with
// status 0 without unwinding (the window system is gone under the objects that would be
// destroyed). `end` must not run an event loop: a nested loop meets the broken connection again
// and Qt ends the process there. Messages still reach the handler installed before.
void endInOrderOnDisplayLoss(std::function<void()> end);

} // namespace qz
