// The per-camera view settings of the viewer (indexed by camera 1 to 32) and the view state that
// the reset clears.
#pragma once

#include <array>
#include <cstdint>

namespace qz::viewer {

struct ZoomRect {
    int16_t top = 46;
    int16_t left = 66;
    int16_t height = 40;
    int16_t width = 53;
    bool operator==(const ZoomRect&) const = default;
};

struct CameraViewSettings {
    double brightness = 0; // -100..100
    double contrast = 0; // -100..100
    double saturation = 0; // -100..100
    uint8_t sharpen = 0;
    uint8_t despeckle = 0;
    uint8_t filterMask = 0; // 1 brightness and contrast, 2 saturation, 4 sharpen, 8 despeckle
    uint8_t zoomEnabled = 0;
    uint8_t zoomPercent = 30;
    ZoomRect zoomRect;
    bool operator==(const CameraViewSettings&) const = default;
};

// What the image library receives for a camera's sliders: brightness and contrast from -1 to 1
// (0 unchanged), saturation from 0 to 2 (1 unchanged).
struct FilterArguments {
    double brightness = 0;
    double contrast = 0;
    double saturation = 1;
};
inline FilterArguments filterArguments(const CameraViewSettings& s)
{
    return { s.brightness / 100, s.contrast / 100, (s.saturation + 100) / 100 };
}

// The zoom preview's inner size in pixels.
constexpr int kZoomPreviewWidth = 176;
constexpr int kZoomPreviewHeight = 132;

struct ViewState {
    std::array<CameraViewSettings, 33> cameras; // camera 1..32; index 0 unused
    int16_t selectedCamera = 0;
    bool singleViewActive = false;
    int16_t lastMouseButton = 0;
    bool zoomControlsUpdating = false;
    bool zoomDragging = false;
};

} // namespace qz::viewer
