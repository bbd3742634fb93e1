// FrmMonitorComm: the connection monitor's logic. It shows the connected computer's name, the
// link type and the connected time, holds the status list that qzLogComm writes while it is
// loaded, and disconnects on request. MonitorView is the window; MonitorLinks the two ways of
// ending a link.
#pragma once

#include "station/core/StationServices.h"
#include "station/core/Timer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz::inline station {

constexpr uint32_t kMonitorClockMs = 1000;

// The window: its status list (MonitorList) and its value labels. Texts are UTF-8.
class MonitorView : public MonitorList {
public:
    virtual void setComputerName(const std::string& name) = 0;
    virtual void setLinkType(const std::string& text) = 0;
    virtual void setConnectedTime(const std::string& text) = 0;
    virtual void focusClose() = 0;
    virtual void closeWindow() = 0;
};

class MonitorLinks {
public:
    virtual ~MonitorLinks() = default;
    virtual void hangupModem() = 0; // qzHangupModem
    virtual void disconnectNetwork() = 0; // qzDisconnectNetwork
};

class FrmMonitorComm {
public:
    FrmMonitorComm(MonitorView& view, MonitorLinks& links);
    ~FrmMonitorComm();
    FrmMonitorComm(const FrmMonitorComm&) = delete;
    FrmMonitorComm& operator=(const FrmMonitorComm&) = delete;

    void Form_Load();
    void TmClock_Timer();
    void CmdDisconnect_Click();
    void CmdClose_Click();
    // By any way of closing; once.
    void Form_Unload();

    Timer& TmClock() { return *timer_; }

private:
    MonitorView& view_;
    MonitorLinks& links_;
    std::unique_ptr<Timer> timer_;
    bool loaded_ = false;
};

// Seconds as "hh:mm:ss", each part with at least two digits; hours are not wrapped.
std::string connectedTimeText(int64_t seconds);

} // namespace qz::station
