// Fakes of what the server's command records and the mosaic reach: the transports' send side,
// the alert routines, local recording and the left tool bar; and a fixture that resets the
// station's remote and mosaic state for each test.
#pragma once

#include "shared/Cp1252.h"
#include "station/StationFakes.h"
#include "station/core/EventLog.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/commands/CommandRecordHandler.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/messages/CommandRecord.h"
#include "station/core/messages/SendCommand.h"
#include "station/core/snapshot/ServerTables.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {

struct SentMessage {
    StationLink link;
    LinkMessage message;
    int32_t socket;
};

// The transports' send side: which links are up, what was sent, and what each send answers.
class FakeLinks : public LinkSender {
public:
    bool modemLinkUp() const override { return modemUp; }
    bool networkLinkUp() const override { return networkUp; }
    int16_t send(StationLink link, const LinkMessage& message, int32_t socket) override
    {
        sent.push_back({ link, message, socket });
        return result;
    }

    // The command and slot of each message sent, as "4/5".
    std::vector<std::string> commands() const
    {
        std::vector<std::string> out;
        for (const SentMessage& m : sent)
            out.push_back(std::to_string(m.message.command) + "/" + std::to_string(m.message.slot));
        return out;
    }
    // The command records sent (kind 64).
    std::vector<CommandRecord> records() const
    {
        std::vector<CommandRecord> out;
        for (const SentMessage& m : sent)
            if (m.message.command == 64)
                if (auto r = CommandRecord::decode(m.message.data)) out.push_back(*r);
        return out;
    }

    bool modemUp = false;
    bool networkUp = false;
    int16_t result = 1;
    std::vector<SentMessage> sent;
};

// The alert routines' state, with every call written down as a line ("input 1 4 2 3").
class LoggingAlerts : public StateOnlyAlerts {
public:
    void qzAlertError(const std::string& text, int16_t stopRecording) override
    {
        add("error " + text + " " + std::to_string(stopRecording));
        StateOnlyAlerts::qzAlertError(text, stopRecording);
    }
    void qzAlertPanic(uint8_t mode, int16_t module, int16_t input) override
    {
        add("panic " + std::to_string(mode) + " " + std::to_string(module) + " " + std::to_string(input));
    }
    void qzAlertAlarm(uint8_t mode, int16_t module, int16_t input) override
    {
        add("alarm " + std::to_string(mode) + " " + std::to_string(module) + " " + std::to_string(input));
    }
    void qzAlertInput(uint8_t mode, int16_t tile, int16_t module, int16_t input) override
    {
        add("input " + std::to_string(mode) + " " + std::to_string(tile) + " " + std::to_string(module) + " "
            + std::to_string(input));
        StateOnlyAlerts::qzAlertInput(mode, tile, module, input);
    }
    void qzAlertVideoSignal(uint8_t mode, int16_t tile) override
    {
        add("signal " + std::to_string(mode) + " " + std::to_string(tile));
        StateOnlyAlerts::qzAlertVideoSignal(mode, tile);
    }
    void qzShowMoveDetect(uint8_t show, int16_t camera) override
    {
        add("move " + std::to_string(show) + " " + std::to_string(camera));
    }
    void startMoveDetectTimer() override { add("move timer"); }
    void qzShowRecFrame(uint8_t show, int16_t camera) override
    {
        add("rec " + std::to_string(show) + " " + std::to_string(camera));
        StateOnlyAlerts::qzShowRecFrame(show, camera);
    }
    bool errorBannerBlinking() const override { return errorBlinking; }
    void qzPlaySound(uint8_t mode, int16_t repeat, const std::string& path) override
    {
        add("sound " + std::to_string(mode) + " " + std::to_string(repeat) + " " + path);
    }
    void acknowledgeFromTile(int tile) override { add("ack " + std::to_string(tile)); }

    // The calls whose line starts with `prefix`.
    std::vector<std::string> calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : log)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    std::vector<std::string> log;
    bool errorBlinking = false;

private:
    void add(std::string line) { log.push_back(std::move(line)); }
};

// Local recording that keeps what it was given; `events`, when set, also receives a line per
// stored image, so a test sees it in order with other calls.
class FakeRecording : public LocalRecording {
public:
    uint8_t recordingFlag() const override { return flag; }
    void setRecordingFlag(uint8_t on) override { flag = on; }
    int16_t qzRecordImage(uint8_t camera, std::span<const uint8_t> jpeg) override
    {
        stored.push_back({ camera, std::vector<uint8_t>(jpeg.begin(), jpeg.end()) });
        if (events) events->push_back("record " + std::to_string(camera));
        if (!failing) return -1;
        qzStopRecording(); // as recording does when it cannot store the image
        return 0;
    }
    void qzStopRecording() override
    {
        ++stops;
        flag = 0;
    }

    uint8_t flag = 0;
    bool failing = false; // each image stops recording
    std::vector<std::pair<int, std::vector<uint8_t>>> stored;
    int stops = 0;
    std::vector<std::string>* events = nullptr;
};

class FakeLeftBar : public LeftBarPanels {
public:
    void setPanelVisible(const std::string& key, bool visible) override { panels[key] = visible; }
    void setButton(const std::string& key, bool enabled, bool pressed) override
    {
        buttons[key] = std::to_string(enabled) + std::to_string(pressed);
    }
    std::map<std::string, bool> panels;
    std::map<std::string, std::string> buttons; // "11": enabled, pressed
};

// The mosaic's tiles as calls written down ("enable 2", "disable 2", "clear 2").
class TileLog : public MosaicControl {
public:
    void setTileEnabled(int tile, bool enabled) override
    {
        calls.push_back((enabled ? "enable " : "disable ") + std::to_string(tile));
    }
    void clearTile(int tile) override { calls.push_back("clear " + std::to_string(tile)); }
    bool tileVisible(int) const override { return false; }
    void returnToDefaultStyle() override { }
    void qzShowCameraInputAlarm(int) override { }
    std::vector<std::string> calls;
};

// Fresh station, server and stream state, the fakes above installed, the event logs created,
// a network link to a server named "SRV" (socket 77) with user "ANA".
class RemoteTest : public StationTest {
public:
    RemoteTest()
    {
        qzAccessEventLog(EventLogCreate, "", "");
        resetServerTables();
        gLink.gCameraOnNet.fill(NetCameraState {});
        gLink.gCameraOnModem.fill(0);
        gRemote = RemoteState {};
        gMosaic = MosaicState {};
        gMosaic.gSignalAlertCleared.fill(-1);
        gMosaic.gCameraSignalOk.fill(-1);
        gMaster.gToolBarVerticalLoaded = 0;
        gLink.gLinkKind = 2;
        gLink.gModemConnected = 0;
        gLink.gNetConnection = 1;
        gLink.gNetLinkUp = 1;
        gLink.gConnectionSlots.fill(ConnectionSlot {});
        gLink.gConnectionSlots[1] = { -1, 77, 0, "SRV" };
        gLink.gNetStatusText.clear();
        gLink.gModemStatusText.clear();
        gLink.gLastNetEvent = 0;
        gLink.gLastModemEvent = 0;
        gLink.gModemDropShown = 0;
        gLink.gNextDrawTime = 0;
        links.networkUp = true;
        gServer.gServerConfig.comm.computerName = "SRV";
        gUserAccount = UserAccount::cleared();
        gUserAccount.name = "ANA";
        gUserAccount.cameras.fill(1);
        remotePorts() = RemotePorts {};
        remotePorts().alerts = &alerts;
        remotePorts().recording = &recording;
        setLinkSender(&links);
        gCommandRecord = CommandRecord {};
    }
    ~RemoteTest() override
    {
        remotePorts() = RemotePorts {};
        setLinkSender(nullptr);
        gUserAccount = UserAccount::cleared();
        gLink.gConnectionSlots.fill(ConnectionSlot {});
    }

    // The lines of today's event log, without their date and time, UTF-8.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(eventLogPath(gStationConfig.logIndex)));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto close = line.find("] ");
            if (close != std::string::npos) lines.push_back(cp1252ToUtf8(line.substr(close + 2)));
        }
        return lines;
    }

    // Applies a received record.
    void receive(int16_t kind, int16_t type, int16_t value1 = 0, int16_t value2 = 0, int16_t value3 = 0,
        std::string_view text = {})
    {
        CommandRecord r;
        r.kind = kind;
        r.type = type;
        r.value1 = value1;
        r.value2 = value2;
        r.value3 = value3;
        r.setText(text);
        gCommandRecord = r;
        qzHandleCommandRecord();
    }

    FakeLinks links;
    LoggingAlerts alerts;
    FakeRecording recording;
};

} // namespace qz::test
