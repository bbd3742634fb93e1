// Key sequences on a tile to the command records they send, for a movable camera 3 that is being
// received over the network.
#include "station/core/keys/KeysFixture.h"

#include <functional>

namespace qz::test {
namespace {

// Tests the keyboard PTZ engine, turning key presses on a tile into the command records it sends.
// Each KeyCase row is run after reset() with its optional setup, its keys are fed through press(),
// and sent() is compared with the expected records. Further tests check that only the first held
// key starts a move, that manual keys clear the station's own pan and tour flags, and that
// qzKeyDownPTZ called directly refreshes the camera-control window through showPtzState. Camera
// 3's data sits at index 2 of the ptz() arrays.
struct KeyCase {
    const char* name;
    // May be null; it only changes state for its own row, because reset() runs before each row.
    std::function<void()> setup;
    std::vector<Key> keys;
    // Six slash-separated fields, for example "2/12/1/3/2/0": kind 2, key code 12, 1 to start or 0
    // to stop, camera 3, speed 2, and a preset for the M key.
    std::vector<std::string> sent;
};

TEST_F(KeyboardPtzTest, KeySequencesToCommandRecords)
{
    using S = std::vector<std::string>;
    const std::vector<KeyCase> cases = {
        { "Right held with key repeat: one start, one stop", nullptr,
            { down(VkRight), down(VkRight), down(VkRight), up(VkRight) },
            S { "2/12/1/3/2/0", "2/12/0/3/2/0" } },
        { "lens keys and their codes", nullptr,
            { down(VkInsert), up(VkInsert), down(VkDelete), up(VkDelete), down(VkHome), up(VkHome),
                down(VkEnd), up(VkEnd), down(VkPageUp), up(VkPageUp), down(VkPageDown), up(VkPageDown) },
            S { "2/3/1/3/2/0", "2/3/0/3/2/0", "2/4/1/3/2/0", "2/4/0/3/2/0", "2/5/1/3/2/0", "2/5/0/3/2/0",
                "2/6/1/3/2/0", "2/6/0/3/2/0", "2/7/1/3/2/0", "2/7/0/3/2/0", "2/8/1/3/2/0", "2/8/0/3/2/0" } },
        { "M 1 2 on a 16-preset camera with preset 12", nullptr, { down(VkM), digit(1), digit(2), up(VkM) },
            S { "2/21/1/3/2/12" } },
        { "M 1 2 with the numeric pad", nullptr,
            { down(VkM), down(VkNumpad0 + 1), down(VkNumpad0 + 2), up(VkM) }, S { "2/21/1/3/2/12" } },
        { "M 1 7 on a 16-preset camera: 17 is not below 17", [] { definePresets({ 17 }); },
            { down(VkM), digit(1), digit(7), up(VkM) }, S {} },
        { "M 1 7 on a 32-preset camera",
            [] {
                // With kind 1 set, preset 17 passes, where the previous row sends nothing.
                ptz().kind[2] = 1;
                definePresets({ 17 });
            },
            { down(VkM), digit(1), digit(7), up(VkM) }, S { "2/21/1/3/2/17" } },
        { "M 3 on an undefined preset", nullptr, { down(VkM), digit(3), up(VkM) }, S {} },
        { "M 1 2 3 keeps two digits", nullptr, { down(VkM), digit(1), digit(2), digit(3), up(VkM) },
            S { "2/21/1/3/2/12" } },
        { "M while automatic pan runs", [] { ptz().autoPan[2] = -1; },
            { down(VkM), digit(1), digit(2), up(VkM) }, S {} },
        { "Ctrl 5 puts camera 5 on the video output", nullptr, { kCtrl, digit(5), up(VkControl) },
            S { "9/0/5/0/0/0" } },
        { "Ctrl 0 sends nothing", nullptr, { kCtrl, digit(0), up(VkControl) }, S {} },
        { "Ctrl 3 3 is beyond camera 32", nullptr, { kCtrl, digit(3), digit(3), up(VkControl) }, S {} },
        { "a stray Ctrl release repeats nothing", nullptr, { kCtrl, digit(5), up(VkControl), up(VkControl) },
            S { "9/0/5/0/0/0" } },
        { "T with one preset does nothing", nullptr, { down(VkT), up(VkT) }, S {} },
        { "T with two presets starts and stops the tour",
            [] {
                // Two defined presets are enough to start the tour.
                definePresets({ 1, 16 });
            },
            { down(VkT), up(VkT), down(VkT), up(VkT) }, S { "2/25/1/3/2/0", "2/25/0/3/2/0" } },
        { "T counts only the first 16 presets of a 16-preset camera",
            [] {
                // Preset 17 is not counted, so only one preset remains and the tour does not
                // start.
                definePresets({ 1, 17 });
            },
            { down(VkT), up(VkT) }, S {} },
        { "T while automatic pan runs",
            [] {
                definePresets({ 1, 2 });
                // A running automatic pan blocks the tour even with two presets.
                ptz().autoPan[2] = -1;
            },
            { down(VkT), up(VkT) }, S {} },
        { "P toggles automatic pan", nullptr, { down(VkP), up(VkP), down(VkP), up(VkP) },
            S { "2/2/1/3/2/0", "2/2/0/3/2/0" } },
        { "P while the preset tour runs", [] { ptz().presetTour[2] = -1; }, { down(VkP), up(VkP) }, S {} },
        { "+ at the highest speed of a 16-preset camera", [] { ptz().speed[2] = 3; },
            { down(VkAdd), up(VkAdd) }, S { "2/24/1/3/3/0" } },
        { "+ on a 32-preset camera goes to 4",
            [] {
                // With kind 0, + moves speed 3 to 4, and a second press stays at 4.
                ptz().kind[2] = 0;
                ptz().speed[2] = 3;
            },
            { down(VkAdd), up(VkAdd), down(VkAdd), up(VkAdd) }, S { "2/24/1/3/4/0", "2/24/1/3/4/0" } },
        { "- stops at 1", [] { ptz().speed[2] = 1; }, { down(VkSubtract), up(VkSubtract) },
            S { "2/24/1/3/1/0" } },
        { "A starts the analog sequencer", nullptr, { down(VkA), up(VkA) }, S { "10/5/1/0/0/0" } },
        { "A stops it while it runs", [] { gServer.gServerState.serviceFlags[4] = 1; },
            { down(VkA), up(VkA) }, S { "10/5/0/0/0/0" } },
        { "PTZ right refused", [] { gUserAccount.rights[19] = 0; },
            { down(VkRight), up(VkRight), down(VkM), digit(1), digit(2), up(VkM), down(VkP) }, S {} },
        { "camera selection right refused", [] { gUserAccount.rights[21] = 0; },
            { kCtrl, digit(5), up(VkControl), down(VkA) }, S {} },
        { "a camera that is not received", [] { gLink.gCameraOnNet[3].requested = 0; },
            { down(VkRight), up(VkRight), down(VkP) }, S {} },
        { "a camera that cannot move", [] { gServer.gServerConfig.camera.cameraMovable[2] = 0; },
            { down(VkUp), up(VkUp) }, S {} },
    };
    for (const KeyCase& c : cases) {
        // Clears the previous row's setup and key state.
        reset();
        if (c.setup) c.setup();
        press(c.keys);
        // The row name is printed with any mismatch.
        EXPECT_EQ(sent(), c.sent) << c.name;
    }
}

// A second PTZ key while one is held is ignored until a key is released; releasing any key
// arms the next press again.
TEST_F(KeyboardPtzTest, OnlyTheFirstHeldPtzKeyStarts)
{
    // Up is ignored while Right is held. Releasing Up sends a stop for key code 9, and the next Up
    // press starts code 9.
    press({ down(VkRight), down(VkUp), up(VkUp), down(VkUp) });
    EXPECT_EQ(sent(), std::vector<std::string>({ "2/12/1/3/2/0", "2/9/0/3/2/0", "2/9/1/3/2/0" }));
}

TEST_F(KeyboardPtzTest, ManualMovementEndsAutomaticPanAndTourInTheStationsCopy)
{
    ptz().autoPan[2] = -1;
    ptz().presetTour[2] = -1;
    press({ down(VkInsert), up(VkInsert) });
    EXPECT_EQ(ptz().autoPan[2], -1) << "lens keys end only the tour";
    EXPECT_EQ(ptz().presetTour[2], 0);
    ptz().presetTour[2] = -1;
    press({ down(VkLeft), up(VkLeft) });
    // A movement key ends both the pan and the tour.
    EXPECT_EQ(ptz().autoPan[2], 0);
    EXPECT_EQ(ptz().presetTour[2], 0);
}

// The camera-control window calls the engine with its own state and is shown the result.
TEST_F(KeyboardPtzTest, CameraControlWindowSeesTheChangedState)
{
    std::vector<int> shown;
    // Records each camera whose state the window is shown.
    keyboardPtzPorts().showPtzState = [&](uint8_t camera) { shown.push_back(camera); };
    // -1 marks the camera-control window as open.
    gMaster.gPtzWindowOpen = -1;
    ptz().presetTour[2] = -1;
    qzKeyDownPTZ(3, VkP, 0, 0); // refused while the tour runs: the window is still set back
    EXPECT_EQ(shown, std::vector<int>({ 3 }));
    EXPECT_TRUE(sent().empty());

    ptz().speed[2] = 1; // the slider stored it already
    // With the last argument -1, + sends the stored speed 1 instead of raising it.
    qzKeyDownPTZ(3, VkAdd, 0, -1);
    EXPECT_EQ(ptz().speed[2], 1);
    EXPECT_EQ(sent(), std::vector<std::string>({ "2/24/1/3/1/0" }));

    definePresets({ 5 });
    ptz().presetTour[2] = 0;
    qzKeyDownPTZ(3, VkT, 0, 0); // too few presets: nothing, not even the window
    EXPECT_EQ(shown.size(), 2u);

    gLink.gCameraOnNet[3].requested = 0;
    gKeyboard.gPresetEntry = -1;
    // For a camera that is not received, preset entry is cleared to 0 and the window is not
    // refreshed.
    qzKeyDownPTZ(3, VkM, 5, 0);
    EXPECT_EQ(gKeyboard.gPresetEntry, 0);
    EXPECT_EQ(shown.size(), 2u);
}

} // namespace
} // namespace qz::test
