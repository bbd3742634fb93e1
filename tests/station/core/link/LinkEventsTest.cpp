// The connection table, the status lines of the transports' events and the network link's start
// and end, driven through the main window's procedure without sockets.
#include "tests/station/core/link/LinkFixture.h"

#include "station/core/EventLog.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

TEST_F(LinkTest, ConnectionTable)
{
    gMaster.gChatOpen = -1;
    for (int i = 1; i <= kConnectionSlotCount; ++i)
        ASSERT_EQ(qzAccessConnectionSlot(ConnectionTake, " PEER ", 1000 + i), i);
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionTake, "FULL", 5), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "chatDestinations"), kConnectionSlotCount);

    EXPECT_EQ(qzAccessConnectionSlot(ConnectionFind, {}, 1007), 7);
    EXPECT_EQ(connectionSlot(7).name, "PEER");
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionFree, {}, 1007), 7);
    EXPECT_EQ(connectionSlot(7).inUse, 0);
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionFind, {}, 1007), 0);
    // A find that fails reads entry 0: blank, 0 seconds.
    EXPECT_EQ(connectionSlot(0).name, "");
    EXPECT_EQ(connectionSlot(kConnectionSlotCount + 1).name, "");
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionTake, "MODEM", kModemSocket), 7);

    gMaster.gChatOpen = 0;
    calls.clear();
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionFree, {}, kModemSocket), 7);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionClearAll, {}, 0), 0);
    EXPECT_EQ(qzAccessConnectionSlot(ConnectionFind, {}, 1001), 0);

    // The link tick counts the seconds of the entries in use only.
    qzAccessConnectionSlot(ConnectionTake, "A", 1);
    TmTimerComm_Timer();
    TmTimerComm_Timer();
    EXPECT_EQ(connectionSlot(1).seconds, 2);
    EXPECT_EQ(connectionSlot(2).seconds, 0);
}

struct LineCase {
    const char* name;
    bool debug;
    uint16_t code;
    intptr_t detail;
    const char* line; // nullptr: no line
    bool toStatus;
    std::size_t lines = 1; // the link's end adds its own
};

// The forms of the status lines on the network, by event.
TEST_F(LinkTest, NetworkStatusLines)
{
    const LineCase cases[] = {
        { "winsock text", false, 7000, 10061, "Servidor não está ativo.", true },
        { "winsock text 11001", false, 7000, 11001, "Servidor não existe.", true },
        { "other winsock error", false, 7000, 10054, "Falha na rede. (Error: 10054)", true, 2 },
        { "transmit, plain", false, 7066, 40, "Transmitindo... (rede)", false },
        { "transmit, debug", true, 7066, 40, "TX-Chat (rede). (40)", false },
        { "receiving", false, 7099, 300, "Recebendo... (rede)", false },
        { "size form", true, 7060, 18, "TX-Identificação da aplicação (rede). (Tam: 18)", false },
        { "size form off debug", false, 7060, 18, nullptr, false },
        { "configuration form", true, 7074, 512, "RX-Envio de configuração (rede). (CFG: 512)", false },
        { "check sum", true, 7107, 35, "Erro de checksum (rede). (Trans. #35)", true },
        { "keep-alive", false, 7051, 0, nullptr, false },
        { "unlisted", true, 7072, 512, nullptr, false },
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        gCommandLine.gDebugComm = c.debug ? -1 : 0;
        monitor.lines.clear();
        panels.texts.clear();
        gLink.gLastNetEvent = 0;
        netEvent(c.code, c.detail);
        if (!c.line) {
            EXPECT_TRUE(monitor.lines.empty());
            continue;
        }
        // Debug mode writes the lines with the time of day; the text comes first.
        ASSERT_EQ(monitor.lines.size(), c.lines);
        EXPECT_EQ(monitor.lines[0].substr(0, std::string(c.line).size()), c.line);
        EXPECT_EQ(panels.texts.count("Mensagem") == 1, c.toStatus);
        EXPECT_EQ(gLink.gLastNetEvent, c.code);
    }
}

TEST_F(LinkTest, RepeatedEventsReplaceTheirLine)
{
    netEvent(7098, 100);
    netEvent(7098, 200);
    netEvent(7099, 10);
    netEvent(7098, 100);
    EXPECT_EQ(monitor.lines,
        (std::vector<std::string> {
            "Transmitindo... (rede)", "Recebendo... (rede)", "Transmitindo... (rede)" }));
    EXPECT_EQ(monitor.replaced, 1);
    // Other messages go on to the window's own procedure.
    sendMessage(hwnd, 0x0201, 0, 0);
    EXPECT_EQ(otherMessages, std::vector<uint32_t> { 0x0201 });
}

// The server's error messages: which end the link, which show a message, and 7105 that only
// closes the control panel and leaves the last event as it was.
TEST_F(LinkTest, ServerErrorMessages)
{
    struct Case {
        intptr_t code;
        bool ends;
        const char* box;
    };
    const Case cases[] = {
        { 7104, true, "Versão incompativel. Atualize a sua versão." },
        { 7001, true, "Quantidade de conexões simultâneas excedida." },
        { 7061, true, nullptr },
        { 7063, true, nullptr },
        { 7106, false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        engine.calls.clear();
        boxes.shown.clear();
        netEvent(7065, c.code);
        EXPECT_EQ(engine.calls == std::vector<std::string> { "finish" }, c.ends);
        ASSERT_EQ(boxes.shown.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes.shown[0].text, c.box);
            EXPECT_EQ(boxes.shown[0].style, MsgExclamation);
        }
        EXPECT_EQ(gLink.gLastNetEvent, 7065);
    }
    gLink.gLastNetEvent = 7099;
    netEvent(7065, 7105);
    EXPECT_TRUE(called("closeControlPanel"));
    EXPECT_EQ(gLink.gLastNetEvent, 7099);
}

// A transport whose connection failed is finished before it is started again, and a start the
// transport refuses shows text 542.
TEST_F(LinkTest, NetworkStartAfterAFailedConnection)
{
    ASSERT_EQ(qzStartNetwork("localhost", 9), -1);
    netEvent(7000, 10061);
    EXPECT_EQ(panels.texts["Mensagem"], "Servidor não está ativo.");
    EXPECT_EQ(engine.calls, std::vector<std::string> { "initiate localhost 9" });
    ASSERT_EQ(qzStartNetwork("localhost", 9), -1);
    EXPECT_EQ(engine.calls,
        (std::vector<std::string> { "initiate localhost 9", "finish", "initiate localhost 9" }));
    engine.transport.finish();
}

// Ending the network link: the duration line and sound only for a link that was up, every table
// of the server cleared, and with a modem configured its answer mode re-armed.
TEST_F(LinkTest, DisconnectNetwork)
{
    struct Case {
        const char* name;
        int32_t seconds; // -1: no link established
        uint8_t modem;
    };
    const Case cases[] = {
        { "never established", -1, 0 },
        { "up for 3909 s", 3909, 0 },
        { "up for 0 s, modem configured", 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        resetFakeModem();
        writeFile(eventLogPath(gStationConfig.logIndex), "");
        gStationConfig.comm.modem = c.modem;
        if (c.seconds >= 0) {
            gLink.gNetConnection = qzAccessConnectionSlot(ConnectionTake, "SERVIDOR", 5);
            gLink.gConnectionSlots[1].seconds = c.seconds;
            gLink.gNetLinkUp = 1;
        }
        gUserAccount.name = "ANA";
        qzKeepLogin("ANA", "SENHA");
        gServer.gServerState.adjustLock = 10;
        gMosaic.gCameraImageReady[4] = -1;
        gMosaic.gCameraSignalOk[4] = 0; // the server reported a video loss

        qzDisconnectNetwork();
        const std::string status = c.modem ? "Aguardando conexão..."
            : c.seconds < 0                ? "Desconectado (rede). (Comp: )"
                                           : "Desconectado (rede). (Comp: SERVIDOR)";
        EXPECT_EQ(panels.texts["Mensagem"], status);
        EXPECT_TRUE(called("stopRecording"));
        EXPECT_TRUE(called("clearAlerts"));
        EXPECT_FALSE(hasKeptLogin());
        const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
        const bool durationLogged
            = log.find("'ANA' Desconectou do computador:\"SERVIDOR\" dura\xe7\xe3o(01:05:09)")
            != std::string::npos;
        EXPECT_EQ(durationLogged, c.seconds > 0);
        EXPECT_EQ(called("sound NORV_SD4.SYS"), c.seconds > 0);
        EXPECT_EQ(fakeModem().count("initiate"), c.modem ? 1 : 0);
        if (c.modem) {
            EXPECT_EQ(fakeModem().calls.back(), "initiate 0 0 1 0");
        }
        if (c.seconds < 0) {
            EXPECT_EQ(gServer.gServerState.adjustLock, 10); // nothing of a server to undo
            EXPECT_EQ(gUserAccount.name, "ANA");
            continue;
        }
        EXPECT_EQ(gLink.gNetConnection, 0);
        EXPECT_EQ(gLink.gConnectionSlots[1].inUse, 0);
        EXPECT_EQ(gServer.gServerState.adjustLock, ServerState::kAdjustIdle);
        EXPECT_EQ(gMosaic.gCameraImageReady[4], 0);
        EXPECT_EQ(gMosaic.gCameraSignalOk[4], -1); // drawn and recorded again on the next link
        EXPECT_EQ(gUserAccount.name, "");
        EXPECT_EQ(panels.texts["User"], "");
        EXPECT_TRUE(called("closeServerWindows"));
    }
}

} // namespace
} // namespace qz::test
