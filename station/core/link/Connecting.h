// Starting and ending the two links: the network transport as a client of one server, the modem
// transport dialling out or waiting for servers that call; the hang-up with its redial, the 1 s
// link tick and the 900 ms redial count-down.
#pragma once

#include "station/core/Timer.h"
#include "station/core/link/TransportPorts.h"
#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qz::inline station {

// Starts the network transport as a client of the trimmed host at the port; -1 started, 0 not
// (text 542 in the status panel). A transport started before is finished first.
int16_t qzStartNetwork(std::string_view host, int32_t port);
// Ends the network link and cleans up after it; the kept logon goes with it.
void qzDisconnectNetwork();

// (Re)starts the modem transport: mode 1 answer, 2 dial. gModemState becomes the mode.
void qzStartModem(uint8_t mode);
// The modem transport was started and has not been finished since.
bool modemTransportStarted();
// The modem lines as the communication settings list them. While the station runs the modem
// transport they use it as it runs: starting it again with the dialog's window would take the
// call events from the station's window, and finishing it would end answer mode.
std::unique_ptr<ModemLineList> stationModemLines(std::unique_ptr<ModemLineList> library);
// Clears the mosaic and finishes the modem transport, asking again a few times while it refuses.
// A finish refused under a modem routine that is still running (its waits dispatch the window's
// messages) is done once that routine has returned.
void qzFinishModem();
// Takes a modem link down, or counts a failed dial and schedules the redial, or re-arms answer
// mode; what it does depends on gModemState, gModemConnected and gRedialPending.
void qzHangupModem();

// FrmMaster.TmTimerComm_Timer, every second.
void TmTimerComm_Timer();
// FrmMaster.TmRedial_Timer, every 900 ms while the redial waits.
void TmRedial_Timer();
// The redial timer; it exists while the link engine is installed.
Timer& TmRedial();

// A link that cannot be used after its identification: on the network the line (if any) is
// logged and the link ended; on the modem the line is logged and the link left for the link
// tick to hang up (gModemConnected -1, gModemState 9).
void qzFailLink(StationLink link, const std::string& lineUtf8 = {});

// The network link ends as qzDisconnectNetwork does, keeping the operator's logon for the
// reconnection that follows a lost keep-alive.
void disconnectNetworkKeepingLogin();

// The mosaic is cleared (qzClearMosaic) together with the modem link state it resets.
void clearMosaicAndModemState();

} // namespace qz::station
