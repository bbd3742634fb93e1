/*
 * Runs the PTZ operation window's logic over a PtzView, a camera session built with
 * SoloCameraRules and a two-second timer, always for gMosaic.gCurrentCamera. Form_Load stops the
 * session's cameras, marks the window open in gMaster, starts the timer and starts the current
 * camera; Form_Unload ends a move still held, restores the cameras and clears the mark. Buttons,
 * boxes, presets and the speed slider become qzKeyDownPTZ keys or qzSendPTZCommand calls, and
 * controls_ is rebuilt from gServer's configuration and preset table before each show().
 */
#include "station/windows/ptz/FrmPTZOper.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/MasterState.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/commands/ServerRequests.h"
#include "station/core/keys/KeyboardPtz.h"
#include "station/core/snapshot/ServerTables.h"

#include <algorithm>
#include <cstdio>

namespace qz::inline station {

namespace {

constexpr uint32_t kShowIntervalMs = 2000;
constexpr int kFewPresets = 16;
constexpr int kNameRowsTwips = 360;
constexpr int kNameViewTwips = 2880;

struct ButtonKey {
    int16_t key;
    uint8_t code;
};
// Each button index maps to the key sent on press and to the command code sent with zero arguments
// on release, which ends the move.
constexpr std::array<ButtonKey, kPtzButtons> kButtonKeys { {
    { VkInsert, PtzZoomIn },
    { VkDelete, PtzZoomOut },
    { VkHome, PtzFocusNear },
    { VkEnd, PtzFocusFar },
    { VkPageUp, PtzIrisClose },
    { VkPageDown, PtzIrisOpen },
    { VkUp, PtzUp },
    { VkLeft, PtzLeft },
    { VkDown, PtzDown },
    { VkRight, PtzRight },
} };

// Cameras are numbered from 1, so camera 1 is index 0; every caller here checks isCameraNumber
// first.
std::size_t at(int camera)
{
    return static_cast<std::size_t>(camera - 1);
}

bool sixteenPresets(int camera)
{
    return gServer.gServerConfig.ptz.kind[at(camera)] == PtzConfig::kKindSixteenPresets;
}

// Clamped to 0..99 and padded to two digits before it replaces "|1" in station text 172; speed 3
// gives "03", 150 gives "99".
std::string speedHeading(int speed)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", std::clamp(speed, 0, 99));
    return stationText(172, { { "|1", std::string(digits) } });
}

} // namespace

FrmPTZOper::FrmPTZOper(PtzView& view, MosaicControl* tiles, TimerFactory& timers)
    : view_(view)
    , session_(SoloCameraRules { SoloCameraRules::Selected::Started, true, true }, tiles)
    , tmShow_(timers.createTimer())
{
    tmShow_->onTimeout = [this] { TmShow_Timer(); };
}

FrmPTZOper::~FrmPTZOper()
{
    Form_Unload();
}

int16_t FrmPTZOper::keyCodeOf(int button)
{
    // An out-of-range button gives key 0.
    if (button < 0 || button >= kPtzButtons) return 0;
    return kButtonKeys[static_cast<std::size_t>(button)].key;
}

void FrmPTZOper::Form_Load()
{
    // A second load while loaded is ignored.
    if (loaded_) return;
    loaded_ = true;
    const int camera = gMosaic.gCurrentCamera;
    // The preset names always start in the narrow view.
    controls_.wide = false;
    // The slider starts from the stored speed of the current camera, when it is a valid camera
    // number.
    if (isCameraNumber(camera)) setSpeed(gServer.gServerConfig.ptz.speed[at(camera)]);
    // Order: the session's cameras are stopped, the window is marked open and the timer started,
    // then the current camera starts, and only then is the view refreshed.
    session_.stopCameras();
    gMaster.gPtzWindowOpen = -1;
    tmShow_->start(kShowIntervalMs);
    session_.startCamera(camera);
    show();
}

void FrmPTZOper::Form_Activate()
{
    if (!loaded_) return;
    const int camera = gMosaic.gCurrentCamera;
    bool enable = false;
    if (isCameraNumber(camera)) {
        // Controls are enabled only for a valid camera with PTZ enabled, marked movable, and
        // viewable by the user account.
        enable = gServer.gServerConfig.camera.ptzEnabled[at(camera)] == 1
            && gServer.gServerConfig.camera.cameraMovable[at(camera)] == 1 && gUserAccount.mayView(camera);
    }
    qzEnablePTZControls(enable);
}

void FrmPTZOper::Form_Unload()
{
    if (!loaded_) return;
    loaded_ = false;
    tmShow_->stop();
    gMaster.gPtzWindowOpen = 0;
    // A move held while the window goes would otherwise run on at the server.
    if (heldButton_ >= 0 && session_.linkUp())
        qzSendPTZCommand(static_cast<uint8_t>(heldCamera_), kButtonKeys[static_cast<std::size_t>(heldButton_)].code,
            0, 0);
    heldButton_ = -1;
    session_.restoreCameras();
}

void FrmPTZOper::qzEnablePTZControls(bool enable)
{
    const int camera = gMosaic.gCurrentCamera;
    controls_.lensEnabled = enable;
    controls_.moveEnabled = enable;
    // Every preset is reset first, so those past presetCount or not defined stay disabled and
    // nameless.
    for (PtzPresetControls& preset : controls_.presets)
        preset = PtzPresetControls {};

    if (enable && isCameraNumber(camera)) {
        const std::size_t i = at(camera);
        const PtzConfig& ptz = gServer.gServerConfig.ptz;
        const bool sixteen = sixteenPresets(camera);
        controls_.panTicked = ptz.autoPan[i] == -1;
        controls_.panEnabled = true;
        controls_.sliderEnabled = true;
        controls_.presetCount = sixteen ? kFewPresets : kPtzPresets;
        int defined = 0;
        const PtzPresetTable& table = gServer.gPtzPresets[i];
        for (int n = 0; n < controls_.presetCount; ++n) {
            const auto p = static_cast<std::size_t>(n);
            // A preset counts as defined only when its flag is -1.
            if (table.defined[p] != -1) continue;
            controls_.presets[p].enabled = true;
            controls_.presets[p].name = cp1252ToUtf8(trimField(table.name[p]));
            ++defined;
        }
        // Sixteen-preset cameras get no lens buttons.
        if (sixteen) controls_.lensEnabled = false;
        // The name list scrolls past eight visible rows of 360 twips; 16 presets give (16 - 8) *
        // 360 = 2880.
        controls_.nameScrollMax = (controls_.presetCount - 8) * kNameRowsTwips;
        controls_.sliderMin = 1;
        controls_.sliderMax = sixteen ? 3 : 4;
        controls_.wideEnabled = true;
        // A preset tour needs at least two defined presets.
        controls_.tourEnabled = defined >= 2;
        controls_.tourTicked = ptz.presetTour[i] == -1;
        // A stored speed of 9 shows as 4 on the slider (3 for sixteen presets), while the heading
        // still shows "09".
        controls_.sliderValue = std::clamp<int>(ptz.speed[i], controls_.sliderMin, controls_.sliderMax);
        controls_.speedHeading = speedHeading(ptz.speed[i]);
    } else {
        controls_.wide = false;
        controls_.panTicked = false;
        controls_.panEnabled = false;
        controls_.sliderEnabled = false;
        controls_.sliderMin = 0;
        controls_.sliderValue = 0;
        controls_.wideEnabled = false;
        controls_.tourTicked = false;
        controls_.tourEnabled = false;
        controls_.speedHeading = speedHeading(0);
    }
    // Set in both branches: the camera name followed by one space.
    controls_.caption = cameraNameUtf8(camera) + " ";
    show();
}

void FrmPTZOper::CmdPTZ_MouseDown(int index)
{
    // Presses are ignored when unloaded, out of range or while another button is held, so only one
    // move runs at a time.
    if (!loaded_ || index < 0 || index >= kPtzButtons || heldButton_ >= 0) return;
    heldButton_ = index;
    // The camera is kept so that release and unload stop the camera that started moving, even if
    // the current camera has changed since.
    heldCamera_ = gMosaic.gCurrentCamera;
    qzKeyDownPTZ(static_cast<uint8_t>(heldCamera_), keyCodeOf(index), 0, 0);
}

void FrmPTZOper::CmdPTZ_MouseUp(int index)
{
    // Only the release of the press that started the move stops it, and only once.
    if (!loaded_ || index != heldButton_) return;
    heldButton_ = -1;
    // The index equals heldButton_, which was range-checked on the press.
    qzSendPTZCommand(static_cast<uint8_t>(heldCamera_), kButtonKeys[static_cast<std::size_t>(index)].code, 0, 0);
    view_.focusSlider();
}

void FrmPTZOper::ChkPan_Click(bool ticked)
{
    modeBoxClicked(gServer.gServerConfig.ptz.autoPan, VkP, ticked);
}

void FrmPTZOper::ChkAutoPreset_Click(bool ticked)
{
    modeBoxClicked(gServer.gServerConfig.ptz.presetTour, VkT, ticked);
}

void FrmPTZOper::modeBoxClicked(const std::array<int16_t, kServerCameraCount>& mode, int16_t key, bool ticked)
{
    const int camera = gMosaic.gCurrentCamera;
    // A box already in the station's state was set by the station itself. Otherwise the key
    // toggles the mode, or is refused, and the box shows what came of it.
    if (loaded_ && isCameraNumber(camera) && ticked != (mode[at(camera)] != 0)) {
        qzKeyDownPTZ(static_cast<uint8_t>(camera), key, 0, 0);
        // The box is then read back from the station's state, so a refused toggle shows unticked
        // again.
        copyStateFromStation(camera, false);
    }
    view_.focusSlider();
}

void FrmPTZOper::CmdPreset_Click(int index)
{
    if (loaded_ && index >= 0 && index < kPtzPresets)
        qzKeyDownPTZ(gMosaic.gCurrentCamera, VkM, static_cast<int16_t>(index + 1), 0);
    view_.focusSlider();
}

void FrmPTZOper::setSpeed(int value)
{
    const int camera = gMosaic.gCurrentCamera;
    // Only 0..255 is stored, as the configuration holds a byte; other values still reach the
    // slider and heading.
    if (isCameraNumber(camera) && value >= 0 && value <= 255)
        gServer.gServerConfig.ptz.speed[at(camera)] = static_cast<uint8_t>(value);
    controls_.sliderValue = value;
    controls_.speedHeading = speedHeading(value);
}

void FrmPTZOper::SliderVelocidade_Scroll(int value)
{
    if (!loaded_) return;
    setSpeed(value);
    show();
}

void FrmPTZOper::SliderVelocidade_Release(int value)
{
    if (!loaded_) return;
    setSpeed(value);
    show();
    // Unlike a scroll, the release also sends VkAdd with a last argument of -1.
    qzKeyDownPTZ(gMosaic.gCurrentCamera, VkAdd, 0, -1);
}

void FrmPTZOper::CmdShowIDPreset_Click()
{
    // Each click flips between the narrow and wide name views.
    controls_.wide = !controls_.wide;
    show();
    view_.focusSlider();
}

void FrmPTZOper::TmShow_Timer()
{
    const int camera = gMosaic.gCurrentCamera;
    // The timer unloads the window when it is unloaded, the current camera is not valid, or the
    // view cannot be brought forward.
    if (!loaded_ || !isCameraNumber(camera) || !view_.bringForward()) {
        view_.unloadWindow();
        return;
    }
    // Only shown: the slider takes the speed it can show, the station's copy keeps the server's.
    copyStateFromStation(camera, false);
}

void FrmPTZOper::showPtzState(uint8_t camera)
{
    // State for any camera other than the current one is ignored.
    if (loaded_ && camera == gMosaic.gCurrentCamera && isCameraNumber(camera))
        copyStateFromStation(camera, true);
}

void FrmPTZOper::copyStateFromStation(int camera, bool runScroll)
{
    const std::size_t i = at(camera);
    const PtzConfig& ptz = gServer.gServerConfig.ptz;
    controls_.panTicked = ptz.autoPan[i] == -1;
    controls_.tourTicked = ptz.presetTour[i] == -1;
    // With the slider disabled its range is not applied, so the raw stored speed is used.
    const int speed = controls_.sliderEnabled ? std::clamp<int>(ptz.speed[i], controls_.sliderMin, controls_.sliderMax)
                                              : ptz.speed[i];
    if (runScroll) {
        // The slider's scroll handler runs with the value the slider can take.
        setSpeed(speed);
    } else {
        controls_.sliderValue = speed;
        controls_.speedHeading = speedHeading(speed);
    }
    show();
}

} // namespace qz::station
