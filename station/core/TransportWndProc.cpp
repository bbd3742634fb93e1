#include "station/core/TransportWndProc.h"

#include "station/core/MasterState.h"

namespace qz {

intptr_t qzTransportWndProc(QZ_HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // The transports' events (gNetMessage, gModemMessage) are handled by the connection engine;
    // until it is in place they pass on like every other message.
    return gOldWndProc ? gOldWndProc(hwnd, msg, wParam, lParam) : 0;
}

} // namespace qz
