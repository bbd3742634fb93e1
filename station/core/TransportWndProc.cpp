#include "station/core/TransportWndProc.h"

#include "station/core/MasterState.h"

namespace qz {

intptr_t qzTransportWndProc(QZ_HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // The transports' events: wParam the event code, lParam its detail. The connection engine
    // handles them here; they never reach the window's own procedure.
    if (msg != 0 && msg == gNetMessage) return 0;
    if (msg != 0 && msg == gModemMessage) return 0;
    return gOldWndProc ? gOldWndProc(hwnd, msg, wParam, lParam) : 0;
}

} // namespace qz
