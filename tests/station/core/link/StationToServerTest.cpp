// The station's link engine with the post-connect sequence against the test recording server over
// loopback: what a person sees when connecting to norv-demo-server, short of the windows.
#include "peers/RecordingServer.h"
#include "tests/station/core/link/LinkFixture.h"

#include "station/core/EventLog.h"
#include "station/core/messages/StationMessages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qz::test {
namespace {

using peers::Received;
using peers::RecordingServer;
using peers::ServerSetup;

class StationToServerTest : public LinkTest {
protected:
    explicit StationToServerTest(peers::ServerOptions options = {})
        : server(setupWithAccount(), options)
    {
        typeAtLogin("OPERADOR", "NORV2000");
        // A camera's stream on, as the mosaic's stream switch sends it.
        gPostConnectHooks.startCameraStream = [](int camera) {
            const int32_t socket = connectionSlot(gLink.gNetConnection).socket;
            if (transportLinks().send(StationLink::Network, *imageRequestMessage(camera, 50), socket) == 1)
                gLink.gCameraOnNet[static_cast<std::size_t>(camera)] = { -1, 1 };
        };
    }

    static ServerSetup setupWithAccount()
    {
        ServerSetup setup = ServerSetup::withCameras(4);
        setup.computerName = "CENTRAL";
        setup.accounts.push_back(peers::fullAccount("OPERADOR", "NORV2000"));
        return setup;
    }

    // The operator connects by IP from the address book and logs on.
    void connect()
    {
        ASSERT_TRUE(server.start());
        gAddressBook.gCatEndEntry.name = "CENTRAL";
        gAddressBook.gCatEndEntry.port = server.port();
        ASSERT_TRUE(
            gAddressBookLinks.startNetwork(gAddressBook.gCatEndEntry.host, gAddressBook.gCatEndEntry.port));
        gLink.gLinkKind = 2;
        ASSERT_TRUE(pumpUntil([&] { return gLink.gLinkPhase == 3; }));
        const auto ident = server.next(Received::Identification);
        ASSERT_TRUE(ident);
        EXPECT_TRUE(ident->ok);
        ASSERT_TRUE(pumpUntil([&] { return gLink.gNetLinkUp == 1; }));
    }

    RecordingServer server;
};

// A server that sends its snapshot again, while the logon window is open or once the operator
// has logged on: no second logon window opens (one that nobody answers would refuse the logon
// and drop the link), the logon granted stands, the link stays up and the second snapshot's
// account file is never written. A chat sent after it shows it was dispatched.
class SnapshotSentAgainTest : public StationToServerTest {
protected:
    void run(bool whileLoggingOn)
    {
        gPostConnectHooks.showLogin = [this, whileLoggingOn] {
            if (++loginsShown > 1) return; // nobody types: the window gives up, refused
            if (whileLoggingOn) sendAgain([] { return heldMessageCount() == 1; });
            FakeLoginViewForLink view;
            FrmLogin login(view);
            login.Form_Load();
            login.qzValidateLogin("OPERADOR", "NORV2000");
        };
        connect();
        if (!whileLoggingOn) sendAgain([] { return gLink.gChatRxText.rfind("depois", 0) == 0; });

        ASSERT_TRUE(pumpUntil([] { return gLink.gChatRxText.rfind("depois", 0) == 0; }, kWaitMs));
        EXPECT_EQ(loginsShown, 1);
        EXPECT_EQ(gLink.gNetLinkUp, 1);
        EXPECT_EQ(connectionSlot(gLink.gNetConnection).name, "CENTRAL");
        EXPECT_EQ(gUserAccount.name, "OPERADOR");
        EXPECT_FALSE(std::filesystem::exists(programDir() / "TEMP" / "NORV_CTA.SYS"));
        const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
        EXPECT_EQ(log.find("Acesso negado"), std::string::npos);
    }

    // The snapshot again, then a chat, and the station's pump until `arrived`.
    void sendAgain(const std::function<bool()>& arrived)
    {
        const auto stations = server.stations();
        ASSERT_EQ(stations.size(), 1u);
        ASSERT_TRUE(server.sendSnapshot(stations[0]));
        ASSERT_TRUE(server.sendChat("depois do retrato", stations[0]));
        EXPECT_TRUE(pumpUntil(arrived, kWaitMs));
    }

    static constexpr int kWaitMs = 10000;
};

TEST_F(SnapshotSentAgainTest, WhileTheOperatorLogsOn)
{
    run(true);
}

TEST_F(SnapshotSentAgainTest, AfterTheLogon)
{
    run(false);
}

// norv-demo-server: it answers every configuration request of the control panel.
class StationToAnsweringServerTest : public StationToServerTest {
protected:
    StationToAnsweringServerTest()
        : StationToServerTest(answering())
    {
    }
    static peers::ServerOptions answering()
    {
        peers::ServerOptions options;
        options.cameraControls = true;
        return options;
    }
};

TEST_F(StationToServerTest, ConnectsLogsOnAndReceivesTheCameras)
{
    setNetworkPort(nullptr); // libqzNTW32.so, bound by name
    connect();
    EXPECT_EQ(loginsShown, 1);
    EXPECT_EQ(gServer.gServerState.cameraCount, 4);
    EXPECT_EQ(connectionSlot(gLink.gNetConnection).name, "CENTRAL");
    const auto identity = server.next(Received::StationIdentity);
    ASSERT_TRUE(identity);
    EXPECT_NE(
        std::string(identity->data.begin(), identity->data.end()).find(" [OPERADOR]"), std::string::npos);
    for (int camera = 1; camera <= 4; ++camera) {
        const auto request = server.next(Received::ImageRequest);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->camera, camera);
        EXPECT_EQ(request->value, 50);
    }

    const auto pushed = server.pushImage(2, peers::PictureSize::SeveralChunks);
    ASSERT_EQ(pushed.result, 1);
    ASSERT_TRUE(pumpUntil([&] { return called("repaintTile 1"); }));
    CameraFrame& frame = gBuffers.gCameraFrameBuffers[2];
    EXPECT_EQ(frame.jpegSize, pushed.payload.size() - 60);
    EXPECT_TRUE(std::equal(pushed.payload.begin(), pushed.payload.end(), frame.buffer.data()));

    // The server closes: the link ends and nothing of the logon is kept.
    ASSERT_TRUE(server.closeConnections());
    ASSERT_TRUE(pumpUntil([&] { return gLink.gNetConnection == 0; }));
    EXPECT_FALSE(hasKeptLogin());
    EXPECT_EQ(gLink.gCameraOnNet[2], NetCameraState {});
}

// A server gone silent: the keep-alive goes unanswered, the station connects again at once, logs
// the operator on with the kept hash without the logon window, and recording resumes.
TEST_F(StationToServerTest, SilentServerIsReconnectedWithTheKeptLogon)
{
    connect();
    recording = 1;
    TmTimerComm_Timer();
    ASSERT_TRUE(server.silentUntilNextConnection());

    engine.transport.runTicks(1501);
    ASSERT_TRUE(pumpUntil([&] { return gLink.gAutoReconnect == -1; }));
    ASSERT_TRUE(pumpUntil([&] { return gLink.gNetLinkUp == 1; }));
    ASSERT_TRUE(server.next(Received::Disconnected));
    const auto again = server.next(Received::Identification);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->ok);
    EXPECT_EQ(loginsShown, 1);
    EXPECT_EQ(gUserAccount.name, "OPERADOR");
    EXPECT_EQ(connectionSlot(gLink.gNetConnection).seconds, 0);
    const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
    EXPECT_NE(log.find("Desconectou do computador:\"CENTRAL\" dura\xe7\xe3o(00:00:01)"), std::string::npos);
    EXPECT_NE(log.find("Inicio grava\xe7\xe3o por operador Servidor:\"CENTRAL\""), std::string::npos);
}

// An automatic reconnection that failed leaves the silent logon armed; a connection the operator
// then starts from the address book still shows the logon window.
TEST_F(StationToServerTest, ConnectionFromTheAddressBookAlwaysAsksForTheLogon)
{
    qzKeepLogin("OPERADOR", "NORV2000");
    gLink.gInteractiveLogon = 0;
    gLink.gAutoReconnect = -1;
    connect();
    EXPECT_EQ(loginsShown, 1);
    EXPECT_EQ(gUserAccount.name, "OPERADOR");
}

// The station only logs the configuration data a server answers with and never fetches it: a
// thousand such answers hold back none of the server's chats and command records.
TEST_F(StationToAnsweringServerTest, ChatsAndRecordsStillArriveAfterAThousandConfigurationAnswers)
{
    connect();
    const int32_t socket = connectionSlot(gLink.gNetConnection).socket;
    for (int sent = 0; sent < 1000;) {
        int placed = 0;
        while (placed < 50 && sent + placed < 1000
            && transportLinks().send(StationLink::Network, configRequestMessage(0x0300), socket) == 1)
            ++placed;
        ASSERT_GT(placed, 0);
        engine.transport.runTicks(static_cast<uint32_t>(placed));
        for (int i = 0; i < placed; ++i)
            ASSERT_TRUE(server.next(Received::ConfigRequest)) << sent + i;
        sent += placed;
    }

    ASSERT_TRUE(server.sendChat("ainda aqui"));
    peers::CommandRecordFields record;
    record.kind = 8;
    record.type = 3;
    ASSERT_TRUE(server.sendCommandRecord(record));
    ASSERT_TRUE(pumpUntil([&] { return called("chat " + std::to_string(socket)) && called("command 8"); }));
    EXPECT_EQ(gLink.gChatRxText.substr(0, 10), "ainda aqui");
    EXPECT_NE(gLink.gNetConnection, 0); // still linked
}

} // namespace
} // namespace qz::test
