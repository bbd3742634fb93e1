// The local socket that a running viewer owns, the channel between the station and the viewer:
// the station connects to bring the running viewer to the front.
//
// Protocol: a client connects; the line "raise\n" asks the viewer to come to the front; a client
// that sends nothing only learns that the viewer runs.
#pragma once

#include "platform/paths/Paths.h"

#include <QString>

#include <string>

namespace qz {

// One name per user and program folder, so viewers of different installations do not meet: a
// path in a folder of the user's alone (its runtime folder, else the program folder), where no
// other user can put a socket or the viewer's lock beside it.
std::string viewerSocketName(const Paths& paths);

inline constexpr const char* kViewerRaiseRequest = "raise\n";

// The environment variable by which the station tells the viewer it starts the name of its screen,
// where the viewer then opens.
inline constexpr const char* kViewerScreenVariable = "NORV_VIEWER_SCREEN";

// Asks the running viewer to come to the front; false when none answers.
bool requestViewerRaise(const QString& name);

} // namespace qz
