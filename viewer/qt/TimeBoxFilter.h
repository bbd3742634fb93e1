// The viewer's "hh:mm:ss" time boxes on Qt: select-all on focus and the key filter that builds
// the time from digits, typed or pasted (message 500 for Enter on an invalid time comes from the
// handler).
#pragma once

#include "viewer/TimeBox.h"

#include <QObject>

#include <functional>

class QLineEdit;

namespace qz::viewer {

using TimeKeyHandler = std::function<TimeKeyResult(const TimeBoxEdit& box, int keyAscii)>;

// Installs the filter on the box; it is a child of the box.
void installTimeBoxFilter(QLineEdit* box, TimeKeyHandler handler);

} // namespace qz::viewer
