// The remote picture adjustment FrmSource: brightness, contrast, hue and saturation of one camera
// of the server, changed on the server while the camera's live picture shows in the window. This
// is its logic; the Qt view shows AdjustControls.
#pragma once

#include "station/core/Timer.h"
#include "station/windows/solocamera/SoloCameraSession.h"

#include <array>
#include <memory>
#include <string>

namespace qz::inline station {

constexpr int kAdjustSliders = 4; // SldSource(0..3): brightness, contrast, hue, saturation
constexpr int kAdjustMax = 10000;
constexpr int kAdjustDefault = 5000;

struct AdjustControls {
    std::string caption; // the camera's trimmed name and a blank
    std::array<int, kAdjustSliders> values {}; // the sliders, and their value boxes
};

class AdjustView {
public:
    virtual ~AdjustView() = default;
    virtual void showControls(const AdjustControls& controls) = 0;
    virtual void focusCancel() = 0;
    virtual bool bringForward() = 0; // false when the window could not be shown
    virtual void unloadWindow() = 0; // the window closes itself (Form_Unload follows)
};

class FrmSource {
public:
    // camera: the camera of the server's answer, whose values are in gCommandRecord.
    FrmSource(AdjustView& view, int camera, MosaicControl* tiles, TimerFactory& timers);
    ~FrmSource(); // unloads when still loaded

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    bool loaded() const { return loaded_; }

    void SldSource_Scroll(int index, int value); // while dragging: shown, not sent
    void SldSource_Release(int index, int value); // mouse or key release: sent
    void CmdDefault_Click();
    void CmdOK_Click();
    void CmdCancel_Click();
    void TmShow_Timer();

    int camera() const { return camera_; }
    const AdjustControls& controls() const { return controls_; }
    Timer& TmShow() { return *tmShow_; }

private:
    int16_t cameraNumber() const; // as the records carry it
    void setValue(int index, int value);

    AdjustView& view_;
    int camera_;
    SoloCameraSession session_;
    std::unique_ptr<Timer> tmShow_;
    AdjustControls controls_;
    bool loaded_ = false;
};

} // namespace qz::station
