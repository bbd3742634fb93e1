// Where the main window's life cycle calls into the parts of the station that come with the
// connection engine, the mosaic, recording and the address book. Each is empty until its part
// installs it; an empty hook does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qz::inline station {

struct StationHooks {
    // Form_Load: clears the connection table (qzAccessConnectionSlot 3), the logged-on user
    // (qzClearUser) and the server's computer name.
    std::function<void()> resetOnLoad;
    std::function<void()> clearMosaic; // qzClearMosaic
    std::function<void(uint8_t style, uint8_t camera)> layoutMosaic; // qzLayoutMosaic
    std::function<void(uint8_t mode)> startModem; // qzStartModem: 1 answer, 2 dial
    std::function<void()> hangupModem; // qzHangupModem
    std::function<void()> disconnectNetwork; // qzDisconnectNetwork
    std::function<void()> finishModem; // qzFinishModem
    std::function<void()> stopRecording; // qzStopRecording
    // gViewFileDue = -1: the recorder writes VIEW.SYS into the folder of its next image.
    std::function<void()> viewFileDue;
    // qzGetDiskUsagePercent of a drive and its reserve; nothing while recording is not built.
    std::function<std::optional<double>(const std::string& drive, uint8_t reservePercent)> diskUsagePercent;
    // FrmCatEnd in connect mode, modal; true when it closed with a connection attempt started.
    std::function<bool()> showAddressBook;
    std::function<void()> showConnectionMonitor; // FrmMonitorComm
    std::function<void()> linkTick; // FrmMaster.TmTimerComm_Timer, every second
    std::function<void()> recordingTick; // every second: recording measures the free space
    std::function<std::string()> userName; // the logged-on user's name (gUserAccount)
    // An event of a transport reaching qzTransportWndProc: link 1 modem or 2 network, the event
    // code (wParam) and its detail (lParam).
    std::function<void(uint8_t link, uint16_t code, intptr_t detail)> transportEvent;
};

extern StationHooks gStationHooks;

} // namespace qz::station
