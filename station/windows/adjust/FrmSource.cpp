/*
 * Logic for remotely adjusting one camera's four picture values. Form_Load takes the starting
 * values from gCommandRecord, clamped, shows them, stops the session's cameras, begins adjustment
 * over the link when it is up, starts this camera and starts a one-second check. A slider drag
 * only redraws the controls, while a release, Default or OK also sends to the server. Form_Unload
 * runs at most once per load: it stops the check, sends the end of adjustment when the link is up
 * and restores the cameras. The destructor unloads too, so an unload is never missed.
 */
#include "station/windows/adjust/FrmSource.h"

#include "station/core/LinkState.h"
#include "station/core/MosaicState.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/messages/CommandRecord.h"
#include "station/core/messages/StationCommands.h"

#include <algorithm>

namespace qz::inline station {

namespace {

// TmShow checks the link and the window once a second.
constexpr uint32_t kShowIntervalMs = 1000;

} // namespace

FrmSource::FrmSource(AdjustView& view, int camera, MosaicControl* tiles, TimerFactory& timers)
    : view_(view)
    , camera_(camera)
    , session_(SoloCameraRules { SoloCameraRules::Selected::StartedCleared, true, true }, tiles)
    , tmShow_(timers.createTimer())
{
    // The callback holds this. Form_Unload stops the timer in the destructor before tmShow_ is
    // destroyed.
    tmShow_->onTimeout = [this] { TmShow_Timer(); };
}

FrmSource::~FrmSource()
{
    Form_Unload();
}

void FrmSource::setValue(int index, int value)
{
    // Values from a server are kept to the sliders' range.
    controls_.values[static_cast<std::size_t>(index)] = std::clamp(value, 0, kAdjustMax);
}

void FrmSource::Form_Load()
{
    if (loaded_) return;
    loaded_ = true;
    controls_.caption = cameraNameUtf8(camera_) + " ";
    // The answer numbers saturation 4 and hue 5; the sliders (and set records) hue 2, saturation 3.
    const CommandRecord& answer = gCommandRecord;
    setValue(0, answer.value2);
    setValue(1, answer.value3);
    setValue(2, answer.value5);
    setValue(3, answer.value4);
    view_.showControls(controls_);

    // Cameras stop and the mode is set before the begin message and before this camera starts, so
    // the window shows this camera alone.
    session_.stopCameras();
    gMosaic.gAdjustMode = 10;
    if (session_.linkUp()) sendPictureAdjustBegin();
    session_.startCamera(camera_);
    tmShow_->start(kShowIntervalMs);
}

void FrmSource::Form_Activate()
{
    view_.focusCancel();
}

void FrmSource::Form_Unload()
{
    if (!loaded_) return;
    loaded_ = false;
    tmShow_->stop();
    gMosaic.gAdjustMode = 9;
    if (session_.linkUp()) {
        sendPictureAdjustEndOfCamera(cameraNumber());
        sendPictureAdjustEnd();
    }
    session_.restoreCameras();
}

int16_t FrmSource::cameraNumber() const
{
    return static_cast<int16_t>(camera_);
}

void FrmSource::SldSource_Scroll(int index, int value)
{
    // Works even when not loaded; it only changes what is shown.
    if (index < 0 || index >= kAdjustSliders) return;
    setValue(index, value);
    view_.showControls(controls_);
}

void FrmSource::SldSource_Release(int index, int value)
{
    if (!loaded_ || index < 0 || index >= kAdjustSliders) return;
    setValue(index, value);
    view_.showControls(controls_);
    // Sends the clamped value, not the raw one from the slider.
    if (session_.linkUp())
        sendPictureAdjustValue(cameraNumber(), static_cast<int16_t>(index),
            static_cast<int16_t>(controls_.values[static_cast<std::size_t>(index)]));
}

void FrmSource::CmdDefault_Click()
{
    if (!loaded_) return;
    // All four sliders become 5000, and the server gets one defaults command instead of four
    // values.
    controls_.values.fill(kAdjustDefault);
    view_.showControls(controls_);
    if (session_.linkUp()) sendPictureAdjustDefaults(cameraNumber());
}

void FrmSource::CmdOK_Click()
{
    if (!loaded_) return;
    if (session_.linkUp()) sendPictureAdjustKeep(cameraNumber());
    const auto& v = controls_.values;
    // Logs the four values as shown, even when the link is down and nothing was sent.
    logServerEvent(1695, true, { { "|1", v[0] }, { "|2", v[1] }, { "|3", v[2] }, { "|4", v[3] } });
    // Keep is sent first; the end messages follow from the Form_Unload that closing triggers.
    view_.unloadWindow();
}

void FrmSource::CmdCancel_Click()
{
    // Sends nothing itself, so the server gets only the end messages from Form_Unload, and no
    // keep.
    view_.unloadWindow();
}

void FrmSource::TmShow_Timer()
{
    // The window lives only as long as the link it adjusts over; any failure closes it.
    if (!loaded_ || !session_.linkUp() || !view_.bringForward()) view_.unloadWindow();
}

} // namespace qz::station
