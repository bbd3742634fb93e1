// The modem link against a fake modem library bound by name: dialling with its redial table,
// hang-ups the library refuses, the identification in both directions and modem images.
#include "tests/station/core/link/LinkFixture.h"

#include "station/core/EventLog.h"
#include "station/core/FrmMaster.h"
#include "station/core/link/TransportEvents.h"
#include "station/core/messages/StationMessages.h"
#include "transport/FrameKit.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

class ModemLinkTest : public LinkTest {
protected:
    ModemLinkTest()
    {
        gStationConfig.comm.modem = 3; // device 2
        gStationConfig.comm.rings = 4;
        gStationConfig.comm.dialMode = "T";
        gStationConfig.comm.dialAttempts = 3;
        gStationConfig.comm.redialWait = 5;
        gAddressBook.gCatEndEntry.dataPhone = "555 1234";
    }

    // Dialling as the address book does it: the modem restarted for dialling, then the dial.
    int16_t dial()
    {
        gStationHooks.startModem(2);
        return gAddressBookLinks.dialCall(2, 'T', gAddressBook.gCatEndEntry.dataPhone);
    }

    std::vector<std::string> countdowns() const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind("countdown ", 0) == 0) out.push_back(c);
        return out;
    }

    // A server reached by the modem, up and identified (what the post-connect sequence leaves).
    void upAndIdentified(int32_t seconds)
    {
        gLink.gModemState = 2;
        gLink.gLinkKind = 1;
        gLink.gModemConnected = -1;
        const int entry = qzAccessConnectionSlot(ConnectionTake, "SERVIDOR", kModemSocket);
        gLink.gConnectionSlots[static_cast<std::size_t>(entry)].seconds = seconds;
        gUserAccount.name = "ANA";
        qzKeepLogin("ANA", "SENHA");
        qzLogonGranted(takeLinkTicket(1));
    }

    FakeTimer& redialTimer() { return dynamic_cast<FakeTimer&>(TmRedial()); }
};

// Three dial attempts and a 5 s wait: a busy number is dialled three times, each wait counted
// down once per 900 ms from 5, then text 213 shows and the next tick re-arms answer mode.
TEST_F(ModemLinkTest, BusyNumberIsRedialledUpToTheAttempts)
{
    ASSERT_EQ(dial(), 1);
    EXPECT_EQ(
        fakeModem().calls, (std::vector<std::string> { "finish", "initiate 2 4 2 0", "dial 2 T 555 1234" }));
    EXPECT_EQ(gLink.gModemState, 2);

    // The redial dials the phone as stored, 30 characters.
    const std::string storedPhone = "dial 2 T 555 1234" + std::string(22, ' ');
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        calls.clear();
        modemEvent(7021, 0);
        EXPECT_EQ(gLink.gModemStatusText, "Desconectado (ocupado).");
        EXPECT_EQ(gLink.gModemState, 9);
        TmTimerComm_Timer();
        EXPECT_TRUE(called("redialFrame shown"));
        EXPECT_TRUE(called("attempts Tentativas de discagem: " + std::to_string(attempt)));
        ASSERT_TRUE(redialTimer().active());
        EXPECT_EQ(redialTimer().interval(), 900u);
        TmTimerComm_Timer(); // nothing more to do while the redial waits
        EXPECT_EQ(fakeModem().count("dial"), attempt);

        int fired = 0;
        while (redialTimer().active() && fired < 20) {
            ticks.advance(900);
            redialTimer().fire();
            ++fired;
        }
        EXPECT_EQ(fired, 7); // 5 s + 1 s
        const auto shown = countdowns();
        ASSERT_GE(shown.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(shown[static_cast<std::size_t>(i)],
                "countdown Iniciar rediscagem em  " + std::to_string(5 - i) + "  segundos.");
        EXPECT_EQ(calls.back(), "countdown hidden");
        EXPECT_EQ(fakeModem().calls.back(), storedPhone);
        EXPECT_EQ(gLink.gModemState, 2);
    }
    const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
    EXPECT_NE(log.find("Rediscou para computador:\"SERVIDOR\" tel.:(555 1234)"), std::string::npos);

    calls.clear();
    modemEvent(7021, 0);
    TmTimerComm_Timer();
    EXPECT_TRUE(called("attempts Tentativas de discagem: 3"));
    EXPECT_TRUE(called("givenUp Não foi possível estabelecer conexão."));
    EXPECT_FALSE(redialTimer().active());
    EXPECT_EQ(gLink.gModemState, 0);
    EXPECT_EQ(fakeModem().count("dial"), 3);

    TmTimerComm_Timer();
    EXPECT_EQ(gLink.gModemState, 1);
    EXPECT_EQ(fakeModem().calls.back(), "initiate 2 4 1 0");
    EXPECT_EQ(gLink.gModemStatusText, "Aguardando conexão...");
}

// The busy call state leads to the same redial as a disconnection for a busy line.
TEST_F(ModemLinkTest, BusyCallStateIsRedialledAsABusyDisconnection)
{
    for (uint16_t code : { 7017, 7021 }) {
        SCOPED_TRACE(code);
        gLink.gRedialAttempts = 0;
        ASSERT_EQ(dial(), 1);
        calls.clear();
        modemEvent(code, 0);
        EXPECT_EQ(gLink.gModemState, 9);
        TmTimerComm_Timer();
        EXPECT_TRUE(called("attempts Tentativas de discagem: 1"));
        EXPECT_TRUE(redialTimer().active());
        redialTimer().stop();
    }
}

// A dropped line is hung up by the link tick; a hang-up the library refuses changes nothing and is
// tried again every second; the hang-up logs the duration and re-arms answer mode.
TEST_F(ModemLinkTest, DroppedLineIsHungUpUntilTheLibraryAgrees)
{
    upAndIdentified(3909);
    fakeModem().results["hangup"] = { 0, 0, 1 };
    gMosaic.gCameraSignalOk[7] = 0; // the server reported a video loss
    modemEvent(7019, 0);
    EXPECT_EQ(gLink.gModemStatusText, "Desconectado (normal). (Comp: SERVIDOR)");
    EXPECT_EQ(gLink.gModemState, 9);
    modemEvent(7018, 0); // a second drop shows nothing more
    EXPECT_EQ(gLink.gModemStatusText, "Desconectado (normal). (Comp: SERVIDOR)");

    for (int refused = 1; refused <= 2; ++refused) {
        TmTimerComm_Timer();
        EXPECT_EQ(fakeModem().count("hangup"), refused);
        EXPECT_EQ(gLink.gModemConnected, -1);
        EXPECT_EQ(gLink.gModemState, 9);
        EXPECT_EQ(qzAccessConnectionSlot(ConnectionFind, {}, kModemSocket), 1);
        EXPECT_FALSE(called("closeServerWindows"));
    }
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stopRecording"), 2);

    TmTimerComm_Timer();
    EXPECT_EQ(fakeModem().calls.at(fakeModem().calls.size() - 3), "hangup 2");
    EXPECT_EQ(fakeModem().calls.back(), "initiate 2 4 1 0");
    EXPECT_EQ(gLink.gModemConnected, 0);
    EXPECT_EQ(gLink.gModemState, 1);
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionFind, {}, kModemSocket), 0);
    EXPECT_TRUE(called("closeServerWindows"));
    EXPECT_TRUE(called("closeMonitor"));
    EXPECT_TRUE(called("sound NORV_SD4.SYS"));
    EXPECT_EQ(gMosaic.gCameraSignalOk[7], -1); // drawn and recorded again on the next link
    const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
    // Up 3909 s when it dropped; the two refused ticks counted on.
    EXPECT_NE(
        log.find("'ANA' Desconectou do computador:\"SERVIDOR\" dura\xe7\xe3o(01:05:11)"), std::string::npos);
    EXPECT_EQ(gUserAccount.name, "");
    EXPECT_FALSE(hasKeptLogin());
    TmTimerComm_Timer(); // answer mode: nothing to do
    EXPECT_EQ(fakeModem().count("hangup"), 3);
}

// The data-traffic lines on the modem: the same forms as on the network, in the modem's texts,
// save 7077, which the modem does not log.
TEST_F(ModemLinkTest, DataEventLines)
{
    struct Case {
        const char* name;
        bool debug;
        uint16_t code;
        intptr_t detail;
        const char* line; // nullptr: no line
    };
    const Case cases[] = {
        { "transmit, plain", false, 7066, 40, "Evento 7098." },
        { "transmit, debug", true, 7066, 40, "Evento 7066. (40)" },
        { "receiving", false, 7099, 300, "Evento 7099." },
        { "receiving, debug", true, 7099, 300, "Evento 7099. (300)" },
        { "size form", true, 7075, 18, "Evento 7075. (Tam: 18)" },
        { "size form off debug", false, 7060, 18, nullptr },
        { "configuration form", true, 7074, 512, "Evento 7074. (CFG: 512)" },
        { "configuration form off debug", false, 7074, 512, nullptr },
        { "not a modem event", true, 7077, 18, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCommandLine.gDebugComm = c.debug ? -1 : 0;
        gLink.gModemStatusText = "before";
        gLink.gLastModemEvent = 0;
        modemEvent(c.code, c.detail);
        // Debug mode adds the time of day after the text.
        const std::string expected = c.line ? c.line : "before";
        EXPECT_EQ(gLink.gModemStatusText.substr(0, expected.size()), expected);
        EXPECT_EQ(gLink.gLastModemEvent, c.code);
    }
    gCommandLine.gDebugComm = 0;
    monitor.lines.clear();
    monitor.replaced = 0;
    modemEvent(7098, 1);
    modemEvent(7098, 2);
    modemEvent(7099, 3);
    EXPECT_EQ(monitor.lines, (std::vector<std::string> { "Evento 7098.", "Evento 7099." }));
    EXPECT_EQ(monitor.replaced, 1);
}

// A failed identification on the modem leaves the line for the link tick to hang up, in every
// direction: the station dialled (7026), or the server called (7061).
TEST_F(ModemLinkTest, FailedIdentificationIsHungUpByTheLinkTick)
{
    struct Case {
        const char* name;
        uint16_t event;
        bool identReceived;
        int16_t sendResult;
        const char* line;
    };
    const Case cases[] = {
        { "dialled, identification not sent", 7026, false, 0, "Communication: fail #0020." },
        { "called, no identification to fetch", 7061, false, 1, "Communication: fail #7061." },
        { "called, identification not sent", 7061, true, 0, "Communication: fail #0020." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetFakeModem();
        gLink.gModemState = c.event == 7026 ? 2 : 1;
        gLink.gModemConnected = 0;
        if (c.identReceived) fakeModem().received[{ 32, 33 }] = bytesOf("<Servidor 7.40>");
        fakeModem().results["send"] = { c.sendResult };
        modemEvent(c.event, 0);
        EXPECT_EQ(gLink.gModemStatusText, c.line);
        EXPECT_EQ(gLink.gModemConnected, -1);
        EXPECT_EQ(gLink.gModemState, 9);
        TmTimerComm_Timer();
        EXPECT_EQ(fakeModem().count("hangup"), 1);
        EXPECT_EQ(gLink.gModemState, 1);
        EXPECT_EQ(gLink.gModemConnected, 0);
    }
}

TEST_F(ModemLinkTest, IdentificationInBothDirections)
{
    // The station dialled: on 7026 the mosaic is cleared, the redial stopped and the station
    // identifies itself with the 18 bytes.
    ASSERT_EQ(dial(), 1);
    redialTimer().start(900);
    modemEvent(7026, 0);
    EXPECT_TRUE(called("clearMosaic"));
    EXPECT_TRUE(called("redialFrame hidden"));
    EXPECT_FALSE(redialTimer().active());
    EXPECT_EQ(gLink.gLinkPhase, 3);
    ASSERT_EQ(fakeModem().sent.size(), 1u);
    EXPECT_EQ(fakeModem().sent[0], (FakeModemSend { 32, 0, bytesOf("<Vespra 7.40.0110>"), 18, 0 }));

    // The server called: its identification is fetched and answered.
    resetFakeModem();
    gLink.gLinkPhase = 0;
    gLink.gModemState = 1;
    modemEvent(7026, 0);
    EXPECT_TRUE(fakeModem().sent.empty()); // in answer mode the server speaks first
    fakeModem().received[{ 32, 33 }] = bytesOf("<Servidor 7.40>");
    modemEvent(7061, 0);
    EXPECT_EQ(gLink.gPeerIdentText, "<Servidor 7.40>");
    EXPECT_EQ(gLink.gLinkPhase, 3);
    ASSERT_EQ(fakeModem().sent.size(), 1u);
    EXPECT_EQ(fakeModem().sent[0].data, bytesOf("<Vespra 7.40.0110>"));
    EXPECT_EQ(gLink.gModemState, 1);

    // An identification over its buffer is refused.
    fakeModem().received[{ 32, 33 }] = Bytes(kPeerIdentCapacity + 1, 'x');
    modemEvent(7061, 0);
    EXPECT_EQ(gLink.gModemStatusText, "Communication: fail #7061.");
    EXPECT_EQ(gLink.gModemState, 9);
}

// Modem images are not paced, and one of a camera not requested stays in the library.
TEST_F(ModemLinkTest, ModemImagesAreNotPaced)
{
    gLink.gLinkKind = 1;
    gLink.gCameraOnModem[2] = -1;
    gLink.gNextDrawTime = ticks.nowMs() + 100000;
    fakeModem().received[{ 5, 2 }] = imagePayload(500, 1);
    modemEvent(7059, 2);
    modemEvent(7059, 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "repaintTile 1"), 2);
    EXPECT_EQ(gBuffers.gCameraFrameBuffers[2].jpegSize, 500u);

    gMosaic.gCurrentCamera = 2;
    gMosaic.gAdjustMode = 10;
    modemEvent(7059, 2);
    EXPECT_TRUE(called("repaintAdjustPreview"));

    fakeModem().received[{ 5, 4 }] = imagePayload(500, 2);
    modemEvent(7059, 4);
    EXPECT_EQ(gBuffers.gCameraFrameBuffers[4].jpegSize, 0u);
    EXPECT_EQ(gMosaic.gCameraImageReady[4], 0);

    // A drawing step that fails is reported and repaints nothing.
    calls.clear();
    gLinkHooks.drawCameraImage = [](uint8_t) -> int16_t { return -3; };
    modemEvent(7059, 2);
    EXPECT_EQ(gLink.gModemStatusText, "Communication: fail #IS -3.");
    EXPECT_FALSE(called("repaintAdjustPreview"));
}

// Finishing the modem transport calls it until it reports success.
TEST_F(ModemLinkTest, FinishIsRepeatedUntilItSucceeds)
{
    fakeModem().results["finish"] = { 0, 0, 1 };
    panels.texts["Mensagem"] = "old";
    qzFinishModem();
    EXPECT_EQ(fakeModem().count("finish"), 3);
    EXPECT_TRUE(called("clearMosaic"));
    EXPECT_EQ(panels.texts["Mensagem"], "");

    fakeModem().results["initiate"] = { 0 };
    gLink.gModemState = 2;
    qzStartModem(1);
    EXPECT_EQ(panels.texts["Mensagem"], "Erro ao iniciar o dispositivo de comunicação.");
    EXPECT_EQ(gLink.gModemState, 2);

    // A transport that goes on refusing is not asked for ever: the finish stays due and the next
    // link tick asks again.
    fakeModem().calls.clear();
    fakeModem().results["finish"] = std::deque<int16_t>(50, 0);
    qzFinishModem();
    const int asked = fakeModem().count("finish");
    EXPECT_LT(asked, 50);
    fakeModem().results["finish"].clear();
    TmTimerComm_Timer();
    EXPECT_EQ(fakeModem().count("finish"), asked + 1);
    TmTimerComm_Timer();
    EXPECT_EQ(fakeModem().count("finish"), asked + 1);
}

// The main window as far as its close needs one.
class ClosingView : public MasterView {
public:
    int twipsPerPixel() const override { return 15; }
    int screenWidthPixels() const override { return 1024; }
    int screenHeightPixels() const override { return 768; }
    QZ_HWND handle() override { return 0; }
    void placeWindow(int, int, int, int) override { }
    void showSplash() override { }
    void disableAndHide() override { }
    void endProgram() override { ended = true; }
    bool ended = false;
};

// The window closed, and a stop signal closing it again, while the modem hangs up: the hang-up
// dispatches the window's messages meanwhile, and the finish that the close asks for cannot
// happen under the release. Nothing spins: the finish is asked once there and done once the
// hang-up has returned, and nothing starts the modem again, neither the hang-up nor a later tick.
TEST_F(ModemLinkTest, CloseAndStopSignalDuringTheHangupFinishTheModemAfterIt)
{
    gStationConfig.comm.networkEnabled = 1;
    ClosingView view;
    FrmMaster master(view);
    master.TmTimerComm().start(1000);
    upAndIdentified(10);
    gLink.gModemState = 9;
    fakeModem().duringHangup = [&master] {
        master.Form_Unload();
        master.Form_Unload();
    };
    TmTimerComm_Timer();
    EXPECT_FALSE(fakeModem().spun);
    EXPECT_TRUE(view.ended);
    EXPECT_FALSE(master.TmTimerComm().active());
    EXPECT_EQ(fakeModem().calls, (std::vector<std::string> { "hangup 2", "finish", "finish" }));
    TmTimerComm_Timer();
    ticks.advance(10000);
    TmRedial_Timer();
    EXPECT_EQ(fakeModem().calls.size(), 3u);
}

// A network drop while the modem hangs up re-arms answer mode, which the hang-up does as well
// once it has returned: the modem is started once, after the release.
TEST_F(ModemLinkTest, NetworkDropDuringTheHangupLeavesTheRestartToIt)
{
    upAndIdentified(10);
    gLink.gModemState = 9;
    fakeModem().duringHangup = [] { qzDisconnectNetwork(); };
    TmTimerComm_Timer();
    EXPECT_FALSE(fakeModem().spun);
    EXPECT_EQ(fakeModem().calls,
        (std::vector<std::string> { "hangup 2", "finish", "finish", "finish", "initiate 2 4 1 0" }));
    EXPECT_EQ(gLink.gModemState, 1);
    EXPECT_EQ(gLink.gModemConnected, 0);
}

// A chat text and a command record on the modem arrive with the modem's socket number.
TEST_F(ModemLinkTest, ChatAndCommandRecords)
{
    upAndIdentified(0);
    fakeModem().received[{ 35, 33 }] = bytesOf("ola");
    modemEvent(7067, 0);
    EXPECT_TRUE(called("closeMonitor")); // the monitor was open
    EXPECT_TRUE(called("chat 99999"));
    EXPECT_EQ(gLink.gChatRxText.size(), kChatReceiveCapacity);
    EXPECT_EQ(gLink.gChatRxText.substr(0, 4), "ola ");

    CommandRecord r;
    r.kind = 11;
    r.type = 2;
    const auto bytes = r.encode();
    fakeModem().received[{ 64, 33 }] = Bytes(bytes.begin(), bytes.end());
    modemEvent(7076, 0);
    EXPECT_TRUE(called("command 11"));
    EXPECT_EQ(gCommandRecord.type, 2);

    fakeModem().received.erase({ 35, 33 });
    modemEvent(7067, 0);
    EXPECT_EQ(gLink.gModemStatusText, "Communication: fail #7067.");
}

// The logon window opens for every modem call, but a server that called the station calls to
// report: its records act as they come. On a call the station dialled they wait for the logon.
TEST_F(ModemLinkTest, RecordsBeforeTheLogonActOnlyWhenTheServerCalled)
{
    CommandRecord r;
    r.kind = 7;
    const auto bytes = r.encode();
    fakeModem().received[{ 64, 33 }] = Bytes(bytes.begin(), bytes.end());
    fakeModem().received[{ 35, 33 }] = bytesOf("ola");
    for (const auto& [state, acts] : { std::pair { int16_t(1), true }, std::pair { int16_t(2), false } }) {
        SCOPED_TRACE(state);
        calls.clear();
        gLink.gModemState = state;
        modemEvent(7076, 0);
        modemEvent(7067, 0);
        EXPECT_EQ(called("command 7"), acts);
        EXPECT_EQ(called("chat 99999"), acts);
        EXPECT_EQ(heldMessageCount(), acts ? 0u : 2u);
    }
}

} // namespace
} // namespace qz::test
