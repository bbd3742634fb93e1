// The station's senders towards the server: camera streams, outputs, control-panel requests and
// PTZ commands, and the server status panels.
#include "station/RemoteFakes.h"
#include "station/core/MasterState.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/commands/OutputState.h"
#include "station/core/commands/ServerRequests.h"
#include "station/core/commands/ServerStatusPanels.h"
#include "station/core/postconnect/LinkWatch.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

// Tests the station's senders: the camera stream switch, output switching, server status panels,
// panel requests, PTZ commands and picture-adjust asks. The Senders fixture routes mosaic tile
// calls into a TileLog and sets gAppState to 2, while `links` and `panels` from RemoteTest capture
// what would go to the server and the screen. StreamTable runs each StreamCase row through
// qzSetCameraStream for camera 3. It then checks the sent commands, the camera's network and modem
// state afterwards, the tile calls and any failure text. Each test starts from a fresh fixture, so
// globals set in one test do not reach another.
class Senders : public RemoteTest {
protected:
    Senders()
    {
        remotePorts().mosaic = &tiles;
        gMaster.gAppState = 2; // status lines reach the panel "Mensagem"
    }
    // Records every mosaic call made through remotePorts().mosaic; as a member it lives exactly as
    // long as the pointer the constructor hands out.
    TileLog tiles;
};

struct StreamCase {
    const char* name;
    // 1 selects the modem link; any other value, 2 in the table, selects the network link, as the
    // checks below show.
    uint8_t linkKind;
    NetCameraState net; // camera 3 before (network)
    int16_t modem; // camera 3 before (modem)
    // Passed straight to qzSetCameraStream as its last three arguments, with -1 meaning yes and 0
    // no.
    int16_t on, clear, keep;
    // What the fake link returns for every send: 1 is an accepted send and 0 a refused one in the
    // table.
    int16_t sendResult;
    // "4/3" is command 4 for camera 3; switching on uses command 4 and switching off command 7.
    std::vector<std::string> sent; // command/slot
    NetCameraState netAfter;
    int16_t modemAfter;
    // Expected mosaic calls; camera 3 appears as tile 2 in every row.
    std::vector<std::string> tileCalls;
    // Expected status text, empty when the send was accepted.
    std::string failure;
};

// Lets gtest name a failing parameter by its row name instead of dumping the struct's bytes.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamTable : public Senders, public ::testing::WithParamInterface<StreamCase> { };

TEST_P(StreamTable, SwitchesTheStream)
{
    const StreamCase& c = GetParam();
    gLink.gLinkKind = c.linkKind;
    gLink.gCameraOnNet[3] = c.net;
    gLink.gCameraOnModem[3] = c.modem;
    // Applies to every send in this test, so a refused row refuses all of them.
    links.result = c.sendResult;
    gRemote.gImageQuality = 75;
    // Nonzero markers: a refusal must reset the chosen link's marker to 0, for example
    // NetworkOnRefused leaves gLastNetEvent at 0 while NetworkOn keeps 7098.
    gLink.gLastNetEvent = 7098;
    gLink.gLastModemEvent = 7098;

    qzSetCameraStream(3, c.on, c.clear, c.keep);

    EXPECT_EQ(links.commands(), c.sent);
    for (const SentMessage& m : links.sent) {
        EXPECT_EQ(m.link, c.linkKind == 1 ? StationLink::Modem : StationLink::Network);
        if (m.link == StationLink::Network) {
            // Every network message is expected on socket 77; modem messages carry no socket
            // check.
            EXPECT_EQ(m.socket, 77);
        }
        EXPECT_EQ(m.message.length, 1u);
        EXPECT_EQ(m.message.quality, m.message.command == 4 ? 75 : 0);
    }
    EXPECT_EQ(gLink.gCameraOnNet[3], c.netAfter);
    EXPECT_EQ(gLink.gCameraOnModem[3], c.modemAfter);
    EXPECT_EQ(tiles.calls, c.tileCalls);
    // A refusal is the link's status line, and the link's next event starts a new monitor line.
    const bool modem = c.linkKind == 1;
    EXPECT_EQ(modem ? gLink.gModemStatusText : gLink.gNetStatusText, c.failure);
    EXPECT_EQ(modem ? gLink.gLastModemEvent : gLink.gLastNetEvent, c.failure.empty() ? 7098 : 0);
    if (!c.failure.empty()) {
        EXPECT_EQ(panels.texts["Mensagem"], c.failure);
    }
}

// Refused rows leave the camera state as it was and make no tile calls, for example
// NetworkOffRefused keeps { -1, 1 }. A keep of -1 leaves the first network field as it was:
// NetworkOnKeepingTheRequest goes from { 0, 0 } to { 0, 1 } where NetworkOn reaches { -1, 1 }.
const StreamCase kStreamCases[] = {
    { "NetworkOn", 2, { 0, 0 }, 0, -1, 0, 0, 1, { "4/3" }, { -1, 1 }, 0, { "enable 2" }, "" },
    { "NetworkOnAlreadySentSendsNothing", 2, { -1, 1 }, 0, -1, 0, 0, 1, {}, { -1, 1 }, 0, { "enable 2" },
        "" },
    { "NetworkOnKeepingTheRequest", 2, { 0, 0 }, 0, -1, 0, -1, 1, { "4/3" }, { 0, 1 }, 0, { "enable 2" },
        "" },
    { "NetworkOnRefused", 2, { 0, 0 }, 0, -1, 0, 0, 0, { "4/3" }, { 0, 0 }, 0, {}, "Network: fail #0004." },
    { "NetworkOffClearingTheTile", 2, { -1, 1 }, 0, 0, -1, 0, 1, { "7/3" }, { 0, 0 }, 0,
        { "clear 2", "disable 2" }, "" },
    { "NetworkOffKeepingTheRequest", 2, { -1, 1 }, 0, 0, 0, -1, 1, { "7/3" }, { -1, 0 }, 0, {}, "" },
    { "NetworkOffNotSentSendsNothing", 2, { -1, 0 }, 0, 0, 0, 0, 1, {}, { 0, 0 }, 0, {}, "" },
    { "NetworkOffRefused", 2, { -1, 1 }, 0, 0, -1, 0, 0, { "7/3" }, { -1, 1 }, 0, {},
        "Network: fail #0007." },
    { "ModemOn", 1, { 0, 0 }, 0, -1, 0, 0, 1, { "4/3" }, { 0, 0 }, -1, { "enable 2" }, "" },
    { "ModemOnRefused", 1, { 0, 0 }, 0, -1, 0, 0, 0, { "4/3" }, { 0, 0 }, 0, {},
        "Communication: fail #0004." },
    { "ModemOffKeepsTheTile", 1, { 0, 0 }, -1, 0, 0, -1, 1, { "7/3" }, { 0, 0 }, 0, {}, "" },
    { "ModemOffClearingTheTile", 1, { 0, 0 }, -1, 0, -1, -1, 1, { "7/3" }, { 0, 0 }, 0,
        { "clear 2", "disable 2" }, "" },
    { "ModemOffRefused", 1, { 0, 0 }, -1, 0, -1, 0, 0, { "7/3" }, { 0, 0 }, -1, {},
        "Communication: fail #0007." },
};

// Uses each row's name as the test name, so names must stay unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Links, StreamTable, ::testing::ValuesIn(kStreamCases),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST_F(Senders, StreamOfACameraOutOfRangeSendsNothing)
{
    // Cameras 0 and 33 lie on both sides of the range the stream switch accepts.
    qzSetCameraStream(0, -1, 0, 0);
    qzSetCameraStream(33, -1, 0, 0);
    EXPECT_TRUE(links.sent.empty());
    EXPECT_TRUE(tiles.calls.empty());
}

TEST_F(Senders, OutputSwitchedTwiceFromTheStationSendsOnce)
{
    FakeLeftBar bar;
    remotePorts().leftBar = &bar;
    gMaster.gToolBarVerticalLoaded = -1;
    gServer.gIoModuleConfig[0].head.name = "M1";
    gServer.gIoModuleConfig[0].output.name[0] = "Luz";
    gServer.gIoModuleConfig[0].output.name[1] = "Porta";

    qzSetOutputState(1, 1, 1, 0);
    // The repeated call matches the current state, so it adds no record and no log line: five
    // calls give four records.
    qzSetOutputState(1, 1, 1, 0);
    EXPECT_TRUE(bar.panels["Output_Serv"]);
    qzSetOutputState(1, 1, 2, 0);
    // Both outputs of module 1 are now on.
    EXPECT_EQ(gMosaic.gOutputsOnCount, 2);
    qzSetOutputState(0, 1, 1, 0);
    EXPECT_TRUE(bar.panels["Output_Serv"]);
    qzSetOutputState(0, 1, 2, 0);
    EXPECT_FALSE(bar.panels["Output_Serv"]);
    EXPECT_EQ(gMosaic.gOutputsOnCount, 0);

    const auto records = links.records();
    ASSERT_EQ(records.size(), 4u);
    const CommandRecord& first = records[0];
    // The first record is the Luz switch-on: kind 1, type 1, first value 1, second value 1.
    EXPECT_EQ((std::array<int16_t, 4> { first.kind, first.type, first.value1, first.value2 }),
        (std::array<int16_t, 4> { 1, 1, 1, 1 }));
    EXPECT_EQ(first.trimmedText(), "0");
    // The third record is the Luz switch-off, carrying 0 as its first value.
    EXPECT_EQ(records[2].value1, 0);
    // One log line per accepted change, in call order, naming the station user, the output, the
    // module and the server.
    EXPECT_EQ(logLines(),
        (std::vector<std::string> { "'ANA' Ligou \"Luz\" dispositivo \"M1\", Servidor:\"SRV\"",
            "'ANA' Ligou \"Porta\" dispositivo \"M1\", Servidor:\"SRV\"",
            "'ANA' Desligou \"Luz\" dispositivo \"M1\", Servidor:\"SRV\"",
            "'ANA' Desligou \"Porta\" dispositivo \"M1\", Servidor:\"SRV\"" }));
}

TEST_F(Senders, OutputOnBySchedule)
{
    gServer.gIoModuleState[0].outputState[0] = 2;
    qzSetOutputState(1, 1, 1, 0); // on already, by schedule: left as it is, still sent
    EXPECT_EQ(gServer.gIoModuleState[0].outputState[0], 2);
    EXPECT_EQ(gMosaic.gOutputsOnCount, 0);
    qzSetOutputState(0, 1, 1, 0); // a plain off does not end a scheduled on
    EXPECT_EQ(gServer.gIoModuleState[0].outputState[0], 2);
    // State 3 clears the scheduled on back to 0.
    qzSetOutputState(3, 1, 1, 0);
    EXPECT_EQ(gServer.gIoModuleState[0].outputState[0], 0);
    EXPECT_EQ(gMosaic.gOutputsOnCount, 0); // never below 0
    // All three calls are sent, even the two that leave the scheduled state alone.
    EXPECT_EQ(links.records().size(), 3u);
    // Only one of the three calls writes a log line.
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(Senders, ServerStatusPanels)
{
    FakeLeftBar bar;
    remotePorts().leftBar = &bar;
    gServer.gServerState.serviceFlags = { 1, 0, 1, 0, 1, 0, 1 };
    gServer.gServerConfig.camera.seqAnalogEnabled = 1;
    gServer.gServerConfig.camera.seqAnalogOption = 2;
    gStationConfig.soundEnabled = -1;
    gMosaic.gMotionSoundOn = 0;

    qzUpdateServerStatusPanels(); // the bar is not loaded
    EXPECT_TRUE(bar.panels.empty());

    // -1 marks the vertical toolbar as loaded, which the first call above lacked.
    gMaster.gToolBarVerticalLoaded = -1;
    qzUpdateServerStatusPanels();
    EXPECT_EQ(bar.panels,
        (std::map<std::string, bool> { { "Web_Serv", true }, { "Rec_Serv", false }, { "Input_Serv", true },
            { "SeqDig_Serv", false }, { "SeqAnal_Serv", true }, { "FalanteDm_Serv", false } }));
    EXPECT_EQ(bar.buttons,
        (std::map<std::string, std::string> { { "SeqAnl", "11" }, { "AvisoSonoroDeteccao", "10" } }));
    EXPECT_FALSE(panels.visible["FalanteDm"]);

    // A board whose sequencer the station does not drive leaves the button alone.
    bar.buttons.clear();
    gServer.gServerState.boardModel[0] = 21;
    gStationConfig.soundEnabled = 0;
    qzUpdateServerStatusPanels();
    EXPECT_TRUE(bar.buttons.empty());
}

TEST_F(Senders, SpeakerPanelFollowsTheLinkAndTheSoundSwitch)
{
    struct Case {
        int16_t motionSound, modem, net, sound;
        bool shown;
    };
    // Expected results: with motion sound on, a modem link shows the speaker even with sound off,
    // while a network link shows it only with sound on. Motion sound off or no link hides it.
    const Case cases[] = {
        { -1, -1, 0, 0, true },
        { -1, 0, 1, -1, true },
        { -1, 0, 1, 0, false },
        { 0, -1, 1, -1, false },
        { -1, 0, 0, -1, false },
    };
    for (const Case& c : cases) {
        gMosaic.gMotionSoundOn = c.motionSound;
        gLink.gModemConnected = c.modem;
        gLink.gNetConnection = c.net;
        gStationConfig.soundEnabled = c.sound;
        qzUpdateServerStatusPanels();
        EXPECT_EQ(panels.visible["FalanteDm"], c.shown);
        // The remote state mirrors what the panel shows.
        EXPECT_EQ(gRemote.gSpeakerPanelShown, c.shown);
    }
}

TEST_F(Senders, PanelRequestWhileOneIsPendingOnlyPassesTheDateAndTime)
{
    int waits = 0;
    // Counts each request that is actually sent.
    remotePorts().panelRequestSent = [&] { ++waits; };
    qzSendPanelRequest(1024);
    // With busy set, 1792 is dropped while 2048 still goes out, which is why `waits` reaches 2.
    gRemote.gPanelRequestBusy = 1;
    qzSendPanelRequest(1792);
    qzSendPanelRequest(2048);
    ASSERT_EQ(links.sent.size(), 2u);
    // Panel requests are command 48, with the request code as the value and no payload.
    EXPECT_EQ(links.sent[0].message.command, 48);
    EXPECT_EQ(links.sent[0].message.value, 1024);
    EXPECT_EQ(links.sent[0].message.length, 0u);
    EXPECT_EQ(links.sent[0].socket, 77);
    EXPECT_EQ(links.sent[1].message.value, 2048);
    EXPECT_EQ(waits, 2);

    // Link kind 1 routes the next request over the modem.
    gLink.gLinkKind = 1;
    gRemote.gPanelRequestBusy = 0;
    qzSendPanelRequest(2304);
    EXPECT_EQ(links.sent.back().link, StationLink::Modem);
}

TEST_F(Senders, PtzCommandOnlyForAWantedEnabledMovableCamera)
{
    gServer.gServerState.cameraEnabled[6] = 1;
    gServer.gServerConfig.camera.cameraMovable[6] = 1;
    gServer.gServerConfig.ptz.speed[6] = 4;
    gLink.gCameraOnNet[7].requested = -1;

    // Camera 7 is read at index 6 of the server arrays but at index 7 of gCameraOnNet. The record
    // carries kind 2, type 21, 1, camera 7, speed 4 and argument 12.
    qzSendPTZCommand(7, 21, 12, 1);
    ASSERT_EQ(links.records().size(), 1u);
    const CommandRecord r = links.records()[0];
    EXPECT_EQ((std::array<int16_t, 6> { r.kind, r.type, r.value1, r.value2, r.value3, r.value4 }),
        (std::array<int16_t, 6> { 2, 21, 1, 7, 4, 12 }));

    links.sent.clear();
    // Each of the following four calls misses exactly one condition: camera 0, camera not
    // requested, not movable, not enabled.
    qzSendPTZCommand(0, 2, 0, 1);
    gLink.gCameraOnNet[7].requested = 0;
    qzSendPTZCommand(7, 2, 0, 1);
    gLink.gCameraOnNet[7].requested = -1;
    gServer.gServerConfig.camera.cameraMovable[6] = 0;
    qzSendPTZCommand(7, 2, 0, 1);
    gServer.gServerConfig.camera.cameraMovable[6] = 1;
    gServer.gServerState.cameraEnabled[6] = 0;
    qzSendPTZCommand(7, 2, 0, 1);
    EXPECT_TRUE(links.sent.empty());
}

TEST_F(Senders, OnlyTheAnswerToThisStationsAdjustmentAskCounts)
{
    EXPECT_FALSE(takePictureAdjustAnswer(3)); // nothing asked: another station's answer
    qzAskPictureAdjust(3);
    ASSERT_EQ(links.records().size(), 1u);
    const CommandRecord ask = links.records()[0];
    // The ask record is kind 3, type 2, 0, camera 3.
    EXPECT_EQ(std::vector<int>({ ask.kind, ask.type, ask.value1, ask.value2 }), std::vector<int>({ 3, 2, 0, 3 }));
    EXPECT_FALSE(takePictureAdjustAnswer(4));
    EXPECT_TRUE(takePictureAdjustAnswer(3));
    EXPECT_FALSE(takePictureAdjustAnswer(3)); // once

    qzAskPictureAdjust(3);
    // Ending the link forgets the pending ask.
    qzNoteLinkEnded();
    EXPECT_FALSE(takePictureAdjustAnswer(3)); // asked on a link that has ended
}

} // namespace
} // namespace qz::test
