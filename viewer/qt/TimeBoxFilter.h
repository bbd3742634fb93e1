// The viewer's "hh:mm:ss" time boxes on Qt: select-all on focus and the key filter that builds
// the time from digits (message 500 for Enter on an invalid time comes from the handler).
#pragma once

#include "viewer/TimeBox.h"

#include <QObject>

#include <functional>
#include <string>

class QLineEdit;

namespace qz::viewer {

using TimeKeyHandler = std::function<TimeKeyResult(const std::string& boxText, int keyAscii)>;

// Installs the filter on the box; it is a child of the box.
void installTimeBoxFilter(QLineEdit* box, TimeKeyHandler handler);

} // namespace qz::viewer
