// The station's link engine against the test recording server over loopback: what a person sees
// when connecting to norv-demo-server, short of the windows.
#include "peers/RecordingServer.h"
#include "tests/station/core/link/LinkFixture.h"

#include "station/core/link/TransportEvents.h"
#include "station/core/messages/StationMessages.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

using peers::Received;
using peers::RecordingServer;
using peers::ServerSetup;

class StationToServerTest : public LinkTest {
protected:
    StationToServerTest()
        : server(setupWithAccount())
    {
        gStationConfig.mosaicStyle = 6;
        // A post-connect sequence reduced to what the link needs: the snapshot loaded, the kept
        // logon checked on a reconnection, the connection recorded.
        gLinkHooks.postConnect = [this](StationLink link, int32_t socket) {
            snapshots.push_back(qzLoadLinkSnapshot(link, socket));
            if (snapshots.back() != -1) return qzFailLink(link);
            if (gInteractiveLogon == 0) relogons.push_back(qzCheckKeptLogin(RightConnect));
            gNetConnection = qzAccessConnectionSlot(ConnectionTake, gServerConfig.comm.computerName, socket);
            gNetLinkUp = 1;
            netSocket = socket;
        };
    }

    static ServerSetup setupWithAccount()
    {
        ServerSetup setup = ServerSetup::withCameras(4);
        setup.computerName = "CENTRAL";
        setup.accounts.push_back(peers::fullAccount("OPERADOR", "NORV2000"));
        return setup;
    }

    // The station connects as the address book would and gets the server's snapshot.
    void connect()
    {
        ASSERT_TRUE(server.start());
        gLinkTarget = LinkTarget { "CENTRAL", "", "127.0.0.1", server.port() };
        gLinkKind = 2;
        ASSERT_EQ(qzStartNetwork(gLinkTarget.host, gLinkTarget.port), -1);
        ASSERT_TRUE(pumpUntil([&] { return gLinkPhase == 3; }));
        const auto ident = server.next(Received::Identification);
        ASSERT_TRUE(ident);
        EXPECT_TRUE(ident->ok);
        EXPECT_EQ(std::string(ident->data.begin(), ident->data.end()), "<Vespra 7.40.0110>");
        ASSERT_TRUE(pumpUntil([&] { return snapshots.size() == 1; }));
        ASSERT_EQ(snapshots[0], -1);
    }

    RecordingServer server;
    std::vector<int16_t> snapshots;
    std::vector<int16_t> relogons;
    int32_t netSocket = 0;
};

TEST_F(StationToServerTest, ConnectsLogsOnAndReceivesACamera)
{
    setNetworkPort(nullptr); // libqzNTW32.so, bound by name
    connect();
    EXPECT_EQ(gServerState.cameraCount, 4);
    EXPECT_EQ(gServerConfig.comm.computerName, "CENTRAL");
    EXPECT_EQ(qzCheckUserAccount(AccountLogonMode, AccountMessageNone, RightConnect, "OPERADOR", "NORV2000"),
        AccountAllowed);

    gCameraOnNet[2] = { -1, 1 };
    ASSERT_EQ(transportLinks().send(StationLink::Network, *imageRequestMessage(2, 50), netSocket), 1);
    const auto request = server.next(Received::ImageRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->camera, 2);
    EXPECT_EQ(request->value, 50);

    const auto pushed = server.pushImage(2, peers::PictureSize::SeveralChunks);
    ASSERT_EQ(pushed.result, 1);
    ASSERT_TRUE(pumpUntil([&] { return called("repaintTile 1"); }));
    CameraFrame& frame = gCameraFrameBuffers[2];
    EXPECT_EQ(frame.jpegSize, pushed.payload.size() - 60);
    EXPECT_TRUE(std::equal(pushed.payload.begin(), pushed.payload.end(), frame.buffer.data()));
}

// A server gone silent: the keep-alive goes unanswered, the station connects again at once and
// logs the operator on with the kept hash, no password held.
TEST_F(StationToServerTest, SilentServerIsReconnectedWithTheKeptLogon)
{
    connect();
    qzKeepLogin("OPERADOR", "NORV2000");
    ASSERT_EQ(qzCheckKeptLogin(RightConnect), AccountAllowed);
    TmTimerComm_Timer();
    ASSERT_TRUE(server.silentUntilNextConnection());

    engine.transport.runTicks(1501);
    ASSERT_TRUE(pumpUntil([&] { return snapshots.size() == 2; }));
    EXPECT_EQ(snapshots[1], -1);
    EXPECT_EQ(relogons, std::vector<int16_t> { AccountAllowed });
    ASSERT_TRUE(server.next(Received::Disconnected));
    const auto again = server.next(Received::Identification);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->ok);
    EXPECT_EQ(gNetLinkUp, 1);
    EXPECT_EQ(connectionSlot(gNetConnection).name, "CENTRAL");
    EXPECT_EQ(connectionSlot(gNetConnection).seconds, 0);
}

} // namespace
} // namespace qz::test
