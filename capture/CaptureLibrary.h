// The process's one capture driver behind the library's capture exports.
#pragma once

#include "capture/CaptureDriver.h"

namespace qz {

// Built from the system's environment at first use.
CaptureDriver& captureDriver();

// Replaces the process's driver with one on the given environment (tests and tools); the old
// one ends with its devices.
void setCaptureEnvironment(CaptureEnvironment env);

} // namespace qz
