// Per-camera and mosaic state of the main window, in one object, gMosaic. Per-camera arrays are
// indexed by camera number 1..32; index 0 is unused. The tile order is the server tables' gTileOrder.
#pragma once

#include "station/core/mosaic/MosaicGeometry.h"

#include <array>
#include <cstdint>

namespace qz::inline station {

constexpr int kCameras = 32;
template <typename T> using PerCamera = std::array<T, kCameras + 1>;

constexpr bool isCameraNumber(int camera)
{
    return camera >= 1 && camera <= kCameras;
}

// The mosaic's own record of each tile, which the view mirrors.
struct MosaicTile {
    TwipsRect rect;
    bool visible = false; // belongs to the page shown
    bool enabled = false; // its camera's stream is on
};

struct MosaicState {
    PerCamera<int16_t> gInputAlarmShown {};
    PerCamera<int16_t> gCameraAlarmPending {};
    PerCamera<int16_t> gCameraImageReady {};
    PerCamera<int16_t> gSignalAlertCleared {};
    PerCamera<int16_t> gCameraSignalOk {};

    uint8_t gCurrentCamera = 1;
    uint8_t gZoomSavedStyle = 1;
    uint8_t gZoomStep = 0;
    int16_t gTileMouseButton = 0;
    int16_t gOutputsOnCount = 0;
    int16_t gMotionSoundOn = -1;
    uint8_t gAdjustMode = 9;

    std::array<MosaicTile, kMosaicTiles> gMosaicTiles {};
    // Style chosen from the server's camera count at connection; alarms return to it.
    uint8_t gDefaultStyle = 6;
};

extern MosaicState gMosaic;

} // namespace qz::station
