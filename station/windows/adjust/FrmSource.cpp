#include "station/windows/adjust/FrmSource.h"

#include "station/core/LinkState.h"
#include "station/core/MosaicState.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/messages/CommandRecord.h"
#include "station/core/messages/SendCommand.h"

#include <algorithm>

namespace qz::inline station {

namespace {

constexpr int16_t kAdjustKind = 3;
// Steps of the exchange (the record's type).
constexpr int16_t kSet = 0;
constexpr int16_t kKeep = 1;
constexpr int16_t kEndOfCamera = 3;
constexpr int16_t kDefaults = 4;
constexpr int16_t kEnd = 9;
constexpr int16_t kBegin = 10;
constexpr uint32_t kShowIntervalMs = 1000;

void sendAdjust(int16_t type, int16_t value1, int16_t camera, int16_t value3)
{
    qzSendCommand(kAdjustKind, type, value1, camera, value3, 0, 0, 0, 0, 0, "0", 0);
}

} // namespace

FrmSource::FrmSource(AdjustView& view, int camera, MosaicControl* tiles, TimerFactory& timers)
    : view_(view)
    , camera_(camera)
    , session_(SoloCameraRules { SoloCameraRules::Selected::StartedCleared, true, true }, tiles)
    , tmShow_(timers.createTimer())
{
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

    session_.stopCameras();
    gAdjustMode = 10;
    send(kBegin, 0, 0);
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
    gAdjustMode = 9;
    if (session_.linkUp()) {
        sendAdjust(kEndOfCamera, 0, static_cast<int16_t>(camera_), 0);
        sendAdjust(kEnd, 0, 0, 0);
    }
    session_.restoreCameras();
}

void FrmSource::send(int16_t type, int16_t value1, int16_t value3)
{
    const int16_t camera = type == kBegin ? 0 : static_cast<int16_t>(camera_);
    if (session_.linkUp()) sendAdjust(type, value1, camera, value3);
}

void FrmSource::SldSource_Scroll(int index, int value)
{
    if (index < 0 || index >= kAdjustSliders) return;
    setValue(index, value);
    view_.showControls(controls_);
}

void FrmSource::SldSource_Release(int index, int value)
{
    if (!loaded_ || index < 0 || index >= kAdjustSliders) return;
    setValue(index, value);
    view_.showControls(controls_);
    send(kSet, static_cast<int16_t>(index), static_cast<int16_t>(controls_.values[static_cast<std::size_t>(index)]));
}

void FrmSource::CmdDefault_Click()
{
    if (!loaded_) return;
    controls_.values.fill(kAdjustDefault);
    view_.showControls(controls_);
    send(kDefaults, 0, 0);
}

void FrmSource::CmdOK_Click()
{
    if (!loaded_) return;
    send(kKeep, 0, 0);
    const auto& v = controls_.values;
    logServerEvent(1695, true, { { "|1", v[0] }, { "|2", v[1] }, { "|3", v[2] }, { "|4", v[3] } });
    view_.unloadWindow();
}

void FrmSource::CmdCancel_Click()
{
    view_.unloadWindow();
}

void FrmSource::TmShow_Timer()
{
    // The window lives only as long as the link it adjusts over; any failure closes it.
    if (!loaded_ || !session_.linkUp() || !view_.bringForward()) view_.unloadWindow();
}

} // namespace qz::station
