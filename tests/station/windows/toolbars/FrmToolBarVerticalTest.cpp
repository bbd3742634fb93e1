// The left bar's logic: what each opening enables and presses, the page arithmetic, the quality
// re-send on both links, camera buttons, the actions' rights, and which clicks close the bar.
#include "station/windows/toolbars/FrmToolBarVertical.h"

#include "station/core/MasterState.h"
#include "station/core/commands/OutputState.h"
#include "station/core/commands/ServerStatusPanels.h"
#include "station/windows/toolbars/ToolBarFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace qz::test {
namespace {

// Fixture for the left bar. Every link logs a labelled event, and the helpers read buttons by key
// or by 1-based position.
class VerticalBarTest : public ToolBarTest {
public:
    // The bar reads the link, style, camera and server globals when it is built, so each test sets
    // them before load.
    std::unique_ptr<FrmToolBarVertical> load()
    {
        VerticalBarLinks links;
        links.closeBar = [this] { events.push_back("close"); };
        links.recordButton = [this](bool pressed) { events.push_back(pressed ? "rec on" : "rec off"); };
        links.showConnectionMonitor = [this] { events.push_back("monitor"); };
        links.unloadConnectionMonitor = [this] { events.push_back("unload monitor"); };
        links.showPtzWindow = [this](int camera) { events.push_back("ptz " + std::to_string(camera)); };
        links.unloadPtzWindow = [this] { events.push_back("unload ptz"); };
        return std::make_unique<FrmToolBarVertical>(std::move(links));
    }

    // A missing key records a failure and returns a shared default button, so callers can read its
    // fields without a null check.
    static const BarButton& button(
        const FrmToolBarVertical& bar, VerticalToolbar which, const std::string& key)
    {
        const BarButton* b = bar.toolbar(which).find(key);
        EXPECT_TRUE(b) << key;
        static const BarButton none;
        return b ? *b : none;
    }
    // "10": enabled, not pressed.
    static std::string state(const BarButton& b)
    {
        // Each flag prints as a number, enabled first, then pressed.
        return std::to_string(b.enabled) + std::to_string(b.pressed);
    }
    static std::string state(const FrmToolBarVertical& bar, VerticalToolbar which, const std::string& key)
    {
        return state(button(bar, which, key));
    }
    // The pages enabled and the one pressed, as "4/2" (0: none pressed).
    static std::string pages(const FrmToolBarVertical& bar)
    {
        // Positions are 1-based. If several pages were pressed, the last one would be reported.
        int enabled = 0, pressed = 0;
        const BarButtons& p = bar.toolbar(VerticalToolbar::Pagina);
        for (int i = 1; i <= p.count(); ++i) {
            enabled += p.at(i).enabled;
            if (p.at(i).pressed) pressed = i;
        }
        return std::to_string(enabled) + "/" + std::to_string(pressed);
    }
    static int pressedStyle(const FrmToolBarVertical& bar)
    {
        // Returns the 1-based position of the first pressed style, or 0 if none is pressed.
        const BarButtons& s = bar.toolbar(VerticalToolbar::Estilo);
        for (int i = 1; i <= s.count(); ++i)
            if (s.at(i).pressed) return i;
        return 0;
    }
};

// While it exists, the bar sets gToolBarVerticalLoaded to -1 and registers itself as
// remotePorts().leftBar. Destroying it at the end of the scope must reset both, so no later code
// reaches a destroyed bar.
TEST_F(VerticalBarTest, LoadMarksTheBarLoadedUntilItUnloads)
{
    remotePorts().leftBar = nullptr;
    {
        auto bar = load();
        EXPECT_EQ(gMaster.gToolBarVerticalLoaded, -1);
        EXPECT_EQ(remotePorts().leftBar, bar.get());
    }
    EXPECT_EQ(gMaster.gToolBarVerticalLoaded, 0);
    EXPECT_EQ(remotePorts().leftBar, nullptr);
}

// With gNetConnection 0 only the style buttons are enabled. Style 2 is pressed, no page is enabled
// or pressed, and the server heading is hidden.
TEST_F(VerticalBarTest, OfflineEverythingButTheStylesIsDisabled)
{
    gLink.gNetConnection = 0;
    wantCameras(1, 2);
    gStationConfig.mosaicStyle = 2;
    auto bar = load();
    for (VerticalToolbar which : { VerticalToolbar::SelCamera, VerticalToolbar::Pagina,
             VerticalToolbar::Diversos, VerticalToolbar::VelComunication })
        for (const BarButton& b : bar->toolbar(which).buttons())
            EXPECT_FALSE(b.enabled) << b.key;
    for (const BarButton& b : bar->toolbar(VerticalToolbar::Estilo).buttons())
        EXPECT_TRUE(b.enabled) << b.key;
    EXPECT_EQ(pressedStyle(*bar), 2);
    EXPECT_FALSE(bar->serverHeadingShown());
    EXPECT_EQ(pages(*bar), "0/0");

    // Only the style buttons act: the style changes and the bar closes.
    bar->ToolbarEstilo_ButtonClick(6);
    EXPECT_EQ(gStationConfig.mosaicStyle, 6);
    EXPECT_EQ(events, std::vector<std::string> { "close" });
}

// firstTile and lastTile are -1 when opening lays out no page. Tiles are 0-based and camera c sits
// on tile c-1. Style 2 has four tiles per page, so camera 6 (tile 5) is on page 2 of 8, which
// covers tiles 4 to 7. Style 3 has eight, so camera 20 (tile 19) is on page 3, tiles 16 to 23.
struct PageCase {
    uint8_t style;
    uint8_t camera;
    const char* pages; // enabled / pressed
    int pressedStyle;
    int firstTile, lastTile; // of the page laid out
};

class VerticalPagesTest : public VerticalBarTest, public ::testing::WithParamInterface<PageCase> { };

// Tiles are read from the fixture's view. Styles 1, 6 and 7 enable no page and lay out nothing
// when the bar opens.
TEST_P(VerticalPagesTest, OpeningShowsTheSelectedCamerasPage)
{
    const PageCase& c = GetParam();
    gStationConfig.mosaicStyle = c.style;
    gStationConfig.selectedCamera = c.camera;
    auto bar = load();
    EXPECT_EQ(pages(*bar), c.pages);
    EXPECT_EQ(pressedStyle(*bar), c.pressedStyle);
    if (c.firstTile >= 0) {
        std::vector<int> expected;
        for (int t = c.firstTile; t <= c.lastTile; ++t)
            expected.push_back(t);
        EXPECT_EQ(view.shownTiles(), expected);
    } else {
        EXPECT_TRUE(view.shownTiles().empty()); // no layout on opening
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, VerticalPagesTest,
    ::testing::Values(PageCase { 7, 5, "0/0", 0, -1, -1 }, // single camera zoomed: as "Full"
        PageCase { 1, 5, "0/0", 1, -1, -1 }, PageCase { 2, 6, "8/2", 2, 4, 7 },
        PageCase { 3, 20, "4/3", 3, 16, 23 }, PageCase { 4, 9, "4/2", 4, 8, 15 },
        PageCase { 5, 32, "2/2", 5, 16, 31 }, PageCase { 6, 32, "0/0", 6, -1, -1 }));

// Describes a page clicked after opening with the given style and selected camera, and the tile
// range that page must lay out.
struct PageClick {
    uint8_t style;
    uint8_t camera;
    int page;
    int firstTile, lastTile;
};

class VerticalPageClickTest : public VerticalBarTest, public ::testing::WithParamInterface<PageClick> { };

// The selected camera keeps its place within the page: (2, 6, 3) lays out camera 10, (3, 8, 2)
// camera 16, (5, 16, 2) camera 32.
TEST_P(VerticalPageClickTest, PageClickLaysOutThatPageAndCloses)
{
    // The test also checks that selectedCamera is unchanged, so a page click moves the layout
    // without rewriting the stored selection.
    const PageClick& c = GetParam();
    gStationConfig.mosaicStyle = c.style;
    gStationConfig.selectedCamera = c.camera;
    auto bar = load();
    events.clear();
    bar->ToolbarPagina_ButtonClick(c.page);
    std::vector<int> expected;
    for (int t = c.firstTile; t <= c.lastTile; ++t)
        expected.push_back(t);
    EXPECT_EQ(view.shownTiles(), expected);
    // The part of pages() after "/" is the pressed page, which must be the one clicked.
    EXPECT_EQ(pages(*bar).substr(pages(*bar).find('/') + 1), std::to_string(c.page));
    EXPECT_EQ(gStationConfig.selectedCamera, c.camera);
    EXPECT_EQ(events, std::vector<std::string> { "close" });
}

INSTANTIATE_TEST_SUITE_P(Pages, VerticalPageClickTest,
    ::testing::Values(
        PageClick { 2, 6, 3, 8, 11 }, PageClick { 3, 8, 2, 8, 15 }, PageClick { 5, 16, 2, 16, 31 }));

// "Dois" is enabled and pressed. "Cinco" is receiving, but this user may not select it, so it is
// pressed but disabled. "Nove" is not on the server, so it is disabled with no tool tip. Camera 3,
// movable and viewable, shows image 35, while camera 5, movable but not viewable, keeps image 5.
TEST_F(VerticalBarTest, OpeningFollowsTheServerAndTheCameras)
{
    wantCameras(2, 3);
    gMosaic.gCurrentCamera = 3;
    // cameraMovable and cameras are 0-based, so index 2 is camera 3. gCameraOnNet is indexed by
    // the camera number itself.
    gServer.gServerConfig.camera.cameraMovable[2] = 1;
    gServer.gServerConfig.camera.cameraMovable[4] = 1;
    gUserAccount.cameras[4] = 0; // camera 5: on the server, not for this user
    // The first field is the requested flag; -1 marks a stream the operator asked for.
    gLink.gCameraOnNet[5] = { -1, 1 };
    gRemote.gImageQuality = 75;
    auto bar = load();

    EXPECT_EQ(state(*bar, VerticalToolbar::SelCamera, "Um"), "10");
    EXPECT_EQ(state(*bar, VerticalToolbar::SelCamera, "Dois"), "11");
    EXPECT_EQ(state(*bar, VerticalToolbar::SelCamera, "Cinco"), "01"); // receiving, not selectable
    EXPECT_EQ(button(*bar, VerticalToolbar::SelCamera, "Cinco").toolTip, "CAM 5");
    EXPECT_EQ(state(*bar, VerticalToolbar::SelCamera, "Nove"), "00"); // not on the server
    EXPECT_EQ(button(*bar, VerticalToolbar::SelCamera, "Nove").toolTip, "");
    EXPECT_EQ(button(*bar, VerticalToolbar::SelCamera, "Tres").image, 35); // movable
    EXPECT_EQ(button(*bar, VerticalToolbar::SelCamera, "Cinco").image, 5); // movable, not viewable
    EXPECT_EQ(bar->toolbar(VerticalToolbar::SelCamera).at(30).key, "Trinte");

    EXPECT_EQ(state(*bar, VerticalToolbar::Diversos, "Rec"), "10");
    EXPECT_EQ(state(*bar, VerticalToolbar::Diversos, "StatusComunic"), "10");
    EXPECT_EQ(state(*bar, VerticalToolbar::Diversos, "OperPTZ"), "10");
    EXPECT_EQ(state(*bar, VerticalToolbar::Diversos, "AdjustImage"), "10");
    EXPECT_EQ(state(*bar, VerticalToolbar::Diversos, "AvisoSonoroDeteccao"), "11");
    // Quality 75 presses MQuality. In the actions test quality 30 presses no button, so a button
    // is pressed only when the quality matches its own value.
    EXPECT_EQ(state(*bar, VerticalToolbar::VelComunication, "MQuality"), "11");
    EXPECT_TRUE(bar->serverHeadingShown());
}

// Each case first resets the shared globals: no camera receiving, none selected, adjust idle,
// quality 50, analog sequencer off, sound on, and recording flag 1. This keeps cases from leaking
// into each other. Rec is pressed but disabled with no camera receiving. Board 7 enables SeqAnl
// while board 21 does not. Motion sound off only releases the alert button.
TEST_F(VerticalBarTest, ActionsFollowRecordingLocksQualityAndTheSequencer)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* button;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "recording, no camera receiving", [] {}, "Rec", "01" },
        { "recording, a camera receiving", [] { wantCameras(1, 1); }, "Rec", "11" },
        { "another station adjusts",
            [] {
                wantCameras(1, 1);
                gMosaic.gCurrentCamera = 1;
                gServer.gServerState.adjustLock = 10;
            },
            "AdjustImage", "00" },
        { "no camera selected", [] { wantCameras(1, 1); }, "AdjustImage", "00" },
        { "quality 30 presses none", [] { gRemote.gImageQuality = 30; }, "Rapid", "10" },
        { "analog sequencer running",
            [] {
                gServer.gServerConfig.camera.seqAnalogEnabled = 1;
                gServer.gServerConfig.camera.seqAnalogOption = 2;
                gServer.gServerState.boardModel[0] = 7;
                gServer.gServerState.serviceFlags[4] = 1;
            },
            "SeqAnl", "11" },
        { "board without analog sequencer",
            [] {
                gServer.gServerConfig.camera.seqAnalogEnabled = 1;
                gServer.gServerConfig.camera.seqAnalogOption = 2;
                gServer.gServerState.boardModel[0] = 21;
                gServer.gServerState.serviceFlags[4] = 1;
            },
            "SeqAnl", "00" },
        { "sound alerts off", [] { gStationConfig.soundEnabled = 0; }, "AvisoSonoroDeteccao", "00" },
        { "motion sound off", [] { gMosaic.gMotionSoundOn = 0; }, "AvisoSonoroDeteccao", "10" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLink.gCameraOnNet.fill(NetCameraState {});
        gMosaic.gCurrentCamera = 0;
        gServer.gServerState.adjustLock = ServerState::kAdjustIdle;
        gRemote.gImageQuality = 50;
        gServer.gServerConfig.camera.seqAnalogEnabled = 0;
        gStationConfig.soundEnabled = -1;
        gMosaic.gMotionSoundOn = -1;
        recording.setRecordingFlag(1);
        c.setUp();
        auto bar = load();
        // Any key not found in Diversos is looked up in VelComunication; an unknown key fails
        // inside button().
        const VerticalToolbar which = bar->toolbar(VerticalToolbar::Diversos).find(c.button)
            ? VerticalToolbar::Diversos
            : VerticalToolbar::VelComunication;
        EXPECT_EQ(state(*bar, which, c.button), c.expected);
    }
}

// Cameras 2, 7 and 9 have requested -1 and each get "8/<camera>" on socket 77 with quality 75;
// camera 4 is skipped. The refused first send writes its status text to gNetStatusText and,
// because gAppState is 2, to the "Mensagem" panel. It also clears gLastNetEvent, and the later
// sends still go out.
TEST_F(VerticalBarTest, QualityIsSentAgainToEachRequestedCameraOnTheNetwork)
{
    gLink.gCameraOnNet[2] = { -1, 1 };
    gLink.gCameraOnNet[4] = { 0, 1 }; // stopped by the layout only: not the operator's
    gLink.gCameraOnNet[7] = { -1, 1 };
    gLink.gCameraOnNet[9] = { -1, 1 };
    gMaster.gAppState = 2; // status lines reach the main status bar
    auto bar = load();
    queued.sent.clear();
    events.clear();
    // One result is used per send, in order; 0 means the send was refused.
    queued.results = { 0, 1, 1 }; // the first send is refused

    bar->ToolbarVelComunication_ButtonClick(4); // "MQuality"
    EXPECT_EQ(gRemote.gImageQuality, 75);
    EXPECT_EQ(queued.commands(), (std::vector<std::string> { "8/2", "8/7", "8/9" }));
    for (const SentMessage& m : queued.sent) {
        EXPECT_EQ(m.socket, 77);
        EXPECT_EQ(m.message.quality, 75);
    }
    EXPECT_EQ(gLink.gNetStatusText, "Network: fail #0004.");
    EXPECT_EQ(gLink.gLastNetEvent, 0);
    EXPECT_EQ(panels.texts["Mensagem"], "Network: fail #0004.");
    EXPECT_EQ(state(*bar, VerticalToolbar::VelComunication, "MQuality"), "11");
    EXPECT_EQ(events, std::vector<std::string> { "close" });
}

// On a modem link only gCameraOnModem is consulted. Camera 3 gets a "4/3" request on the Modem
// link carrying quality 25, and the refusal is written to gModemStatusText instead.
TEST_F(VerticalBarTest, QualityIsSentAgainAsImageRequestsOnTheModem)
{
    gLink.gLinkKind = 1;
    gLink.gNetConnection = 0;
    gLink.gModemConnected = -1;
    queued.networkUp = false;
    queued.modemUp = true;
    gLink.gCameraOnModem[3] = -1;
    auto bar = load();
    queued.sent.clear();
    queued.result = 0;

    bar->ToolbarVelComunication_ButtonClick(1); // "MRapid"
    EXPECT_EQ(gRemote.gImageQuality, 25);
    ASSERT_EQ(queued.commands(), std::vector<std::string> { "4/3" });
    EXPECT_EQ(queued.sent[0].link, StationLink::Modem);
    EXPECT_EQ(queued.sent[0].message.quality, 25);
    EXPECT_EQ(gLink.gModemStatusText, "Communication: fail #0004.");
}

// With no camera receiving, button 2 only stores quality 20 and sends nothing.
TEST_F(VerticalBarTest, NoCameraReceivingOnlyStoresTheQuality)
{
    auto bar = load();
    queued.sent.clear();
    bar->ToolbarVelComunication_ButtonClick(2);
    EXPECT_EQ(gRemote.gImageQuality, 20);
    EXPECT_TRUE(queued.sent.empty());
}

// The first click on camera 3 unloads the monitor and PTZ windows, sends "4/3", marks the camera
// requested and presses its button. A second click sends "7/3", clears the request and releases
// the button. The bar never closes on these clicks.
TEST_F(VerticalBarTest, CameraButtonsSwitchTheStreamAndKeepTheBarOpen)
{
    gStationConfig.mosaicStyle = 6;
    auto bar = load();
    queued.sent.clear();
    events.clear();

    bar->ToolbarSelCamera_ButtonClick(3);
    EXPECT_EQ(events, (std::vector<std::string> { "unload monitor", "unload ptz" }));
    EXPECT_EQ(queued.commands(), std::vector<std::string> { "4/3" });
    EXPECT_EQ(gLink.gCameraOnNet[3].requested, -1);
    EXPECT_EQ(state(*bar, VerticalToolbar::SelCamera, "Tres"), "11");

    bar->ToolbarSelCamera_ButtonClick(3);
    EXPECT_EQ(queued.commands(), (std::vector<std::string> { "4/3", "7/3" }));
    EXPECT_EQ(gLink.gCameraOnNet[3].requested, 0);
    EXPECT_EQ(state(*bar, VerticalToolbar::SelCamera, "Tres"), "10");
    EXPECT_EQ(events.size(), 2u); // never closed

    // A refused start leaves the button as the click left it.
    queued.result = 0;
    bar->ToolbarSelCamera_ButtonClick(4);
    EXPECT_EQ(gLink.gCameraOnNet[4].requested, 0);
    EXPECT_EQ(state(*bar, VerticalToolbar::SelCamera, "Quatro"), "11");
}

// One bar takes every click in turn, so state carries over from case to case. Rec, SeqAnl, the
// sound button and camera buttons leave the bar open; style, page, quality, monitor, PTZ and
// adjust clicks close it.
TEST_F(VerticalBarTest, WhichActionsCloseTheBar)
{
    wantCameras(1, 1);
    gMosaic.gCurrentCamera = 1;
    gServer.gServerConfig.camera.cameraMovable[0] = 1;
    gServer.gServerConfig.camera.seqAnalogEnabled = 1;
    gServer.gServerConfig.camera.seqAnalogOption = 1;
    struct Case {
        VerticalToolbar bar;
        int position;
        bool closes;
    };
    const Case cases[] = {
        { VerticalToolbar::Estilo, 2, true },
        { VerticalToolbar::Pagina, 1, true }, // style 2 from the first case
        { VerticalToolbar::VelComunication, 3, true }, { VerticalToolbar::SelCamera, 2, false },
        { VerticalToolbar::Diversos, 1, false }, // Rec
        { VerticalToolbar::Diversos, 2, true }, // StatusComunic
        { VerticalToolbar::Diversos, 3, true }, // OperPTZ
        { VerticalToolbar::Diversos, 4, true }, // AdjustImage
        { VerticalToolbar::Diversos, 5, false }, // SeqAnl
        { VerticalToolbar::Diversos, 6, false }, // AvisoSonoroDeteccao
    };
    auto bar = load();
    for (const Case& c : cases) {
        events.clear();
        bar->click(c.bar, c.position);
        const bool closed = std::find(events.begin(), events.end(), "close") != events.end();
        EXPECT_EQ(closed, c.closes) << static_cast<int>(c.bar) << "/" << c.position;
    }
}

// Rec toggles between "rec on" and "rec off" without closing. The monitor and PTZ buttons close
// first and then open their windows, PTZ for current camera 1. Adjust and the sequencer each queue
// one record with the values checked below. The sound button flips gMotionSoundOn between 0 and
// -1, hides or shows "FalanteDm", and logs a line with the account name.
TEST_F(VerticalBarTest, ActionsDoWhatTheirButtonsSay)
{
    wantCameras(1, 1);
    gMosaic.gCurrentCamera = 1;
    gServer.gServerConfig.camera.cameraMovable[0] = 1;
    gServer.gServerConfig.camera.seqAnalogEnabled = 1;
    gServer.gServerConfig.camera.seqAnalogOption = 1;
    auto bar = load();
    queued.sent.clear();
    events.clear();
    const int rec = 1, monitor = 2, ptz = 3, adjust = 4, seq = 5, sound = 6;

    bar->ToolbarDiversos_ButtonClick(rec);
    bar->ToolbarDiversos_ButtonClick(rec);
    bar->ToolbarDiversos_ButtonClick(monitor);
    bar->ToolbarDiversos_ButtonClick(ptz);
    EXPECT_EQ(
        events, (std::vector<std::string> { "rec on", "rec off", "close", "monitor", "close", "ptz 1" }));

    bar->ToolbarDiversos_ButtonClick(adjust);
    bar->ToolbarDiversos_ButtonClick(seq);
    const auto records = queued.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(std::tie(records[0].kind, records[0].type, records[0].value1, records[0].value2),
        std::make_tuple(int16_t { 3 }, int16_t { 2 }, int16_t { 0 }, int16_t { 1 }));
    EXPECT_EQ(std::tie(records[1].kind, records[1].type, records[1].value1),
        std::make_tuple(int16_t { 10 }, int16_t { 5 }, int16_t { 1 }));

    bar->ToolbarDiversos_ButtonClick(sound);
    EXPECT_EQ(gMosaic.gMotionSoundOn, 0);
    EXPECT_FALSE(panels.visible["FalanteDm"]);
    bar->ToolbarDiversos_ButtonClick(sound);
    EXPECT_EQ(gMosaic.gMotionSoundOn, -1);
    EXPECT_TRUE(panels.visible["FalanteDm"]);
    EXPECT_EQ(logLines(),
        (std::vector<std::string> { "'ANA' Desligou aviso sonoro para detecção de movimento",
            "'ANA' Ligou aviso sonoro para detecção de movimento" }));
}

// rights[19], [20] and [21] decide the PTZ, adjust and sequencer buttons. Each refused click logs
// the fixture's message event and queues nothing. SeqAnl, which the click had pressed, returns to
// its loaded "10".
TEST_F(VerticalBarTest, RefusedRightsShowTheirTextAndChangeNothing)
{
    wantCameras(1, 1);
    gMosaic.gCurrentCamera = 1;
    gServer.gServerConfig.camera.cameraMovable[0] = 1;
    gServer.gServerConfig.camera.seqAnalogEnabled = 1;
    gServer.gServerConfig.camera.seqAnalogOption = 1;
    gUserAccount.rights[19] = 0; // PTZ
    gUserAccount.rights[20] = 0; // picture adjustment
    gUserAccount.rights[21] = 0; // camera selection and analog sequencer
    auto bar = load();
    queued.sent.clear();
    events.clear();

    for (int position : { 3, 4, 5 })
        bar->ToolbarDiversos_ButtonClick(position);
    EXPECT_EQ(events, (std::vector<std::string> { "message 591 0", "message 591 0", "message 591 0" }));
    EXPECT_TRUE(queued.sent.empty());
    EXPECT_EQ(state(*bar, VerticalToolbar::Diversos, "SeqAnl"), "10"); // put back
}

// The free routines qzUpdateServerStatusPanels and qzSetOutputState reach the loaded bar without
// being given it. serviceFlags[0] makes Web_Serv visible with tool tip "Web", and switching an
// output on shows Output_Serv and the header.
TEST_F(VerticalBarTest, ServerStateRoutinesReachTheLoadedBar)
{
    auto bar = load();
    gServer.gServerState.serviceFlags[0] = 1; // web
    qzUpdateServerStatusPanels();
    EXPECT_TRUE(bar->panel("Web_Serv")->visible);
    EXPECT_EQ(bar->panel("Web_Serv")->toolTip, "Web");
    EXPECT_FALSE(bar->panel("Output_Serv")->visible);
    qzSetOutputState(1, 1, 1, 1); // an output switched on
    EXPECT_TRUE(bar->panel("Output_Serv")->visible);
    EXPECT_TRUE(bar->panel("Header")->visible);
}

} // namespace
} // namespace qz::test
