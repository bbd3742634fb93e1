// The post-connect sequence against the test recording server over loopback: the station's side
// is the network transport in client mode, its ticks run by the test, standing in for the
// connection engine around the sequence.
#include "station/core/postconnect/PostConnectFixture.h"

#include "peers/RecordingServer.h"
#include "station/core/FrameBuffers.h"
#include "station/core/MosaicState.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/postconnect/PostConnect.h"
#include "station/core/postconnect/StationNetLink.h"

namespace qz::test {
namespace {

using peers::Received;
using peers::RecordingServer;
using peers::ServerAccount;
using peers::ServerSetup;

class PostConnectServerTest : public LogonTest {
protected:
    PostConnectServerTest()
    {
        gBuffers.gSnapshotZipBuffer.allocate(kSnapshotZipBufferSize);
        gStationConfig.comm.computerName = "PORTARIA";
        gLink.gInteractiveLogon = -1;
        gLink.gAutoReconnect = 0;
        gLink.gNetConnection = 0;
        gLink.gNetLinkUp = 0;
        gLink.gModemState = 1;
        gMosaic.gCameraAlarmPending.fill(0);

        PostConnectHooks& h = gPostConnectHooks;
        h = PostConnectHooks {};
        h.linkPhase = [] { return uint8_t(3); };
        h.showLogin = [this] {
            ++loginsShown;
            FakeLoginView v;
            FrmLogin login(v);
            login.Form_Load();
            login.qzValidateLogin(typedUser, typedPassword);
            if (!login.closed()) static_cast<FakeTimer&>(login.TmLogin()).fire();
        };
        h.takeConnectionSlot = [](const std::string&, int32_t) { return int16_t(1); };
        h.setDefaultStyle = [this](uint8_t style) { defaultStyle = style; };
        h.setImageQuality = [this](uint8_t q) { quality = q; };
        // The camera's stream on: its request with the current quality.
        h.startCameraStream = [this](int camera) {
            link->send(StationLink::Network, *imageRequestMessage(camera, quality), link->socket());
        };
        h.recordingAtDrop = [] { return true; };
        h.startLocalRecording = [this] { ++recordingsStarted; };
        gStationHooks.layoutMosaic = [](uint8_t, uint8_t) {};
        gStationHooks.disconnectNetwork = [this] {
            link->finish();
            gLink.gNetConnection = 0;
            gLink.gNetLinkUp = 0;
            qzNoteLinkEnded();
        };
    }
    ~PostConnectServerTest() override
    {
        gPostConnectHooks = PostConnectHooks {};
        gBuffers.gSnapshotZipBuffer.release();
    }

    static ServerSetup twelveCameras()
    {
        ServerSetup s = ServerSetup::withCameras(12);
        s.computerName = "DVR:CENTRAL/1";
        ServerAccount ana;
        ana.name = "ANA";
        ana.password = "SENHA";
        ana.rights = { RightConnect };
        ana.cameras = { 5, 9 };
        s.accounts = { ana };
        return s;
    }

    // A new link to the server up to the snapshot, then the sequence.
    void connect(RecordingServer& server)
    {
        link = std::make_unique<StationNetLink>();
        ASSERT_TRUE(link->connectAndIdentify(server.port()));
        qzPostConnect(2, link->socket(), *link, *link);
    }

    std::unique_ptr<StationNetLink> link;
    std::string typedUser = "ANA";
    std::string typedPassword = "SENHA";
    int loginsShown = 0;
    int recordingsStarted = 0;
    uint8_t defaultStyle = 0;
    uint8_t quality = 0;
};

std::string identityText(const Received& r)
{
    return trimField(std::string(r.data.begin(), r.data.end()));
}

// 12 cameras, a user allowed to see 5 and 9: style 5, two requests at quality 50, the station's
// identity with the user, and the server's name cleaned.
TEST_F(PostConnectServerTest, LogonRequestsTheCamerasTheUserMaySeeAtQualityFifty)
{
    RecordingServer server(twelveCameras());
    ASSERT_TRUE(server.start());
    connect(server);

    EXPECT_EQ(loginsShown, 1);
    const auto identity = server.next(Received::StationIdentity);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->data.size(), 128u);
    EXPECT_EQ(identityText(*identity), "PORTARIA [ANA]");
    for (int camera : { 5, 9 }) {
        const auto request = server.next(Received::ImageRequest);
        ASSERT_TRUE(request) << camera;
        EXPECT_EQ(request->camera, camera);
        EXPECT_EQ(request->value, 50);
    }
    EXPECT_FALSE(server.next(Received::ImageRequest, 200));
    EXPECT_EQ(defaultStyle, 5);
    EXPECT_EQ(gStationConfig.mosaicStyle, 5);
    EXPECT_EQ(gStationConfig.selectedCamera, 5);
    EXPECT_EQ(gServer.gServerConfig.comm.computerName, "DVR CENTRAL 1");
    EXPECT_EQ(gLink.gNetLinkUp, 1);
    EXPECT_EQ(logLines().back(), "'ANA' Conectou com computador:\"DVR CENTRAL 1\" ");
    link->finish();
}

TEST_F(PostConnectServerTest, RefusedLogonEndsTheLinkWithAccessDenied)
{
    RecordingServer server(twelveCameras());
    ASSERT_TRUE(server.start());
    typedPassword = "ERRADA";
    connect(server);

    EXPECT_EQ(logLines().back(), "Acesso negado Servidor:\"DVR CENTRAL 1\"");
    ASSERT_TRUE(server.next(Received::Disconnected));
    EXPECT_FALSE(server.next(Received::StationIdentity, 200));
    EXPECT_FALSE(server.next(Received::ImageRequest, 200));
    EXPECT_EQ(gLink.gNetLinkUp, 0);
}

// The server stops answering the keep-alive while the station records; the station reconnects,
// logs the same user on without the window, and recording goes on.
TEST_F(PostConnectServerTest, KeepAliveLossReconnectsWithASilentLogon)
{
    RecordingServer server(twelveCameras());
    ASSERT_TRUE(server.start());
    connect(server);
    ASSERT_EQ(loginsShown, 1);
    ASSERT_TRUE(server.next(Received::StationIdentity));

    ASSERT_TRUE(server.silentUntilNextConnection());
    link->ticks(750 + 1);
    ASSERT_TRUE(server.next(Received::KeepAlive));
    link->ticks(750);
    ASSERT_TRUE(link->waitFor(7022));

    // What the connection engine does on 7022.
    gStationHooks.disconnectNetwork();
    gLink.gAutoReconnect = -1;
    gLink.gInteractiveLogon = 0;
    typedPassword = "no window is shown";
    connect(server);

    EXPECT_EQ(loginsShown, 1);
    const auto identity = server.next(Received::StationIdentity);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identityText(*identity), "PORTARIA [ANA]");
    EXPECT_EQ(recordingsStarted, 1);
    EXPECT_EQ(logLines().back(), "Inicio gravação por operador Servidor:\"DVR CENTRAL 1\"");
    EXPECT_EQ(gLink.gNetLinkUp, 1);
    link->finish();
}

} // namespace
} // namespace qz::test
