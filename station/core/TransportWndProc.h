// The station's window procedure on the main window: the transports' events arrive here as
// gNetMessage and gModemMessage; every other message goes on to gOldWndProc.
#pragma once

#include "platform/messaging/qzmsg.h"

#include <cstdint>

namespace qz::inline station {

intptr_t qzTransportWndProc(QZ_HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

} // namespace qz::station
