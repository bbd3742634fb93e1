// What the server's command records and the station's senders reach beyond their own state: the
// alert routines of the main window, local recording, the mosaic's tiles, the left tool bar while
// it is loaded, and a few windows. Each part installs its own; until one is installed a stand-in
// keeps the state that the part's routines would change and shows nothing.
#pragma once

#include "station/core/messages/LinkPort.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace qz::inline station {

// The alert routines: banners, tile indicators, the motion icon, the recording frame and sounds.
// Modes of the panic, alarm, input-alarm and video-loss routines:
enum AlertMode : uint8_t { AlertClear = 0, AlertRaise = 1, AlertHide = 2, AlertRedraw = 3 };

class StationAlerts {
public:
    virtual ~StationAlerts() = default;
    // The red error banner with the text (UTF-8); stopRecording -1 also stops local recording.
    virtual void qzAlertError(const std::string& text, int16_t stopRecording) = 0;
    virtual void qzAlertPanic(uint8_t mode, int16_t module, int16_t input) = 0;
    virtual void qzAlertAlarm(uint8_t mode, int16_t module, int16_t input) = 0;
    virtual void qzAlertInput(uint8_t mode, int16_t tile, int16_t module, int16_t input) = 0;
    virtual void qzAlertVideoSignal(uint8_t mode, int16_t tile) = 0;
    // 1 show, 0 hide; camera 1..32.
    virtual void qzShowMoveDetect(uint8_t show, int16_t camera) = 0;
    virtual void startMoveDetectTimer() = 0; // TmIcoMoveDetect
    virtual void qzShowRecFrame(uint8_t show, int16_t camera) = 0;
    virtual bool recFrameShown(int camera) const = 0;
    virtual bool errorBannerBlinking() const = 0; // TmError runs
    // 1 play, 0 stop; path relative to the program folder ("\SYSTEM\NORV_SD5.SYS").
    virtual void qzPlaySound(uint8_t mode, int16_t repeat, const std::string& path) = 0;
    // The right button released over a tile 0..31: acknowledge the first active alert.
    virtual void acknowledgeFromTile(int tile) = 0;
};

// The alert routines as far as their state goes: the input-alarm and video-loss flags, the
// pending input alarms, the return to the default style, the recording frames. Nothing is shown.
class StateOnlyAlerts : public StationAlerts {
public:
    void qzAlertError(const std::string& text, int16_t stopRecording) override;
    void qzAlertPanic(uint8_t mode, int16_t module, int16_t input) override;
    void qzAlertAlarm(uint8_t mode, int16_t module, int16_t input) override;
    void qzAlertInput(uint8_t mode, int16_t tile, int16_t module, int16_t input) override;
    void qzAlertVideoSignal(uint8_t mode, int16_t tile) override;
    void qzShowMoveDetect(uint8_t show, int16_t camera) override;
    void startMoveDetectTimer() override { }
    void qzShowRecFrame(uint8_t show, int16_t camera) override;
    bool recFrameShown(int camera) const override;
    bool errorBannerBlinking() const override { return false; }
    void qzPlaySound(uint8_t, int16_t, const std::string&) override { }
    void acknowledgeFromTile(int) override { }

private:
    std::array<bool, 33> recFrame_ {};
};

// Local recording: the flag gLocalRecording and the routines of the recorded-image files.
class LocalRecording {
public:
    virtual ~LocalRecording() = default;
    virtual uint8_t recordingFlag() const = 0; // gLocalRecording: 1 while recording
    virtual void setRecordingFlag(uint8_t on) = 0;
    // Stores a received JPEG of a camera 1..32: -1 stored, 0 not.
    virtual int16_t qzRecordImage(uint8_t camera, std::span<const uint8_t> jpeg) = 0;
    virtual void qzStopRecording() = 0;
};

// Keeps the flag and stores nothing; stopping hides "Rec" and the tiles' recording indicators.
class FlagOnlyRecording : public LocalRecording {
public:
    uint8_t recordingFlag() const override { return flag_; }
    void setRecordingFlag(uint8_t on) override { flag_ = on; }
    int16_t qzRecordImage(uint8_t, std::span<const uint8_t>) override { return 0; }
    void qzStopRecording() override;

private:
    uint8_t flag_ = 0;
};

// The mosaic's tiles as the command records and stream switches reach them (tile 0..31 shows
// camera tile + 1). Installed by the mosaic.
class MosaicControl {
public:
    virtual ~MosaicControl() = default;
    virtual void setTileEnabled(int tile, bool enabled) = 0;
    virtual void clearTile(int tile) = 0; // cleared to its back colour and repainted
    virtual bool tileVisible(int tile) const = 0;
    // StationConfig.mosaicStyle = gDefaultStyle and a new layout, when they differ.
    virtual void returnToDefaultStyle() = 0;
    virtual void qzShowCameraInputAlarm(int camera) = 0;
};

// The status panels and buttons of the left tool bar FrmToolBarVertical, while it is loaded.
class LeftBarPanels {
public:
    virtual ~LeftBarPanels() = default;
    virtual void setPanelVisible(const std::string& key, bool visible) = 0;
    virtual void setButton(const std::string& key, bool enabled, bool pressed) = 0;
};

struct RemotePorts {
    StationAlerts* alerts = nullptr; // stand-in: StateOnlyAlerts
    LocalRecording* recording = nullptr; // stand-in: FlagOnlyRecording
    MosaicControl* mosaic = nullptr; // none: tiles are not touched
    LeftBarPanels* leftBar = nullptr; // set while the left bar is loaded (gToolBarVerticalLoaded)

    // The picture-adjustment window FrmSource for a camera (the server allowed the adjustment).
    std::function<void(int camera)> showPictureAdjust;
    // After a control-panel request: the hourglass on the panel and the main window, Tm_Wait.
    std::function<void()> panelRequestSent;
};

RemotePorts& remotePorts();

// The installed parts, or their stand-ins.
StationAlerts& stationAlerts();
LocalRecording& localRecording();

} // namespace qz::station
