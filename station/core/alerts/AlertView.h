// The alert indicators of the main window FrmMaster as the alert routines keep them: the error,
// panic and alarm banners over the whole mosaic, and on each tile the input-alarm and video-loss
// frames with their labels, the motion icon and the recording frame. The view shows what the
// model says; the model is what tests read.
#pragma once

#include "station/core/mosaic/MosaicGeometry.h"

#include <cstdint>
#include <string>

namespace qz::inline station {

// Colours as &H00BBGGRR values.
constexpr uint32_t kAlertRed = 0x0000FF;
constexpr uint32_t kAlertOrange = 0x0080FF;
constexpr uint32_t kAlertYellow = 0x00FFFF;
constexpr uint32_t kAlertWhite = 0xFFFFFF;
constexpr uint32_t kAlertBlack = 0x000000;
constexpr uint32_t kAlertDarkGrey = 0x404040;

// Frames are outlines this many pixels wide.
constexpr int kAlertFramePixels = 5;

enum class AlertIndicatorKind : uint8_t {
    ErrorBanner, // TxtError, ShpError
    PanicBanner, // TxtPanic, ShpPanic
    AlarmBanner, // TxtAlarm, ShpAlarm
    InputAlarm, // TxtInput(n), ShpInput(n)
    VideoLoss, // TxtSignal(n), ShpSignal(n)
    MotionIcon, // PctMoveDetect(n): its place is `frame`; it has no label
    RecFrame, // ShpRec(n): a frame without a label
};

struct AlertIndicator {
    bool frameShown = false;
    bool labelShown = false;
    TwipsRect frame;
    TwipsRect label;
    std::string text; // UTF-8
    uint32_t frameColour = kAlertRed;
    uint32_t labelBack = kAlertRed;
    uint32_t labelText = kAlertWhite;

    bool operator==(const AlertIndicator&) const = default;
};

class AlertView {
public:
    virtual ~AlertView() = default;
    // The indicator changed: show it as it stands, brought to the front when shown. `index` is 0
    // for the banners and the tile 0..31 for the others.
    virtual void updateIndicator(AlertIndicatorKind kind, int index, const AlertIndicator& indicator) = 0;
    // Restores the main window when it is minimised.
    virtual void restoreMainWindow() = 0;
};

} // namespace qz::station
