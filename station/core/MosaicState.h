// Per-camera and mosaic state of the main window. Per-camera arrays are indexed by camera
// number 1..32; index 0 is unused. The tile order is the server tables' gTileOrder.
#pragma once

#include <array>
#include <cstdint>

namespace qz::inline station {

constexpr int kCameras = 32;
template <typename T> using PerCamera = std::array<T, kCameras + 1>;

constexpr bool isCameraNumber(int camera)
{
    return camera >= 1 && camera <= kCameras;
}

extern PerCamera<int16_t> gInputAlarmShown;
extern PerCamera<int16_t> gCameraAlarmPending;
extern PerCamera<int16_t> gCameraImageReady;
extern PerCamera<int16_t> gSignalAlertCleared;
extern PerCamera<int16_t> gCameraSignalOk;

extern uint8_t gCurrentCamera;
extern uint8_t gZoomSavedStyle;
extern uint8_t gZoomStep;
extern int16_t gTileMouseButton;
extern int16_t gOutputsOnCount;
extern int16_t gToolBarVerticalLoaded;
extern int16_t gMotionSoundOn;
extern uint8_t gAdjustMode;

} // namespace qz::station
