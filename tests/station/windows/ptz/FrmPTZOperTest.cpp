// The PTZ window's logic: its controls for the selected camera, the records its buttons, boxes
// and slider send through the keyboard camera control, and what it does to the streams.
#include "station/core/MasterState.h"
#include "station/core/keys/KeysFixture.h"
#include "station/windows/ptz/FrmPTZOper.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

class FakePtzView : public PtzView {
public:
    void showControls(const PtzControls& c) override { controls = c; }
    // Counts focus requests, so a test can check that pressing a move button hands focus to the
    // slider.
    void focusSlider() override { ++focused; }
    bool bringForward() override
    {
        ++broughtForward;
        return true;
    }
    void unloadWindow() override { ++unloads; }
    PtzControls controls;
    int focused = 0;
    int broughtForward = 0;
    int unloads = 0;
};

class PtzWindowTest : public KeyboardPtzTest {
protected:
    PtzWindowTest()
    {
        remotePorts().mosaic = &tiles;
        // Enables PTZ at index 2 for the camera these tests select; its records carry 3 in the
        // camera field.
        gServer.gServerConfig.camera.ptzEnabled[2] = 1;
        // Marks index 5 as receiving over the network, so opening the window has a stream to stop.
        gLink.gCameraOnNet[5] = NetCameraState { -1, 1 };
        // As the station joins them: the keyboard camera control tells the open window.
        keyboardPtzPorts().showPtzState = [this](uint8_t camera) {
            // Keys pressed on the tiles reach the window through this port, which skips the call
            // when no window is open.
            if (window) window->showPtzState(camera);
        };
    }
    ~PtzWindowTest() override { window.reset(); }

    FrmPTZOper& open()
    {
        // Runs Load and then Activate, as the station does.
        window = std::make_unique<FrmPTZOper>(view, &tiles, timers);
        window->Form_Load();
        window->Form_Activate();
        // Drops what opening sent, so each test sees only what its own clicks send.
        links.sent.clear();
        return *window;
    }
    // The show timer is taken to be the timer created last, so this depends on no later timer
    // being created before it is used.
    FakeTimer& tmShow() { return *timers.created.back(); }

    TileLog tiles;
    FakePtzView view;
    std::unique_ptr<FrmPTZOper> window;
};

TEST_F(PtzWindowTest, OpeningAndClosingKeepTheLinkToTheSelectedCamera)
{
    // A modem link with cameras 3 and 5 receiving and quality 75, to see what opening and closing
    // do to each.
    gLink.gLinkKind = 1;
    gLink.gModemConnected = -1;
    gLink.gModemState = 0;
    links.modemUp = true;
    gLink.gCameraOnNet.fill(NetCameraState {});
    gLink.gCameraOnModem[3] = -1;
    gLink.gCameraOnModem[5] = -1;
    gRemote.gImageQuality = 75;

    window = std::make_unique<FrmPTZOper>(view, &tiles, timers);
    window->Form_Load();
    EXPECT_EQ(gMaster.gPtzWindowOpen, -1);
    // Opening starts a show timer that fires every 2000 ms.
    EXPECT_TRUE(tmShow().active());
    EXPECT_EQ(tmShow().interval(), 2000u);
    // Both receiving cameras are stopped, and then only the selected camera 3 is asked for.
    EXPECT_EQ(links.commands(), (std::vector<std::string> { "7/3", "7/5", "4/3" }));
    // While the window is open the modem quality is lowered from 75 to 25; after closing it is 20,
    // not the 75 it started with.
    EXPECT_EQ(gRemote.gImageQuality, 25);
    links.sent.clear();

    window->Form_Unload();
    EXPECT_EQ(gMaster.gPtzWindowOpen, 0);
    EXPECT_FALSE(tmShow().active());
    // Closing asks again for both cameras that were receiving before.
    EXPECT_EQ(links.commands(), (std::vector<std::string> { "4/3", "4/5" }));
    EXPECT_EQ(gRemote.gImageQuality, 20);
}

// One camera kind with its defined presets (numbered from 1) and the controls the window must show
// for it.
struct KindCase {
    const char* name;
    uint8_t kind;
    std::vector<int> defined;
    int presetCount;
    bool lens;
    int sliderMax;
    int scrollMax;
    std::vector<int> enabledPresets;
    bool tour;
};

class KindTable : public PtzWindowTest, public ::testing::WithParamInterface<KindCase> { };

TEST_P(KindTable, ControlsFollowTheCamerasKind)
{
    const KindCase& c = GetParam();
    ptz().kind[2] = c.kind;
    // A speed of 3 must come back as the slider value and as "03" in the heading.
    ptz().speed[2] = 3;
    gServer.gPtzPresets[2].defined.fill(0);
    for (int p : c.defined)
        gServer.gPtzPresets[2].defined[static_cast<std::size_t>(p - 1)] = -1;
    // The stored name is padded with spaces, and the button must show it trimmed.
    gServer.gPtzPresets[2].name[0] = "Portao   ";
    open();
    const PtzControls& s = view.controls;
    EXPECT_EQ(s.presetCount, c.presetCount);
    EXPECT_EQ(s.lensEnabled, c.lens);
    EXPECT_TRUE(s.moveEnabled);
    EXPECT_EQ(s.sliderMin, 1);
    EXPECT_EQ(s.sliderMax, c.sliderMax);
    EXPECT_EQ(s.sliderValue, 3);
    EXPECT_EQ(s.speedHeading, "  Velocidade: 03  ");
    EXPECT_EQ(s.nameScrollMax, c.scrollMax);
    std::vector<int> enabled;
    for (int n = 0; n < kPtzPresets; ++n)
        if (s.presets[static_cast<std::size_t>(n)].enabled) enabled.push_back(n + 1);
    EXPECT_EQ(enabled, c.enabledPresets);
    EXPECT_EQ(s.tourEnabled, c.tour);
    if (!c.enabledPresets.empty() && c.enabledPresets.front() == 1) {
        EXPECT_EQ(s.presets[0].name, "Portao");
    }
}

// Kind 50 gets 16 presets, no lens, speeds 1 to 3 and a scroll range of 2880; kinds 0 and 7 get
// 32, lens, speeds 1 to 4 and 8640. A defined preset above 16 stays disabled on kind 50, and in
// these cases the tour is enabled only when two or more presets are enabled.
const KindCase kKindCases[] = {
    { "SixteenPresets", 50, { 1, 12, 20 }, 16, false, 3, 2880, { 1, 12 }, true },
    { "ThirtyTwoPresets", 0, { 1, 12, 20 }, 32, true, 4, 8640, { 1, 12, 20 }, true },
    { "OneDefinedPresetNoTour", 7, { 20 }, 32, true, 4, 8640, { 20 }, false },
    { "KindFiftyCountsOnlyItsSixteen", 50, { 3, 17 }, 16, false, 3, 2880, { 3 }, false },
};

INSTANTIATE_TEST_SUITE_P(Kinds, KindTable, ::testing::ValuesIn(kKindCases),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST_F(PtzWindowTest, ACameraThatCannotBeSteeredDisablesEverything)
{
    // Each entry removes one condition for steering camera 3: PTZ enabled, the camera movable, or
    // the account's access to it.
    for (auto spoil : std::vector<std::function<void()>> {
             [] { gServer.gServerConfig.camera.ptzEnabled[2] = 0; },
             [] { gServer.gServerConfig.camera.cameraMovable[2] = 0; },
             [] { gUserAccount.cameras[2] = 0; },
         }) {
        // reset() clears the fixture's state, so PTZ is enabled again before one condition is
        // removed.
        reset();
        gServer.gServerConfig.camera.ptzEnabled[2] = 1;
        spoil();
        open();
        const PtzControls& s = view.controls;
        EXPECT_FALSE(s.lensEnabled || s.moveEnabled || s.panEnabled || s.tourEnabled || s.sliderEnabled
            || s.wideEnabled);
        EXPECT_EQ(s.sliderValue, 0);
        // Destroys the window before the next case resets the state under it.
        window.reset();
    }
}

TEST_F(PtzWindowTest, MoveButtonsSendOnPressAndReleaseOnce)
{
    ptz().kind[2] = 0;
    open();
    // The command code sent for each button index; indexes 7 and 8 send 11 and 10, not in
    // ascending order.
    const std::array<int, kPtzButtons> codes { 3, 4, 5, 6, 7, 8, 9, 11, 10, 12 };
    for (int b = 0; b < kPtzButtons; ++b) {
        links.sent.clear();
        window->CmdPTZ_MouseDown(b);
        window->CmdPTZ_MouseUp(b);
        window->CmdPTZ_MouseUp(b); // a second release stops nothing
        const std::string code = std::to_string(codes[static_cast<std::size_t>(b)]);
        // Each press sends its code with 1 and each release with 0; the other fields stay the
        // camera 3 and speed 2 the window opened with.
        EXPECT_EQ(sent(), (std::vector<std::string> { "2/" + code + "/1/3/2/0", "2/" + code + "/0/3/2/0" }))
            << b;
    }
    links.sent.clear();
    window->CmdPTZ_MouseUp(9); // no press
    window->CmdPTZ_MouseDown(6);
    window->CmdPTZ_MouseUp(7); // another button's release
    window->CmdPTZ_MouseDown(7); // a second button while one is held
    // Of these four calls only the press of button 6 (code 9) sends anything: a release without a
    // press, another button's release and a second press are all ignored.
    EXPECT_EQ(sent(), (std::vector<std::string> { "2/9/1/3/2/0" }));
    EXPECT_GT(view.focused, 0);
}

TEST_F(PtzWindowTest, AMoveHeldWhenTheWindowClosesIsStopped)
{
    open();
    // Button 9 sends code 12, so closing while it is held must first send the code-12 release.
    window->CmdPTZ_MouseDown(9);
    links.sent.clear();
    window->Form_Unload();
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().front(), "2/12/0/3/2/0");

    // After the link ended the window sends nothing at all.
    reset();
    // reset() cleared the constructor's PTZ setting, so it is set again before reopening.
    gServer.gServerConfig.camera.ptzEnabled[2] = 1;
    open();
    window->CmdPTZ_MouseDown(9);
    links.sent.clear();
    // Once the link has ended, closing sends neither the stop for the held button nor the stream
    // requests.
    qzNoteLinkEnded();
    window->Form_Unload();
    EXPECT_TRUE(links.sent.empty());
}

TEST_F(PtzWindowTest, BoxesSendOnlyAChangeTheStationAllows)
{
    // Two defined presets, so the tour box is allowed once pan is off.
    definePresets({ 1, 2 });
    open();
    window->ChkPan_Click(false); // already off: set by the station
    EXPECT_TRUE(sent().empty());

    // Ticking pan sends code 2 with 1, and the box stays ticked.
    window->ChkPan_Click(true);
    EXPECT_EQ(sent(), (std::vector<std::string> { "2/2/1/3/2/0" }));
    EXPECT_TRUE(view.controls.panTicked);
    links.sent.clear();

    // The tour is refused while automatic pan is on, and its box goes back.
    window->ChkAutoPreset_Click(true);
    // The refusal sends nothing and unticks the box.
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(view.controls.tourTicked);
    window->CmdPreset_Click(0); // presets too
    EXPECT_TRUE(sent().empty());

    window->ChkPan_Click(false);
    window->ChkAutoPreset_Click(true);
    // Unticking pan sends code 2 with 0, and the tour then starts with code 25.
    EXPECT_EQ(sent(), (std::vector<std::string> { "2/2/0/3/2/0", "2/25/1/3/2/0" }));
    EXPECT_TRUE(view.controls.tourTicked);
    links.sent.clear();
    window->ChkPan_Click(true);
    // Pan is refused while the tour runs, in the same way as the tour is refused while pan is on.
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(view.controls.panTicked);

    window->CmdPreset_Click(1);
    // Preset index 1 goes out as number 2 in the last field, and choosing it unticks the tour.
    EXPECT_EQ(sent(), (std::vector<std::string> { "2/21/1/3/2/2" }));
    EXPECT_FALSE(view.controls.tourTicked); // a preset ends the tour
}

TEST_F(PtzWindowTest, SpeedIsSentOnReleaseOnly)
{
    open();
    window->SliderVelocidade_Scroll(1);
    // Scrolling changes the station's speed and heading at once but sends no record.
    EXPECT_EQ(ptz().speed[2], 1);
    EXPECT_EQ(view.controls.speedHeading, "  Velocidade: 01  ");
    EXPECT_TRUE(sent().empty());
    window->SliderVelocidade_Release(3);
    // The release sends code 24 with the released speed, 3, in the place where the other records
    // carry the speed.
    EXPECT_EQ(sent(), (std::vector<std::string> { "2/24/1/3/3/0" }));
}

TEST_F(PtzWindowTest, TimerShowsTheServersStateAndUnloadsWithoutACamera)
{
    open();
    receive(2, 2, 1, 3, 1); // the server turned automatic pan on at speed 1
    tmShow().fire();
    // Each firing brings the window forward and then redraws it from the station's PTZ state.
    EXPECT_EQ(view.broughtForward, 1);
    EXPECT_TRUE(view.controls.panTicked);
    EXPECT_EQ(view.controls.sliderValue, 1);

    // Keys on the tiles reach the window at once.
    press({ down(VkP), up(VkP) });
    // The P key toggles pan off through the port joined in the constructor, without waiting for
    // the timer.
    EXPECT_FALSE(view.controls.panTicked);

    gMosaic.gCurrentCamera = 0;
    // With no camera selected the firing closes the window.
    tmShow().fire();
    EXPECT_EQ(view.unloads, 1);
}

// The timer only shows the station's copy: a speed the slider cannot take (4 on a camera with
// speeds 1 to 3) is shown at the slider's end and stays in the station's PTZ settings.
TEST_F(PtzWindowTest, TimerLeavesTheStationsSpeedAsTheServerSetIt)
{
    open();
    ASSERT_EQ(view.controls.sliderMax, 3);
    ptz().speed[2] = 4;
    // Fired twice, to show the clamped value is not written back into the station's settings by a
    // later firing.
    tmShow().fire();
    tmShow().fire();
    EXPECT_EQ(view.controls.sliderValue, 3);
    EXPECT_EQ(ptz().speed[2], 4);
    EXPECT_TRUE(sent().empty());
}

} // namespace
} // namespace qz::test
