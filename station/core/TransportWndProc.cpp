#include "station/core/TransportWndProc.h"

#include "station/core/MasterState.h"
#include "station/core/StationHooks.h"

namespace qz::inline station {

intptr_t qzTransportWndProc(QZ_HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // The transports' events: wParam the event code, lParam its detail. The connection engine
    // handles them here; they never reach the window's own procedure.
    const bool net = msg != 0 && msg == gMaster.gNetMessage;
    const bool modem = msg != 0 && msg == gMaster.gModemMessage;
    if (net || modem) {
        if (gStationHooks.transportEvent)
            gStationHooks.transportEvent(net ? 2 : 1, static_cast<uint16_t>(wParam), lParam);
        return 0;
    }
    return gMaster.gOldWndProc ? gMaster.gOldWndProc(hwnd, msg, wParam, lParam) : 0;
}

} // namespace qz::station
