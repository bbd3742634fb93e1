// The station's link engine dialling the test recording server over the simulated modems: the
// call, the identification both ways, the logon and the cameras pulled chunk by chunk.
#include "peers/RecordingServer.h"
#include "peers/SimulatedModems.h"
#include "tests/station/core/link/LinkFixture.h"
#include "transport/modem/ModemKit.h"

#include "station/core/EventLog.h"
#include "station/core/StationText.h"
#include "station/core/link/Connecting.h"
#include "station/core/messages/StationMessages.h"
#include "station/windows/commsettings/FrmSetCommEstacao.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::test {
namespace {

using peers::Received;
using peers::RecordingServer;
using peers::ServerSetup;

constexpr const char* kPhone = "5551234";

// The modem transport's engine in place of the library, on the station's simulated modem.
class EngineModemPort : public ModemPort {
public:
    explicit EngineModemPort(ModemTransport::Options o)
        : transport(std::move(o))
    {
    }
    int16_t initiate(QZ_HWND window, int32_t device, int32_t rings, int32_t mode, int32_t notify) override
    {
        return transport.initiate(window, device, rings, mode, notify);
    }
    int16_t finish() override { return transport.finish(); }
    int16_t dialCall(int32_t device, char dialMode, const std::string& number) override
    {
        return transport.dialCall(device, dialMode, number.c_str());
    }
    int16_t hangupCall(int32_t device) override { return transport.hangupCall(device); }
    std::string message(int32_t code) override
    {
        char text[kEventTextCapacity] {};
        return copyEventText(kModemEventTexts, code, text) ? std::string(text) : std::string();
    }
    int16_t send(const LinkMessage& m) override { return transport.sendData(outgoingOf(m)); }
    int16_t getData(uint16_t command, uint16_t slot, std::span<uint8_t> buffer, uint32_t& length) override
    {
        length = static_cast<uint32_t>(buffer.size());
        return transport.getData(command, slot, buffer.data(), &length);
    }

    ModemTransport transport;
};

class StationOverModemTest : public LinkTest {
protected:
    StationOverModemTest()
    {
        sim.setNumber(1, kPhone);
        LineConfig line;
        line.name = "Modem da estacao";
        line.device = sim.device(0);
        lines.list.push_back(line);
        setModemPort(&station);
        gStationConfig.comm.modem = 1; // device 0
        gStationConfig.comm.rings = 2;
        gStationConfig.comm.dialMode = "T";
        gStationConfig.comm.dialAttempts = 3;
        gStationConfig.comm.redialWait = 5;
        gAddressBook.gCatEndEntry.name = "CENTRAL";
        gAddressBook.gCatEndEntry.dataPhone = kPhone;
        typeAtLogin("OPERADOR", "NORV2000");
        // A camera's stream on, as the mosaic's stream switch sends it on a modem link.
        gPostConnectHooks.startCameraStream = [](int camera) {
            if (transportLinks().send(StationLink::Modem, *imageRequestMessage(camera, 20), 0) == 1)
                gLink.gCameraOnModem[static_cast<std::size_t>(camera)] = -1;
        };
    }
    ~StationOverModemTest() override
    {
        station.transport.finish();
        pumpWaiting();
        setModemPort(modemPortHolder.get());
    }

    ModemTransport::Options stationOptions()
    {
        ModemTransport::Options o;
        o.devices = &sim.devices();
        o.lines = &lines;
        o.settingsFolder = settings.path();
        o.pump = [this] { loop.pumpOne(1); };
        o.turnMs = 5;
        o.lowPriority = false;
        return o;
    }
    peers::ServerOptions serverOptions()
    {
        peers::ServerOptions o;
        o.imageOnRequest = true;
        o.modemDevices = &sim.devices();
        o.modemDevice = sim.device(1);
        o.modemClock = &serverClock;
        return o;
    }
    static ServerSetup setupWithAccount()
    {
        ServerSetup setup = ServerSetup::withCameras(4);
        setup.computerName = "CENTRAL";
        setup.accounts.push_back(peers::fullAccount("OPERADOR", "NORV2000"));
        return setup;
    }
    bool serverArmed() const
    {
        for (const auto& c : sim.commands(1))
            if (c == "ATE0S0=1") return true;
        return false;
    }

    SimulatedModems sim;
    ManualClock serverClock;
    TempDir settings;
    FixedLines lines;
    EngineModemPort station { stationOptions() };
    RecordingServer server { setupWithAccount(), serverOptions() };

    bool told(int modem, const std::string& command) const
    {
        for (const auto& c : sim.commands(modem))
            if (c == command) return true;
        return false;
    }
    // The station dials the server, which answers; true once the station has logged on.
    bool dialAndLogOn()
    {
        if (!sim.ready() || !server.start()) return false;
        serverClock.advance(1000); // the server's modem is told to answer, a second after its port opened
        if (!eventually([&] { return serverArmed(); })) return false;
        gStationHooks.startModem(2);
        if (gAddressBookLinks.dialCall(0, 'T', gAddressBook.gCatEndEntry.dataPhone) != 1) return false;
        gLink.gLinkKind = 1;
        // The station's window handles the call's events while the server answers.
        std::optional<Received> ident;
        if (!pumpUntil([&] { return (ident = server.next(Received::Identification, 0)).has_value(); }, 20000))
            return false;
        EXPECT_TRUE(ident->ok);
        return pumpUntil([&] { return gLink.gModemConnected == -1 && gLink.gLinkPhase == 3; });
    }
    // The station waits for calls on its modem, number 5550000; true once the modem is told to.
    bool waitForCalls()
    {
        if (!sim.ready()) return false;
        sim.setNumber(0, "5550000");
        gStationHooks.startModem(1);
        return gLink.gModemState == 1 && pumpUntil([&] { return told(0, "ATE0S0=2"); }, 20000);
    }
    // A server calls the waiting station; true once the station has logged on.
    bool serverCallsAndLogsOn()
    {
        peers::ServerOptions o = serverOptions();
        o.modemDialNumber = "5550000";
        caller.emplace(setupWithAccount(), o);
        if (!caller->start()) return false;
        std::optional<Received> ident;
        if (!pumpUntil(
                [&] { return (ident = caller->next(Received::Identification, 0)).has_value(); }, 20000))
            return false;
        EXPECT_TRUE(ident->ok);
        return pumpUntil([] { return gLink.gModemConnected == -1 && gLink.gLinkPhase == 3; }, 20000);
    }
    std::optional<RecordingServer> caller;
};

TEST_F(StationOverModemTest, DialsLogsOnAndShowsTheCameras)
{
    ASSERT_TRUE(dialAndLogOn());

    // The cameras asked for after the logon come in, pulled chunk by chunk.
    std::optional<Received> request;
    ASSERT_TRUE(
        pumpUntil([&] { return (request = server.next(Received::ImageRequest, 0)).has_value(); }, 20000));
    EXPECT_EQ(request->value, 20);
    ASSERT_TRUE(
        pumpUntil([&] { return called("repaintTile " + std::to_string(request->camera - 1)); }, 20000));
    EXPECT_GT(gBuffers.gCameraFrameBuffers[request->camera].jpegSize, 0u);
    EXPECT_EQ(gServer.gServerState.cameraCount, 4);
    EXPECT_EQ(sim.dialled(0), std::vector<std::string> { kPhone });
}

// The line drops under the link: the station sees the carrier go, hangs up at once, logs how long
// the link was up and waits for calls again.
TEST_F(StationOverModemTest, CarrierLossHangsUpAndWaitsForCallsAgain)
{
    ASSERT_TRUE(dialAndLogOn());
    TmTimerComm_Timer(); // up for a second
    sim.dropLine();
    ASSERT_TRUE(pumpUntil([] { return gLink.gModemConnected == 0 && gLink.gModemState == 1; }, 20000));
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionFind, {}, kModemSocket), 0);
    const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
    EXPECT_NE(log.find("Desconectou do computador:\"CENTRAL\""), std::string::npos);
    // The station's modem is told to answer again, a second after its port opened anew.
    EXPECT_TRUE(pumpUntil([&] { return told(0, "ATE0S0=2"); }, 20000));
    EXPECT_EQ(gLink.gModemState, 1); // the call's own end, after the carrier's, changes nothing
}

// The same on a modem whose status lines cannot be read (a pseudo-terminal, some USB modems): the
// modem's NO CARRIER is what tells the station, which hangs up and shows the link gone.
TEST_F(StationOverModemTest, NoCarrierOnALineWithoutStatusLinesEndsTheLink)
{
    sim.setStatusReadable(0, false);
    ASSERT_TRUE(dialAndLogOn());
    TmTimerComm_Timer(); // up for a second
    sim.dropLine();
    ASSERT_TRUE(pumpUntil([] { return gLink.gModemConnected == 0; }, 20000));
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionFind, {}, kModemSocket), 0);
    const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
    EXPECT_NE(log.find("Desconectou do computador:\"CENTRAL\""), std::string::npos);
}

// The station waiting for calls takes a server's call: the server identifies itself first, the
// station answers with its own identification and the logon follows as on a call it made.
TEST_F(StationOverModemTest, AnswersAServersCallAndLogsOn)
{
    ASSERT_TRUE(waitForCalls());
    ASSERT_TRUE(serverCallsAndLogsOn());
    EXPECT_EQ(gLink.gPeerIdentText, peers::kServerIdentification);
    EXPECT_EQ(sim.dialled(1), std::vector<std::string> { "5550000" });
}

// The answering station's modem pulled out during a call: the link ends with one line, the
// station tries to wait for calls again every second without a line for each try, and once the
// modem is plugged back it waits for calls again by itself. The operator's disconnect meanwhile
// changes none of that.
TEST_F(StationOverModemTest, AnsweringStationWaitsForCallsAgainOnceItsModemIsBack)
{
    ASSERT_TRUE(waitForCalls());
    ASSERT_TRUE(serverCallsAndLogsOn());
    TmTimerComm_Timer(); // up for a second
    sim.unplug(0);
    ASSERT_TRUE(pumpUntil([] { return gLink.gModemConnected == 0; }, 20000));
    const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
    EXPECT_NE(log.find("Desconectou do computador:\"CENTRAL\""), std::string::npos);

    const auto linesNow = monitor.lines.size();
    for (int tick = 0; tick < 3; ++tick) {
        TmTimerComm_Timer();
        pumpWaiting();
    }
    EXPECT_EQ(monitor.lines.size(), linesNow);
    // The disconnect of the connection monitor, on a link that is down already.
    gLink.gModemConnected = -1;
    qzHangupModem();

    ASSERT_TRUE(sim.plugBack(0));
    const auto answerCommands = [&] {
        const auto c = sim.commands(0);
        return std::count(c.begin(), c.end(), "ATE0S0=2");
    };
    TmTimerComm_Timer();
    ASSERT_TRUE(pumpUntil([&] { return answerCommands() == 2; }, 20000));
    EXPECT_TRUE(modemTransportStarted());
    EXPECT_EQ(gLink.gModemState, 1);
    EXPECT_EQ(gLink.gModemConnected, 0);
    EXPECT_EQ(lastLine(), stationText(545));
    EXPECT_EQ(monitor.lines.size(), linesNow + 1);
    TmTimerComm_Timer(); // waiting already: not started again
    EXPECT_EQ(monitor.lines.size(), linesNow + 1);
}

// The modem put aside while it is away, by the station's end or by a call over the network (which
// finishes the modem): nothing starts it when it comes back.
class ModemPutAsideWhileAway : public StationOverModemTest, public ::testing::WithParamInterface<bool> { };

TEST_P(ModemPutAsideWhileAway, StaysFinishedWhenItComesBack)
{
    const bool stationEnds = GetParam();
    ASSERT_TRUE(waitForCalls());
    ASSERT_TRUE(serverCallsAndLogsOn());
    sim.unplug(0);
    ASSERT_TRUE(pumpUntil([] { return gLink.gModemConnected == 0; }, 20000));
    TmTimerComm_Timer();
    if (stationEnds) gLink.gLinksStopped = -1; // as the main window's end stops the links
    qzFinishModem();
    ASSERT_TRUE(sim.plugBack(0));
    for (int tick = 0; tick < 2; ++tick) {
        TmTimerComm_Timer();
        pumpWaiting();
    }
    EXPECT_FALSE(modemTransportStarted());
    EXPECT_FALSE(station.transport.workerRunning());
}

INSTANTIATE_TEST_SUITE_P(StationEndsOrCallsOverTheNetwork, ModemPutAsideWhileAway, ::testing::Bool());

// The settings window's view of the modem lines, on the same transport as the station's modem.
class EngineModemLines : public ModemLineList {
public:
    explicit EngineModemLines(ModemTransport& t)
        : transport(t)
    {
    }
    int16_t initiate(QZ_HWND window) override { return transport.initiate(window, 0, 0, 9, 0); }
    std::optional<std::string> deviceName(int32_t device) override
    {
        char name[128] {};
        if (transport.getNameDevice(device, name) != 1) return std::nullopt;
        return std::string(name);
    }
    int16_t configureDevice(QZ_HWND owner, int32_t device) override
    {
        return transport.configureDevice(owner, device);
    }
    int16_t configureDial(QZ_HWND owner, int32_t device, char& dialMode) override
    {
        return transport.configureDial(owner, device, "", &dialMode);
    }
    int16_t finish() override { return transport.finish(); }

    ModemTransport& transport;
};

class QuietCommView : public CommView {
public:
    QuietCommView()
        : window(qzCreateQueueWindow())
    {
    }
    ~QuietCommView() override { qzDestroyWindow(window); }
    QZ_HWND handle() override { return window; }
    void showPage(int) override { }
    void setComputerName(const std::string&) override { }
    void setModems(const std::vector<std::string>& names, int) override { modems = names; }
    void setModemFieldsEnabled(bool) override { }
    void setNumber(CommNumberBox, const std::string&) override { }
    void setOwnIp(const std::string&) override { }
    void setNetwork(bool) override { }
    void setOwnIpEnabled(bool) override { }
    void closeWindow() override { }

    QZ_HWND window;
    std::vector<std::string> modems;
};

// The communication settings opened and closed while the station waits for calls list the modem
// from the station's running transport and leave it waiting: a server's call that comes after
// them is answered, and no event of the modem reached the settings window.
TEST_F(StationOverModemTest, SettingsWindowLeavesAnswerModeAsItFoundIt)
{
    ASSERT_TRUE(waitForCalls());

    auto lines = stationModemLines(std::make_unique<EngineModemLines>(station.transport));
    QuietCommView view;
    {
        FrmSetCommEstacao settings(view, { .lines = lines.get(), .computerName = {}, .ownIp = {} });
        settings.Form_Load();
        settings.Form_Activate();
        ASSERT_TRUE(settings.loaded());
        settings.TabStrip_Click(PageModem);
        EXPECT_EQ(view.modems, (std::vector<std::string> { "Nenhum", "Modem da estacao" }));
        settings.CmdCancel_Click();
        settings.Form_Unload();
    }

    ASSERT_TRUE(serverCallsAndLogsOn());
    uint32_t msg = 0;
    uintptr_t wp = 0;
    intptr_t lp = 0;
    EXPECT_EQ(qzGetMessage(view.window, &msg, &wp, &lp, 0), 0);
}

} // namespace
} // namespace qz::test
