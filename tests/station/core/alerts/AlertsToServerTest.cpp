// Alerts and keys end to end against the test recording server over loopback: the server's alarm,
// panic, message and video-loss records raise their banners and indicators with the alert sound,
// the operator's right-clicks go back as acknowledgements, and keys steer a movable camera.
#include "peers/RecordingServer.h"
#include "tests/station/core/link/LinkFixture.h"

#include "station/core/EventLog.h"
#include "station/core/alerts/AlertFakes.h"
#include "station/core/commands/CommandRecordHandler.h"
#include "station/core/keys/KeyboardPtz.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/messages/StationMessages.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

using peers::Received;
using peers::RecordingServer;
using peers::ServerSetup;

class AlertsToServerTest : public LinkTest {
protected:
    AlertsToServerTest()
        : server(serverSetup())
    {
        // These credentials match the only account in serverSetup.
        typeAtLogin("OPERADOR", "NORV2000");
        setAccountClock([] { return DateTime { 2010, 3, 5, 12, 0, 0 }; });
        // A camera counts as on the network ({-1, 1}) only when the image request at quality 50 is
        // sent, that is, when send returns 1.
        gPostConnectHooks.startCameraStream = [](int camera) {
            const int32_t socket = connectionSlot(gLink.gNetConnection).socket;
            if (transportLinks().send(StationLink::Network, *imageRequestMessage(camera, 50), socket) == 1)
                gLink.gCameraOnNet[static_cast<std::size_t>(camera)] = { -1, 1 };
        };
        gLinkHooks.handleCommandRecord = [] { qzHandleCommandRecord(); };
        gLinkHooks.playSound = [](const std::string& file) { qzPlaySound(1, 0, "\\SYSTEM\\" + file); };
        gPostConnectHooks.playSound
            = [](int sound) { qzPlaySound(1, 0, "\\SYSTEM\\NORV_SD" + std::to_string(sound) + ".SYS"); };
        // The ports are reset first so that only the alert routines are installed for this
        // fixture.
        remotePorts() = RemotePorts {};
        remotePorts().alerts = &master;
        setStationSound(&audio);
        gStationConfig.soundEnabled = -1;
        // The 32 tiles cycle through the four rectangles of tileRect(2, …), and only tiles 0–3 are
        // visible. Camera 4's video loss therefore lands on visible tile 3.
        for (int tile = 0; tile < kMosaicTiles; ++tile)
            gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)]
                = MosaicTile { *tileRect(2, tile % 4), tile < 4, true };
        gMosaic.gInputAlarmShown.fill(0);
        gMosaic.gSignalAlertCleared.fill(-1);
        gMosaic.gCameraSignalOk.fill(-1);
        resetKeyboardControl();
        qzAccessEventLog(EventLogCreate, "", "");
    }
    ~AlertsToServerTest() override
    {
        remotePorts() = RemotePorts {};
        setStationSound(nullptr);
        setAccountClock(nullptr);
        for (auto& t : gMosaic.gMosaicTiles)
            t = MosaicTile {};
    }

    // Module slot 0 and input slot 2 are what the records address as module 1, input 3. Camera
    // slot 1 (camera 2) is the movable one the key test steers.
    static ServerSetup serverSetup()
    {
        ServerSetup setup = ServerSetup::withCameras(4);
        setup.computerName = "CENTRAL";
        setup.accounts.push_back(peers::fullAccount("OPERADOR", "NORV2000"));
        setup.ioModulesInUse = true;
        setup.modules[0].present = true;
        setup.modules[0].enabled = true;
        setup.modules[0].shortName = "PORTA";
        setup.modules[0].name = "PORTA";
        setup.modules[0].inputNames[2] = "Sensor3";
        setup.cameras[1].ptz = true;
        setup.cameras[1].movable = true;
        setup.cameras[1].ptzKind = 50;
        setup.cameras[1].ptzSpeed = 2;
        return setup;
    }

    void connect()
    {
        ASSERT_TRUE(connectFromAddressBook(server));
    }

    void send(int16_t kind, int16_t type, std::array<int16_t, 8> values, std::string text = {})
    {
        // ASSERT_TRUE inside this helper ends only the helper, not the calling test.
        ASSERT_TRUE(server.sendCommandRecord({ kind, type, values, std::move(text) }));
    }

    // The next command record the server received, as "kind/type/value1/value2/value3".
    std::string nextRecord()
    {
        const auto received = server.next(Received::CommandRecord);
        // Returns "none" when nothing is received and "bad" when the data does not decode, so a
        // failure shows as a mismatched string.
        if (!received) return "none";
        const auto r = CommandRecord::decode(received->data);
        if (!r) return "bad";
        return std::to_string(r->kind) + "/" + std::to_string(r->type) + "/" + std::to_string(r->value1) + "/"
            + std::to_string(r->value2) + "/" + std::to_string(r->value3);
    }

    RecordingServer server;
    FakeWaveAudio audio;
    MasterAlerts master;
};

TEST_F(AlertsToServerTest, ServerAlertsAreShownSoundedAndAcknowledged)
{
    connect();
    // Connecting plays the one-shot NORV_SD3.SYS through gPostConnectHooks.playSound.
    EXPECT_EQ(audio.take(), std::vector<std::string>({ "Open NORV_SD3.SYS", "Play" })) << "connected";

    send(7, 3, { 1, 1 }); // alarm of input 3 of module 1
    ASSERT_TRUE(pumpUntil([&] { return master.TmAlertAlarm().active(); }));
    EXPECT_EQ(master.indicator(AlertIndicatorKind::AlarmBanner).text, "ALARME: (PORTA - Sensor3)");
    // The repeating alert sound closes the one-shot connection sound and takes over.
    EXPECT_EQ(audio.take(), std::vector<std::string>({ "Close", "Open NORV_SD1.SYS", "Play" }))
        << "the alert sound takes over from the connection's";

    // Two records back to back: the second is as a rule received before the first is fetched.
    send(6, 2, { 3, 1, 1 }); // panic on camera 2, input 3 of module 1
    send(8, 0, {}, "Disco cheio");
    ASSERT_TRUE(pumpUntil([&] { return master.TmAlertPanic().active() && master.errorBannerBlinking(); }));
    send(10, 10, { 0, 4 }); // camera 4 has lost its video signal
    // The signal record names camera 4, and waiting on its 1-based table entry means the record
    // has been handled. The indicator lands on tile 3.
    ASSERT_TRUE(pumpUntil([&] { return gMosaic.gSignalAlertCleared[4] == 0; }));
    EXPECT_TRUE(master.indicator(AlertIndicatorKind::VideoLoss, 3).frameShown);
    EXPECT_TRUE(audio.take().empty()) << "the alert sound goes on";

    // Five clicks on tile 3 produce only four records: error, panic, alarm, then the tile's own
    // video loss. The fifth click finds nothing left to acknowledge.
    for (int i = 0; i < 5; ++i)
        master.acknowledgeFromTile(3);
    EXPECT_EQ(nextRecord(), "15/8/3/0/0");
    EXPECT_EQ(nextRecord(), "15/6/3/0/0");
    EXPECT_EQ(nextRecord(), "15/7/3/0/0");
    EXPECT_EQ(nextRecord(), "15/17/3/0/0");
    EXPECT_EQ(gSound.gSoundPlaying, 0);

    // The log on disk uses the login name and the server's computer name, not the fixture
    // defaults.
    const std::string log = readFile(eventLogPath(gStationConfig.logIndex));
    EXPECT_NE(log.find("'OPERADOR' Alarme dispositivo \"PORTA\" \"Sensor3\", Servidor:\"CENTRAL\""),
        std::string::npos);
    EXPECT_NE(log.find("'OPERADOR' ALERTA: Disco cheio, Servidor:\"CENTRAL\""), std::string::npos);
}

TEST_F(AlertsToServerTest, KeysSteerTheMovableCamera)
{
    connect();
    gMosaic.gCurrentCamera = 2;
    // The second Right key-down sends nothing; the press sends a start record (value1 1) and the
    // release a stop record (value1 0).
    PctImagem_KeyDown(1, VkRight, 0);
    PctImagem_KeyDown(1, VkRight, 0);
    PctImagem_KeyUp(1, VkRight, 0);
    PctImagem_KeyDown(1, VkControl, CtrlMask);
    // Ctrl with the digit 3 sends a kind 9 record carrying 3 in value1.
    PctImagem_KeyDown(1, Vk0 + 3, CtrlMask);
    PctImagem_KeyUp(1, VkControl, 0);
    EXPECT_EQ(nextRecord(), "2/12/1/2/2");
    EXPECT_EQ(nextRecord(), "2/12/0/2/2");
    EXPECT_EQ(nextRecord(), "9/0/3/0/0");
}

} // namespace
} // namespace qz::test
