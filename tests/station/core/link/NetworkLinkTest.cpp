// The network link end to end over loopback: the station's side runs the real TCP transport (its
// engine, or the library bound by name), the server is a raw socket of the test that writes exact
// frames and reads what the station sends.
#include "station/core/link/TransportEvents.h"
#include "tests/station/core/link/LinkFixture.h"
#include "transport/network/NetKit.h"

#include "shared/TextField.h"
#include "station/core/EventLog.h"
#include "station/core/accounts/UserAccount.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/snapshot/SnapshotBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::test {
namespace {

constexpr uint16_t kCmdImage = 5;
constexpr uint16_t kCmdAppIdent = 32;
constexpr uint16_t kCmdPeerIdent = 33;
constexpr uint16_t kCmdChat = 35;
constexpr uint16_t kCmdDeviceCommand = 64;
constexpr uint16_t kCmdKeepAlive = 80;

struct ReadFrame {
    uint16_t command = 0;
    uint32_t total = 0;
    Bytes payload;
};

// One single-chunk frame as the station's transport writes it.
ReadFrame readFrame(const RawPeer& peer)
{
    ReadFrame f;
    const Bytes head = peer.read(12);
    if (head.size() != 12) return f;
    f.command = static_cast<uint16_t>(head[5] | head[6] << 8);
    f.total = static_cast<uint32_t>(head[7] | head[8] << 8 | head[9] << 16 | head[10] << 24);
    f.payload = peer.read(f.total);
    peer.read(4); // check sum and end marker
    return f;
}

std::size_t endMarkers(const Bytes& bytes)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        n += bytes[i] == '-' && bytes[i + 1] == '~';
    return n;
}

// The frames of a message whose bytes hold no end marker but at the frames' ends, so that the
// station's receiver reads them whole.
Bytes cleanMessage(uint16_t command, uint8_t slot, const Bytes& payload)
{
    Bytes frames = message(command, slot, payload);
    const std::size_t chunks = (payload.size() + 24575) / 24576;
    EXPECT_EQ(endMarkers(frames), std::max<std::size_t>(chunks, 1)) << "a test message holds the end marker";
    return frames;
}

// A snapshot whose frames hold no stray end marker: the server's message text is varied until so.
Bytes snapshotFrames(SnapshotContents server)
{
    for (int variant = 0; variant < 200; ++variant) {
        server.state.message = "VARIANTE " + std::to_string(variant);
        const Bytes frames = message(kCmdPeerIdent, 0, server.archive());
        if (endMarkers(frames) == 1) return frames;
    }
    ADD_FAILURE() << "no snapshot variant without a stray end marker";
    return {};
}

Bytes commandRecordBytes(int16_t kind, std::size_t size = kCommandRecordSize)
{
    CommandRecord r;
    r.kind = kind;
    r.type = 3;
    const auto bytes = r.encode();
    Bytes out(size, ' ');
    std::copy_n(bytes.begin(), std::min(size, bytes.size()), out.begin());
    return out;
}

class NetworkLinkTest : public LinkTest {
protected:
    NetworkLinkTest()
    {
        // The socket of each connection, as the transport reports it.
        auto inner = gStationHooks.transportEvent;
        gStationHooks.transportEvent = [this, inner](uint8_t link, uint16_t code, intptr_t detail) {
            if (link == 2 && code == 7026) socket = static_cast<int32_t>(detail);
            inner(link, code, detail);
        };
        gStationConfig.mosaicStyle = 6;
    }
    // The station connects to the test's server and identifies itself.
    void connect()
    {
        gLink.gLinkPhase = 0; // until this connection's identification
        gAddressBook.gCatEndEntry.port = server.port();
        ASSERT_EQ(qzStartNetwork(" 127.0.0.1 ", server.port()), -1);
        peer.emplace(server.accept());
        ASSERT_GE(peer->fd(), 0);
        ASSERT_TRUE(pumpUntil([&] { return gLink.gLinkPhase == 3; }));
        const ReadFrame ident = readFrame(*peer);
        EXPECT_EQ(ident.command, kCmdAppIdent);
        EXPECT_EQ(ident.payload, bytesOf("<Vespra 7.40.0110>"));
    }

    // What the post-connect sequence leaves when it completes.
    void establish()
    {
        gLink.gNetConnection = qzAccessConnectionSlot(ConnectionTake, "SERVIDOR", socket);
        gLink.gNetLinkUp = 1;
        gLink.gLinkKind = 2;
        gUserAccount.name = "ANA";
        qzKeepLogin("ANA", "SENHA");
        qzLogonGranted(takeLinkTicket(2));
    }

    // The server "CENTRAL" with 12 cameras and the account ANA / SENHA.
    static SnapshotContents centralSnapshot()
    {
        SnapshotContents contents;
        contents.state.cameraCount = 12;
        contents.state.cameraEnabled[4] = 1;
        contents.config.comm.computerName = "CENTRAL";
        UserAccount ana = UserAccount::cleared();
        ana.active = -1;
        ana.name = "ANA";
        const auto hash = qzHashPassword("SENHA");
        ana.passwordHash.assign(hash.begin(), hash.end());
        ana.expiryDate = "31/12/2099";
        ana.anyDay = 1;
        ana.periodEnabled[UserAccount::periodIndex(1, 1)] = 1;
        ana.periodEnd[UserAccount::periodIndex(1, 1)] = 0.99999;
        ana.rights[RightConnect - 1] = 1;
        contents.accounts = { ana };
        return contents;
    }

    // The station connects; the server sends an alarm record before its snapshot and a chat
    // while the logon window is open, where the operator types the password given. What the
    // station did with them meanwhile is noted.
    void serverSendsBeforeTheLogon(const std::string& password)
    {
        gLinkHooks.handleCommandRecord = [this] {
            calls.push_back("command " + std::to_string(gCommandRecord.kind) + " of "
                + trimField(gServer.gServerConfig.comm.computerName));
        };
        gPostConnectHooks.showLogin = [this, password] {
            ++loginsShown;
            peer->write(cleanMessage(kCmdChat, 0, bytesOf("antes do login")));
            EXPECT_TRUE(pumpUntil([] { return heldMessageCount() == 2; }));
            actedDuringLogon = static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(),
                [](const std::string& c) { return c.rfind("command", 0) == 0 || c.rfind("chat", 0) == 0; }));
            FakeLoginViewForLink view;
            FrmLogin login(view);
            login.Form_Load();
            login.qzValidateLogin("ANA", password);
        };
        connect();
        peer->write(cleanMessage(kCmdDeviceCommand, 0, commandRecordBytes(7)));
        ASSERT_TRUE(pumpUntil([] { return heldMessageCount() == 1; }));
        calls.clear();
        peer->write(snapshotFrames(centralSnapshot()));
    }

    std::size_t actedDuringLogon = 0;

    RawListener server;
    std::optional<RawPeer> peer;
    int32_t socket = 0;
};

// Through libqzNTW32.so bound by name: the identification, then the server's snapshot loaded by
// the post-connect sequence and the operator logged on; a snapshot over its buffer ends the link.
TEST_F(NetworkLinkTest, ConnectsIdentifiesAndLoadsTheSnapshotThroughTheLibrary)
{
    setNetworkPort(nullptr);
    typeAtLogin("ANA", "SENHA");
    connect();
    EXPECT_EQ(panels.texts["Mensagem"], "Desconectado.");

    peer->write(snapshotFrames(centralSnapshot()));
    ASSERT_TRUE(pumpUntil([&] { return gLink.gNetLinkUp == 1; }));
    EXPECT_EQ(loginsShown, 1);
    EXPECT_EQ(gServer.gServerState.cameraCount, 12);
    EXPECT_EQ(connectionSlot(gLink.gNetConnection).name, "CENTRAL");
    EXPECT_EQ(connectionSlot(gLink.gNetConnection).socket, socket);
    EXPECT_EQ(gLogin.gLoginUser, "ANA");
    EXPECT_EQ(gLink.gLastNetEvent, 7063);
    const ReadFrame identity = readFrame(*peer);
    EXPECT_EQ(identity.command, kCmdPeerIdent);
    EXPECT_EQ(identity.payload.size(), 128u);

    // A snapshot over the snapshot buffer on the next link: refused, and the link ended.
    qzDisconnectNetwork();
    connect();
    peer->write(cleanMessage(kCmdPeerIdent, 0, Bytes(kSnapshotCapacity + 1, 'P')));
    ASSERT_TRUE(pumpUntil(
        [&] { return std::count(monitor.lines.begin(), monitor.lines.end(), "Network: fail #7063.") == 1; }));
    EXPECT_EQ(gLink.gNetConnection, 0);
    EXPECT_EQ(loginsShown, 1);
    EXPECT_FALSE(hasKeptLogin());
}

// Nothing the server sends acts before the operator has logged on: a record that comes before
// the snapshot and a chat that comes while the logon window is open wait, and are acted on in
// order once the link is set up, with the server's name known.
TEST_F(NetworkLinkTest, RecordsAndChatsWaitForTheLogon)
{
    serverSendsBeforeTheLogon("SENHA");
    const std::string chat = "chat " + std::to_string(socket);
    ASSERT_TRUE(pumpUntil([&] { return called(chat); }));
    EXPECT_EQ(actedDuringLogon, 0u);
    EXPECT_EQ(gLink.gNetLinkUp, 1);
    const auto at = [this](const std::string& what) { return std::find(calls.begin(), calls.end(), what); };
    EXPECT_LT(at("caption Norv Deradoz - Estação de monitoramento (CENTRAL)"), at("command 7 of CENTRAL"));
    EXPECT_LT(at("command 7 of CENTRAL"), at(chat));
    EXPECT_EQ(gLink.gChatRxText.substr(0, 15), "antes do login ");
    EXPECT_EQ(heldMessageCount(), 0u);

    // Once logged on, what comes is acted on as it comes.
    peer->write(cleanMessage(kCmdDeviceCommand, 0, commandRecordBytes(8)));
    ASSERT_TRUE(pumpUntil([&] { return called("command 8 of CENTRAL"); }));
    EXPECT_EQ(readFile(eventLogPath(gStationConfig.logIndex)).find("Descartou"), std::string::npos);
}

// A refused logon drops what waited, with one line for all of it.
TEST_F(NetworkLinkTest, RecordsAndChatsBeforeARefusedLogonAreDropped)
{
    serverSendsBeforeTheLogon("ERRADA");
    ASSERT_TRUE(
        pumpUntil([&] { return gLink.gNetConnection == 0 && loginsShown == 1 && heldMessageCount() == 0; }));
    // Whatever still comes on the link before it is gone is dropped too.
    pumpWaiting();
    EXPECT_EQ(actedDuringLogon, 0u);
    EXPECT_FALSE(called("command 7 of CENTRAL"));
    EXPECT_FALSE(called("chat " + std::to_string(socket)));
    const std::string log = cp1252ToUtf8(readFile(eventLogPath(gStationConfig.logIndex)));
    EXPECT_NE(log.find("] Acesso negado Servidor:\"CENTRAL\"\r\n"), std::string::npos);
    EXPECT_NE(
        log.find(
            "] Descartou 2 mensagem(ns) do servidor recebida(s) antes do login, Servidor:\"CENTRAL\"\r\n"),
        std::string::npos);
    EXPECT_EQ(log.find("Descartou"), log.rfind("Descartou"));
}

// Style 6 paces network images by 14 ms from the last drawing of any camera: an image 5 ms after
// a drawn one is fetched into its buffer and neither marked nor drawn.
TEST_F(NetworkLinkTest, ImagesArePacedByTheMosaicStyle)
{
    connect();
    establish();
    gLink.gCameraOnNet[1].requested = -1;
    gLink.gCameraOnNet[2].requested = -1;

    const Bytes first = imagePayload(4000, 1);
    peer->write(cleanMessage(kCmdImage, 1, first));
    ASSERT_TRUE(pumpUntil([&] { return called("repaintTile 0"); }));
    EXPECT_EQ(gMosaic.gCameraImageReady[1], -1);
    EXPECT_EQ(gBuffers.gCameraFrameBuffers[1].jpegSize, 4000u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), gBuffers.gCameraFrameBuffers[1].buffer.data()));
    EXPECT_EQ(gLink.gNextDrawTime, ticks.nowMs() + 14);

    ticks.advance(5);
    const Bytes second = imagePayload(3000, 2);
    peer->write(cleanMessage(kCmdImage, 2, second));
    ASSERT_TRUE(pumpUntil([&] { return gBuffers.gCameraFrameBuffers[2].jpegSize == 3000; }));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), gBuffers.gCameraFrameBuffers[2].buffer.data()));
    EXPECT_EQ(gMosaic.gCameraImageReady[2], 0);
    EXPECT_FALSE(called("repaintTile 1"));

    ticks.advance(10);
    peer->write(cleanMessage(kCmdImage, 2, imagePayload(2000, 3)));
    ASSERT_TRUE(pumpUntil([&] { return called("repaintTile 1"); }));
    EXPECT_EQ(gMosaic.gCameraImageReady[2], -1);
    EXPECT_EQ(gBuffers.gCameraFrameBuffers[2].jpegSize, 2000u);
}

TEST_F(NetworkLinkTest, ImageOfACameraSwitchedOffStaysInTheTransport)
{
    connect();
    establish();
    const Bytes image = imagePayload(1500, 4);
    peer->write(cleanMessage(kCmdImage, 3, image));
    peer->write(cleanMessage(kCmdChat, 0, bytesOf("depois")));
    ASSERT_TRUE(pumpUntil([&] { return called("chat " + std::to_string(socket)); }));

    EXPECT_EQ(gBuffers.gCameraFrameBuffers[3].jpegSize, 0u);
    EXPECT_EQ(gMosaic.gCameraImageReady[3], 0);
    EXPECT_FALSE(called("repaintTile 2"));
    Bytes held(kFrameBufferSize);
    uint32_t length = 0;
    ASSERT_EQ(networkPort().getData(kCmdImage, 3, 0, held, length), 1);
    EXPECT_EQ(Bytes(held.begin(), held.begin() + length), image);
    EXPECT_EQ(gLink.gChatRxText.substr(0, 7), "depois ");
}

// Messages outside their kind's sizes are refused with a line and never reach a buffer or a
// handler; the station stays connected.
TEST_F(NetworkLinkTest, MessagesOutsideTheirSizesAreRefused)
{
    struct Case {
        const char* name;
        uint16_t command;
        uint8_t slot;
        Bytes payload;
        std::string line;
    };
    const Case cases[] = {
        { "image over the frame buffer", kCmdImage, 1, imagePayload(kFrameBufferSize - 60 + 1, 5),
            "Network: fail #7059." },
        { "image with no JPEG", kCmdImage, 1, imagePayload(0, 6), "Network: fail #7059. (Tam: 60)" },
        { "chat over its buffer", kCmdChat, 0, Bytes(kChatReceiveCapacity + 1, 'c'), "Network: fail #7067." },
        { "command record of 81 bytes", kCmdDeviceCommand, 0, commandRecordBytes(8, 81),
            "Network: fail #7076." },
        { "command record of 79 bytes", kCmdDeviceCommand, 0, commandRecordBytes(8, 79),
            "Network: fail #7076. (Tam: 79)" },
    };
    connect();
    establish();
    gLink.gCameraOnNet[1].requested = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        monitor.lines.clear();
        peer->write(cleanMessage(c.command, c.slot, c.payload));
        ASSERT_TRUE(pumpUntil([&] { return lastLine() == c.line; }));
    }
    EXPECT_EQ(gBuffers.gCameraFrameBuffers[1].jpegSize, 0u);
    EXPECT_EQ(gMosaic.gCameraImageReady[1], 0);
    EXPECT_FALSE(called("repaintTile 0"));
    EXPECT_FALSE(called("chat " + std::to_string(socket)));
    EXPECT_FALSE(called("command 8"));
    EXPECT_EQ(gLink.gNetConnection, 1);

    // A record of its size still arrives.
    peer->write(cleanMessage(kCmdDeviceCommand, 0, commandRecordBytes(8)));
    ASSERT_TRUE(pumpUntil([&] { return called("command 8"); }));
    EXPECT_EQ(gCommandRecord.type, 3);
}

// A keep-alive that goes unanswered ends the link and connects again at once, keeping the
// operator's logon (as a hash) for the silent re-logon and the recording for its resumption.
TEST_F(NetworkLinkTest, KeepAliveLossReconnects)
{
    connect();
    establish();
    recording = 1;
    TmTimerComm_Timer();

    engine.transport.runTicks(751);
    const ReadFrame keepAlive = readFrame(*peer);
    EXPECT_EQ(keepAlive.command, kCmdKeepAlive);
    const int32_t first = socket;
    engine.transport.runTicks(750);
    ASSERT_TRUE(pumpUntil([&] { return gLink.gAutoReconnect == -1; }));

    EXPECT_TRUE(
        std::count(monitor.lines.begin(), monitor.lines.end(), "Desconectado (rede). (Comp: SERVIDOR)"));
    EXPECT_EQ(gLink.gRecordingAtDrop, 1);
    EXPECT_EQ(gLink.gInteractiveLogon, 0);
    EXPECT_EQ(gLink.gLinkKind, 2);
    EXPECT_EQ(gLink.gNetConnection, 0);
    EXPECT_EQ(gLink.gNetLinkUp, 0);
    EXPECT_TRUE(called("sound NORV_SD4.SYS"));
    const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
    EXPECT_NE(
        log.find("'ANA' Desconectou do computador:\"SERVIDOR\" dura\xe7\xe3o(00:00:01)"), std::string::npos);
    EXPECT_EQ(gLogin.gLoginUser, "ANA");
    EXPECT_TRUE(hasKeptLogin());

    const RawPeer again = server.accept();
    ASSERT_GE(again.fd(), 0);
    ASSERT_TRUE(pumpUntil([&] { return socket != first; }));
    EXPECT_EQ(readFrame(again).payload, bytesOf("<Vespra 7.40.0110>"));
    EXPECT_EQ(engine.calls,
        (std::vector<std::string> { "initiate 127.0.0.1 " + std::to_string(server.port()), "finish",
            "initiate 127.0.0.1 " + std::to_string(server.port()) }));
}

// The server closing the connection ends the link for good: no reconnection, the logon and the
// server's state forgotten; a link up for no second leaves no duration line and no sound.
TEST_F(NetworkLinkTest, PeerCloseEndsTheLink)
{
    connect();
    establish();
    gLink.gCameraOnNet[7] = { -1, 1 };
    gServer.gServerState.serviceFlags[1] = 1;
    gServer.gServerConfig.camera.cameraName[6] = "PORTAO";
    peer.reset();
    ASSERT_TRUE(pumpUntil([&] { return gLink.gNetConnection == 0; }));

    EXPECT_EQ(panels.texts["Mensagem"], "Desconectado (rede). (Comp: SERVIDOR)");
    EXPECT_EQ(engine.calls.back(), "finish");
    EXPECT_EQ(gLink.gNetLinkUp, 0);
    EXPECT_EQ(gLink.gCameraOnNet[7], NetCameraState {});
    EXPECT_EQ(gServer.gServerState.serviceFlags[1], 0);
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[6], "");
    EXPECT_EQ(tilesReset, 32);
    EXPECT_TRUE(called("caption Norv Deradoz - Esta\xc3\xa7\xc3\xa3o de monitoramento"));
    EXPECT_FALSE(called("sound NORV_SD4.SYS"));
    EXPECT_EQ(readFile(eventLogPath(gStationConfig.logIndex)).find("Desconectou"), std::string::npos);
    EXPECT_EQ(gUserAccount.name, "");
    EXPECT_FALSE(hasKeptLogin());
    EXPECT_EQ(gLink.gAutoReconnect, 0);
    EXPECT_EQ(gLink.gInteractiveLogon, -1);
}

} // namespace
} // namespace qz::test
