// The PTZ window FrmPTZOper: steers the selected movable camera (movement, lens, presets,
// automatic pan, preset tour and speed) through the keyboard camera control, while the link
// carries that camera alone. This is its logic; the Qt view shows PtzControls and passes the
// operator's actions in.
#pragma once

#include "station/core/Timer.h"
#include "station/core/snapshot/ServerRecords.h"
#include "station/windows/solocamera/SoloCameraSession.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qz::inline station {

constexpr int kPtzButtons = 10; // CmdPTZ(0..5) lens, (6..9) up, left, down, right
constexpr int kLensButtons = 6;
constexpr int kPtzPresets = 32;

struct PtzPresetControls {
    bool enabled = false; // button and number box, coloured &H80FFFF when enabled
    std::string name; // trimmed preset name: the button's tool tip and the name box, UTF-8
};

// Everything the window shows.
struct PtzControls {
    std::string caption; // the camera's trimmed name and a blank
    bool lensEnabled = false; // CmdPTZ(0..5)
    bool moveEnabled = false; // CmdPTZ(6..9)
    int presetCount = kPtzPresets; // 16 for kind 50: buttons 17..32 hidden
    std::array<PtzPresetControls, kPtzPresets> presets {};
    bool panTicked = false;
    bool panEnabled = false;
    bool tourTicked = false;
    bool tourEnabled = false;
    bool sliderEnabled = false;
    int sliderMin = 0;
    int sliderMax = 4;
    int sliderValue = 0;
    std::string speedHeading; // text 172 with the speed as two digits
    bool wide = false; // the preset names shown
    bool wideEnabled = false;
    int nameScrollMax = 8640; // twips: 2880 for 16 rows
};

class PtzView {
public:
    virtual ~PtzView() = default;
    virtual void showControls(const PtzControls& controls) = 0;
    virtual void focusSlider() = 0;
    // Shown on top, without taking the focus; false when it could not be shown.
    virtual bool bringForward() = 0;
    virtual void unloadWindow() = 0; // the window closes itself (Form_Unload follows)
};

class FrmPTZOper {
public:
    FrmPTZOper(PtzView& view, MosaicControl* tiles, TimerFactory& timers);
    ~FrmPTZOper(); // unloads when still loaded

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    bool loaded() const { return loaded_; }

    void qzEnablePTZControls(bool enable);

    // Left-button press and release of CmdPTZ(index); the view passes no other button.
    void CmdPTZ_MouseDown(int index);
    void CmdPTZ_MouseUp(int index);
    // The boxes' state after the operator's click.
    void ChkPan_Click(bool ticked);
    void ChkAutoPreset_Click(bool ticked);
    void CmdPreset_Click(int index); // 0..31
    void SliderVelocidade_Scroll(int value);
    void SliderVelocidade_Release(int value); // mouse or key release
    void CmdShowIDPreset_Click();
    void TmShow_Timer();
    // FrmMaster.qzKeyDownPTZ changed the camera's automatic pan, tour or speed.
    void showPtzState(uint8_t camera);

    const PtzControls& controls() const { return controls_; }
    Timer& TmShow() { return *tmShow_; }

    static int16_t keyCodeOf(int button); // the simulated key of CmdPTZ(button)

private:
    void modeBoxClicked(const std::array<int16_t, kServerCameraCount>& mode, int16_t key, bool ticked);
    // The boxes and the slider from the station's copy of the camera's state; runScroll: the
    // slider's scroll handler runs too, storing the speed the slider took.
    void copyStateFromStation(int camera, bool runScroll);
    void setSpeed(int value);
    void show() { view_.showControls(controls_); }

    PtzView& view_;
    SoloCameraSession session_;
    std::unique_ptr<Timer> tmShow_;
    PtzControls controls_;
    bool loaded_ = false;
    int heldButton_ = -1; // CmdPTZ pressed and not yet released
    int heldCamera_ = 0;
};

} // namespace qz::station
