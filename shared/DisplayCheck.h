// Both programs are desktop windows: without a display they say so in one line instead of
// letting the window system abort them.
#pragma once

#include "platform/paths/Paths.h"

namespace qz {

// True when a window can be opened: an X or Wayland display, or a window-system plug-in named
// explicitly (QT_QPA_PLATFORM, as tests use "offscreen").
bool displayAvailable(const EnvLookup& env);

// Prints the one line to standard error and returns the program's exit code.
int reportNoDisplay(const char* program);

} // namespace qz
