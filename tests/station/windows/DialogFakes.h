// Stand-ins for what the settings dialogs, the chat and the connection monitor reach beyond the
// station's state: one modem line, a quiet desktop shell, a link that keeps what it was sent and
// links that count the monitor's requests.
#pragma once

#include "station/core/link/TransportPorts.h"
#include "station/windows/chat/FrmChatWindow.h"
#include "station/windows/commsettings/FrmSetCommEstacaoWindow.h"
#include "station/windows/monitor/FrmMonitorCommWindow.h"
#include "station/windows/system/FrmSystemWindow.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::test {

// One telephony device, named as given.
class OneModemLine : public ModemLineList {
public:
    explicit OneModemLine(std::string name)
        : name_(std::move(name))
    {
    }
    int16_t initiate(QZ_HWND) override { return 1; }
    std::optional<std::string> deviceName(int32_t d) override
    {
        return d == 0 ? std::optional<std::string>(name_) : std::nullopt;
    }
    int16_t configureDevice(QZ_HWND, int32_t) override { return 1; }
    int16_t configureDial(QZ_HWND, int32_t, char&) override { return 1; }
    int16_t finish() override { return 1; }

private:
    std::string name_;
};

// The usual desktop shell with a sound card; changes go nowhere.
class QuietShell : public SystemShell {
public:
    std::string appWin() override { return "Explorer.exe"; }
    void putAppWin(const std::string&) override { }
    void ctrlAltDel(int32_t) override { }
    void keys(int32_t) override { }
    int16_t isSoundCard() override { return 1; }
    void exitWindows(int32_t) override { }
};

// A network link that is up and keeps the payloads sent.
class NetworkSink : public LinkSender {
public:
    bool modemLinkUp() const override { return false; }
    bool networkLinkUp() const override { return true; }
    int16_t send(StationLink, const LinkMessage& m, int32_t) override
    {
        sent.emplace_back(m.data.begin(), m.data.end());
        return 1;
    }
    std::vector<std::string> sent;
};

class CountingMonitorLinks : public MonitorLinks {
public:
    void hangupModem() override { ++hangups; }
    void disconnectNetwork() override { ++disconnects; }
    int hangups = 0, disconnects = 0;
};

} // namespace qz::test
