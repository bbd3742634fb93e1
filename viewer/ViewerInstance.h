// The local socket that a running viewer owns: a second viewer connects to it to learn that one
// is running, and the station connects to bring the running viewer to the front.
//
// Protocol: a client connects; the line "raise\n" asks the viewer to come to the front; a client
// that sends nothing only learns that the viewer runs.
#pragma once

#include "platform/paths/Paths.h"

#include <string>

namespace qz::viewer {

// One name per user and program folder, so viewers of different installations do not meet.
std::string viewerSocketName(const Paths& paths);

constexpr const char* kViewerRaiseRequest = "raise\n";

} // namespace qz::viewer
