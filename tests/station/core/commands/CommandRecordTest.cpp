// Received command records: what each kind changes of the server's state, what it sends and logs,
// and that a record naming a camera, module, input or output out of range touches nothing.
#include "station/RemoteFakes.h"
#include "station/core/commands/CommandRecordHandler.h"

#include <gtest/gtest.h>

#include <functional>

namespace qz::test {
namespace {

// The mosaic as the records reach it.
class FakeMosaicControl : public MosaicControl {
public:
    void setTileEnabled(int tile, bool enabled) override
    {
        calls.push_back("enable " + std::to_string(tile) + " " + std::to_string(enabled));
    }
    void clearTile(int tile) override { calls.push_back("clear " + std::to_string(tile)); }
    // Only visibleTile is visible; the default of -1 makes every tile invisible.
    bool tileVisible(int tile) const override { return tile == visibleTile; }
    void returnToDefaultStyle() override { calls.push_back("default style"); }
    void qzShowCameraInputAlarm(int camera) override
    {
        calls.push_back("input alarm " + std::to_string(camera));
    }

    std::vector<std::string> calls;
    int visibleTile = -1;
};

class CommandRecords : public RemoteTest {
public:
    CommandRecords()
    {
        remotePorts().mosaic = &mosaic;
        // Slot 1 of the modules and slot 2 of its outputs are what records address as module 2,
        // output 3. The camera name's trailing space is trimmed in log lines ("Entrada").
        IoModuleConfig& module2 = gServer.gIoModuleConfig[1];
        module2.head.name = "Mod2";
        module2.output.name[2] = "Sirene";
        gServer.gServerConfig.camera.cameraName[5] = "Entrada ";
    }
    FakeMosaicControl mosaic;
};

struct RecordCase {
    const char* name;
    // given prepares state before the record is handled; expect checks the outcome against the
    // fixture.
    std::function<void()> given;
    CommandRecord record;
    std::function<void(CommandRecords&)> expect;
};

CommandRecord rec(
    int16_t kind, int16_t type, int16_t v1 = 0, int16_t v2 = 0, int16_t v3 = 0, std::string_view text = {})
{
    CommandRecord r;
    r.kind = kind;
    r.type = type;
    r.value1 = v1;
    r.value2 = v2;
    r.value3 = v3;
    r.setText(text);
    return r;
}

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordTable : public CommandRecords, public ::testing::WithParamInterface<RecordCase> { };

TEST_P(RecordTable, AppliesTheRecord)
{
    const RecordCase& c = GetParam();
    if (c.given) c.given();
    // The handler takes no arguments and reads the record from the global gCommandRecord.
    gCommandRecord = c.record;
    qzHandleCommandRecord();
    c.expect(*this);
}

const RecordCase kRecordCases[] = {
    { "OutputSwitchedOnByTheServer", nullptr, rec(1, 3, 1, 2),
        [](CommandRecords& t) {
            EXPECT_EQ(gServer.gIoModuleState[1].outputState[2], 1);
            EXPECT_EQ(gMosaic.gOutputsOnCount, 1);
            EXPECT_TRUE(t.links.sent.empty()); // the server's own change is not sent back
            EXPECT_EQ(t.logLines(),
                std::vector<std::string> { "'ANA' Ligou \"Sirene\" dispositivo \"Mod2\", Servidor:\"SRV\"" });
        } },
    { "OutputAlreadyInThatState",
        [] {
            gServer.gIoModuleState[1].outputState[2] = 1;
            gMosaic.gOutputsOnCount = 1;
        },
        rec(1, 3, 1, 2),
        [](CommandRecords& t) {
            EXPECT_EQ(gMosaic.gOutputsOnCount, 1);
            EXPECT_TRUE(t.logLines().empty());
        } },
    { "OutputOffBySchedule",
        [] {
            gServer.gIoModuleState[1].outputState[2] = 2;
            gMosaic.gOutputsOnCount = 1;
        },
        rec(1, 3, 3, 2),
        [](CommandRecords& t) {
            EXPECT_EQ(gServer.gIoModuleState[1].outputState[2], 0);
            EXPECT_EQ(gMosaic.gOutputsOnCount, 0);
            EXPECT_EQ(t.logLines(),
                std::vector<std::string> {
                    "'ANA' Desligou \"Sirene\" por horário dispositivo \"Mod2\", Servidor:\"SRV\"" });
        } },
    { "PtzAutoPanAndSpeed", nullptr, rec(2, 2, 1, 5, 7),
        [](CommandRecords&) {
            EXPECT_EQ(gServer.gServerConfig.ptz.autoPan[4], -1);
            EXPECT_EQ(gServer.gServerConfig.ptz.presetTour[4], 0);
            EXPECT_EQ(gServer.gServerConfig.ptz.speed[4], 7);
        } },
    { "PtzPresetTourOff", [] { gServer.gServerConfig.ptz.presetTour[4] = -1; }, rec(2, 25, 0, 5, 3),
        [](CommandRecords&) {
            EXPECT_EQ(gServer.gServerConfig.ptz.presetTour[4], 0);
            EXPECT_EQ(gServer.gServerConfig.ptz.speed[4], 3);
        } },
    { "PtzOtherTypeSetsOnlyTheSpeed", [] { gServer.gServerConfig.ptz.autoPan[4] = -1; }, rec(2, 3, 0, 5, 9),
        [](CommandRecords&) {
            EXPECT_EQ(gServer.gServerConfig.ptz.autoPan[4], -1);
            EXPECT_EQ(gServer.gServerConfig.ptz.speed[4], 9);
        } },
    { "AdjustmentBeginsOnTheServer", nullptr, rec(3, 10),
        [](CommandRecords&) { EXPECT_EQ(gServer.gServerState.adjustLock, 10); } },
    { "AdjustmentEndsAndWantedStreamsRestartAtTheCurrentQuality",
        [] {
            gServer.gServerState.adjustLock = 10;
            gRemote.gImageQuality = 25;
            gLink.gCameraOnNet[2] = { -1, 0 }; // stopped by the adjustment
            gLink.gCameraOnNet[3] = { -1, 1 }; // still running
        },
        rec(3, 9),
        [](CommandRecords& t) {
            EXPECT_EQ(gServer.gServerState.adjustLock, 9);
            ASSERT_EQ(t.links.commands(), std::vector<std::string> { "4/2" });
            EXPECT_EQ(t.links.sent[0].message.quality, 25);
            EXPECT_EQ(t.mosaic.calls, (std::vector<std::string> { "enable 1 1", "enable 2 1" }));
        } },
    { "PanelState", nullptr, rec(4, 0),
        [](CommandRecords&) { EXPECT_EQ(gServer.gServerState.panelState, 0); } },
    { "InputState", nullptr, rec(12, 3, 1, 16),
        [](CommandRecords&) { EXPECT_EQ(gServer.gIoModuleState[15].inputActive[2], 1); } },
    { "ArmMask", nullptr, rec(13, 0x55, 1),
        [](CommandRecords&) { EXPECT_EQ(gServer.gIoModuleState[0].armMask, 0x55); } },
    { "ModulePresent", nullptr, rec(14, 2, 1, 4, 1, "PORTA1XY resto"),
        [](CommandRecords&) {
            const IoModuleState& m = gServer.gIoModuleState[1];
            EXPECT_EQ(m.configured, -1);
            EXPECT_EQ(m.kind, 4);
            EXPECT_EQ(m.name, "PORTA1");
            EXPECT_EQ(m.extra, "XY");
            EXPECT_EQ(m.present, -1);
        } },
    { "ModuleGoneClearsItsPoints",
        [] {
            IoModuleState& m = gServer.gIoModuleState[1];
            m.armMask = 0xFF;
            m.armFlags = { 1, 1 };
            m.inputActive.fill(1);
            m.outputState.fill(2);
            m.pointFlags.fill(1);
        },
        rec(14, 2, 1, 4, 0),
        [](CommandRecords&) {
            const IoModuleState& m = gServer.gIoModuleState[1];
            EXPECT_EQ(m.present, 0);
            EXPECT_EQ(m.armMask, 0);
            EXPECT_EQ(m.armFlags, (std::array<uint8_t, 2> {}));
            EXPECT_EQ(m.inputActive, (std::array<uint8_t, 8> {}));
            EXPECT_EQ(m.outputState, (std::array<uint8_t, 8> {}));
            EXPECT_EQ(m.pointFlags, (std::array<uint8_t, 8> {}));
        } },
    { "ImageQuality", nullptr, rec(16, 75), [](CommandRecords&) { EXPECT_EQ(gRemote.gImageQuality, 75); } },
    { "ServiceFlag", nullptr, rec(10, 2, 1),
        [](CommandRecords&) { EXPECT_EQ(gServer.gServerState.serviceFlags[1], 1); } },
    { "ServerAsksToDropTheNetwork", nullptr, rec(11, 3),
        [](CommandRecords& t) {
            EXPECT_EQ(
                t.logLines(), std::vector<std::string> { "Desconexão solicitada pelo Servidor:\"SRV\"" });
        } },
    { "DropOfAModemThatIsNotConnected", nullptr, rec(11, 2),
        [](CommandRecords& t) { EXPECT_TRUE(t.logLines().empty()); } },
};

// Each instance is named after its case, so the names must be valid, unique test names.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordTable, ::testing::ValuesIn(kRecordCases),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST_F(CommandRecords, DisconnectRequestReachesTheLinkItNames)
{
    int hangups = 0;
    int disconnects = 0;
    gStationHooks.hangupModem = [&] { ++hangups; };
    gStationHooks.disconnectNetwork = [&] { ++disconnects; };

    // A drop of the modem link hangs up only while gModemConnected is -1. A drop of the network
    // disconnects only while the link is up, so the second 11/3 does nothing.
    receive(11, 2); // the modem is not connected
    EXPECT_EQ(hangups, 0);
    receive(11, 3);
    EXPECT_EQ(disconnects, 1);
    gLink.gModemConnected = -1;
    gLink.gNetLinkUp = 0;
    receive(11, 2);
    receive(11, 3);
    EXPECT_EQ(hangups, 1);
    EXPECT_EQ(disconnects, 1);
}

// Every record whose index lies outside its range, and every value that does not fit the byte
// it would be stored in.
TEST_F(CommandRecords, OutOfRangeRecordsTouchNothing)
{
    // Camera 4 is running with an image on visible tile 3, so a stray motion, signal or adjustment
    // record naming it would have something to act on.
    gLink.gCameraOnNet[4] = { -1, 1 };
    gMosaic.gCameraImageReady[4] = -1;
    mosaic.visibleTile = 3;
    // Besides indices out of range, these include values such as 256, 300, 999 and -32768 that do
    // not fit the field they would set. The list ends with kinds 0, 9, 15 and 99, which a received
    // record does not act on.
    const CommandRecord hostile[] = {
        rec(1, 0, 1, 2),
        rec(1, 9, 1, 2),
        rec(1, 3, 1, 0),
        rec(1, 3, 1, 17),
        rec(1, 3, 256, 2),
        rec(1, -1, 1, -1),
        rec(2, 2, 1, 0, 5),
        rec(2, 2, 1, 33, 5),
        rec(2, 2, 1, 5, 300),
        rec(2, 25, 1, -32768, 5),
        rec(3, 2, 33),
        rec(3, 2, 0),
        rec(4, 256),
        rec(4, -1),
        rec(5, 0, 1, 1, 2),
        rec(5, 33, 1, 1, 2),
        rec(5, -5, 1, 1, 2),
        rec(10, 1, 256),
        rec(10, 7, -1),
        rec(10, 9, 0, 0),
        rec(10, 9, 0, 33),
        rec(10, 10, 0, 33),
        rec(10, 10, 1, -1),
        rec(12, 0, 1, 2),
        rec(12, 9, 1, 2),
        rec(12, 3, 1, 17),
        rec(12, 3, 300, 2),
        rec(13, 1, 0),
        rec(13, 1, 17),
        rec(13, 256, 1),
        rec(14, 0, 1, 4, 1, "PORTA1XY"),
        rec(14, 17, 1, 4, 1, "PORTA1XY"),
        rec(14, 2, 1, 999, 1, "PORTA1XY"),
        rec(16, 0),
        rec(16, 101),
        rec(16, -20),
        rec(0, 1, 1, 1, 1),
        rec(9, 1, 1, 1, 1),
        rec(15, 5, 1),
        rec(99, 1, 1, 1, 1),
    };

    // State and configuration are compared as encoded bytes, so a change in any field is caught,
    // not just the fields checked by name.
    std::array<uint8_t, ServerState::kSize> state {};
    std::array<uint8_t, ServerConfig::kSize> config {};
    gServer.gServerState.encode(state);
    gServer.gServerConfig.encode(config);
    const auto modules = gServer.gIoModuleState;
    const auto net = gLink.gCameraOnNet;
    const auto quality = gRemote.gImageQuality;

    for (const CommandRecord& r : hostile) {
        gCommandRecord = r;
        qzHandleCommandRecord();
    }

    std::array<uint8_t, ServerState::kSize> stateAfter {};
    std::array<uint8_t, ServerConfig::kSize> configAfter {};
    gServer.gServerState.encode(stateAfter);
    gServer.gServerConfig.encode(configAfter);
    EXPECT_EQ(stateAfter, state);
    EXPECT_EQ(configAfter, config);
    for (std::size_t m = 0; m < modules.size(); ++m) {
        std::array<uint8_t, IoModuleState::kSize> before {}, after {};
        modules[m].encode(before);
        gServer.gIoModuleState[m].encode(after);
        EXPECT_EQ(after, before) << "module " << m + 1;
    }
    EXPECT_EQ(gLink.gCameraOnNet, net);
    EXPECT_EQ(gRemote.gImageQuality, quality);
    EXPECT_EQ(gMosaic.gCameraAlarmPending, (PerCamera<int16_t> {}));
    for (int camera = 1; camera <= 32; ++camera)
        EXPECT_EQ(gMosaic.gCameraSignalOk[static_cast<std::size_t>(camera)], -1);
    EXPECT_EQ(recording.flag, 0);
    EXPECT_TRUE(links.sent.empty());
    EXPECT_TRUE(mosaic.calls.empty());
    EXPECT_TRUE(alerts.log.empty());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(CommandRecords, InputAlarmOfAVisibleCameraSwitchesItOnAndWaitsForItsImage)
{
    // For kind 5 the camera travels in type (camera 6). The server's tables store it at slot 5,
    // while the mosaic's per-camera tables use index 6.
    receive(5, 6, /*input*/ 3, /*active*/ 1, /*module*/ 2);

    EXPECT_EQ(gServer.gServerState.inputAlarm[5], -1);
    EXPECT_EQ(gServer.gServerState.inputAlarmDevice[5], 2);
    EXPECT_EQ(gServer.gServerState.inputAlarmInput[5], 3);
    EXPECT_EQ(gMosaic.gCameraAlarmPending[6], -1);
    ASSERT_EQ(links.commands(), std::vector<std::string> { "4/6" });
    EXPECT_EQ(links.sent[0].message.quality, 50);
    // The image request at quality 50 was sent, so camera 6 is marked wanted and running.
    EXPECT_EQ(gLink.gCameraOnNet[6], (NetCameraState { -1, 1 }));
    // The indicator comes with the camera's next drawn image, not now.
    EXPECT_TRUE(alerts.calls("input 1").empty());
    // Camera 6 is shown on tile 5, which is enabled.
    EXPECT_EQ(mosaic.calls, std::vector<std::string> { "enable 5 1" });
    // Local recording starts.
    EXPECT_EQ(recording.flag, 1);
    EXPECT_TRUE(panels.visible["Rec"]);
    EXPECT_EQ(logLines(), std::vector<std::string> { "'ANA' Inicio gravação por operador Servidor:\"SRV\"" });
}

TEST_F(CommandRecords, InputAlarmOfACameraTheUserMayNotSeeIsShownAtOnce)
{
    // Without view permission no image is awaited, so no request is sent and the camera's input
    // alarm is shown at once.
    gUserAccount.cameras[5] = 0;
    receive(5, 6, 3, 1, 2);

    EXPECT_TRUE(links.sent.empty());
    EXPECT_EQ(mosaic.calls, std::vector<std::string> { "input alarm 6" });
    EXPECT_EQ(gMosaic.gCameraAlarmPending[6], -1);
    EXPECT_EQ(recording.flag, 1);
}

TEST_F(CommandRecords, PanicAndAlarmReturnToTheDefaultStyleRaiseTheirBannersAndRecord)
{
    receive(6, 4, /*input*/ 7, /*active*/ 1, /*module*/ 3);
    EXPECT_EQ(gServer.gServerState.panicFlag, -1);
    EXPECT_EQ(gServer.gServerState.panicDevice, 3);
    EXPECT_EQ(gServer.gServerState.panicInput, 7);
    // The panic names camera 4 in its type, so an image request for camera 4 is sent; module 3 and
    // input 7 go to the banner.
    EXPECT_EQ(links.commands(), std::vector<std::string> { "4/4" });
    EXPECT_EQ(alerts.calls("panic"), std::vector<std::string> { "panic 1 3 7" });
    EXPECT_EQ(mosaic.calls.front(), "default style");
    EXPECT_EQ(recording.flag, 1);

    // Kind 7 carries the input in type, not a camera.
    receive(7, /*input*/ 5, /*active*/ 1, /*module*/ 9);
    EXPECT_EQ(gServer.gServerState.alarmFlag, -1);
    EXPECT_EQ(gServer.gServerState.alarmDevice, 9);
    EXPECT_EQ(gServer.gServerState.alarmInput, 5);
    EXPECT_EQ(alerts.calls("alarm"), std::vector<std::string> { "alarm 1 9 5" });
    EXPECT_EQ(logLines().size(), 2u); // recording started by each
}

TEST_F(CommandRecords, MessageRaisesTheErrorBannerWithoutStoppingRecording)
{
    recording.flag = 1;
    receive(8, 0, 0, 0, 0, "Disco cheio no servidor");
    // The message is passed with 0 as the second argument, so recording is not stopped.
    EXPECT_EQ(alerts.calls("error"), std::vector<std::string> { "error Disco cheio no servidor 0" });
    EXPECT_EQ(recording.flag, 1);
}

TEST_F(CommandRecords, MotionIsShownOnlyOnAVisibleWantedCameraWithAnImage)
{
    struct Case {
        bool ready, visible, idle, wanted, shown;
    };
    const Case cases[] = {
        { true, true, true, true, true },
        { false, true, true, true, false },
        { true, false, true, true, false },
        { true, true, false, true, false },
        { true, true, true, false, false },
    };
    for (const Case& c : cases) {
        alerts.log.clear();
        // Each case clears one condition. The image must be ready, the tile visible, no adjustment
        // under way (9 as opposed to 10) and the camera wanted; only the first case has all four.
        gMosaic.gCameraImageReady[9] = c.ready ? -1 : 0;
        mosaic.visibleTile = c.visible ? 8 : -1;
        gServer.gServerState.adjustLock = c.idle ? 9 : 10;
        gLink.gCameraOnNet[9].requested = c.wanted ? -1 : 0;
        receive(10, 9, 1, 9);
        EXPECT_EQ(alerts.calls("move"),
            c.shown ? (std::vector<std::string> { "move 1 9", "move timer" }) : std::vector<std::string> {});
    }
}

TEST_F(CommandRecords, VideoSignalLostAndBack)
{
    receive(10, 10, 0, 6);
    EXPECT_EQ(gMosaic.gCameraSignalOk[6], 0);
    // Losing the signal of camera 6 clears its tile 5, returns to the default style and raises the
    // signal indicator on tile 5.
    EXPECT_EQ(mosaic.calls, (std::vector<std::string> { "clear 5", "default style" }));
    EXPECT_EQ(alerts.calls("signal"), std::vector<std::string> { "signal 1 5" });
    EXPECT_EQ(gMosaic.gSignalAlertCleared[6], 0);

    receive(10, 10, 1, 6);
    EXPECT_EQ(gMosaic.gCameraSignalOk[6], -1);
    EXPECT_EQ(logLines(),
        std::vector<std::string> {
            "'ANA' Reestabelecido o sinal de vídeo da câmera: Entrada, Servidor:\"SRV\"" });
}

TEST_F(CommandRecords, SpeakerPlaysOnlyWhileItsPanelIsShown)
{
    gMosaic.gMotionSoundOn = 0;
    // Type 20 here only refreshes the panels, and type 8 plays nothing while the speaker panel is
    // hidden.
    receive(10, 20); // any other type refreshes the panels
    receive(10, 8);
    EXPECT_TRUE(alerts.calls("sound").empty());

    gMosaic.gMotionSoundOn = -1;
    gStationConfig.soundEnabled = -1;
    receive(10, 20);
    EXPECT_TRUE(panels.visible["FalanteDm"]);
    receive(10, 8);
    // With motion sound on and sound enabled, the refresh shows the speaker panel, and type 8 then
    // plays NORV_SD5.SYS once.
    EXPECT_EQ(alerts.calls("sound"), std::vector<std::string> { "sound 1 0 \\SYSTEM\\NORV_SD5.SYS" });
}

TEST_F(CommandRecords, AdjustmentAllowedOpensThePictureWindowForAWantedCamera)
{
    std::vector<int> shown;
    remotePorts().showPictureAdjust = [&](int camera) { shown.push_back(camera); };
    gLink.gCameraOnNet[4].requested = -1;
    // Camera 4 is wanted and no other station holds the adjustment, so its picture window opens.
    // Camera 5 is not wanted, and once adjustLock is 10 camera 4 is refused too.
    receive(3, 2, 4);
    receive(3, 2, 5); // not wanted
    gServer.gServerState.adjustLock = 10;
    receive(3, 2, 4); // another station adjusts
    EXPECT_EQ(shown, std::vector<int> { 4 });
}

} // namespace
} // namespace qz::test
