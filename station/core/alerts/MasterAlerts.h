// The alert routines of the main window FrmMaster: the error, panic and alarm banners, the
// input-alarm and video-loss indicators of the tiles, the motion icon and the recording frame,
// their blink timers, the sounds that go with them, and the operator's acknowledgements, each of
// which is sent back to the server as a command record of kind 15.
//
// Installed as the station's alert routines (remotePorts().alerts) while the main window exists.
#pragma once

#include "station/core/Timer.h"
#include "station/core/alerts/AlertView.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/messages/CommandKinds.h"

#include <array>
#include <memory>

namespace qz::inline station {

constexpr uint32_t kBannerBlinkMs = 1000;
constexpr uint32_t kTileBlinkMs = 250;
constexpr uint32_t kMotionIconMs = 2500;

class MasterAlerts final : public StationAlerts {
public:
    // Makes the six timers from the station's timer factory. view may be set later.
    explicit MasterAlerts(AlertView* view = nullptr);
    ~MasterAlerts() override;
    MasterAlerts(const MasterAlerts&) = delete;
    MasterAlerts& operator=(const MasterAlerts&) = delete;

    void setView(AlertView* view) { view_ = view; }

    // StationAlerts
    void qzAlertError(const std::string& text, int16_t stopRecording) override;
    void qzAlertPanic(uint8_t mode, int16_t module, int16_t input) override;
    void qzAlertAlarm(uint8_t mode, int16_t module, int16_t input) override;
    void qzAlertInput(uint8_t mode, int16_t tile, int16_t module, int16_t input) override;
    void qzAlertVideoSignal(uint8_t mode, int16_t tile) override;
    void qzShowMoveDetect(uint8_t show, int16_t camera) override;
    void startMoveDetectTimer() override;
    void qzShowRecFrame(uint8_t show, int16_t camera) override;
    bool recFrameShown(int camera) const override;
    bool errorBannerBlinking() const override;
    void qzPlaySound(uint8_t mode, int16_t repeat, const std::string& path) override;
    // The right button released over tile 0..31: the error, panic and alarm banners (which lie
    // over every tile) in that order, then the tile's own input alarm, then its video loss. Only
    // an alert that is shown is acknowledged; with none, nothing is sent.
    void acknowledgeFromTile(int tile) override;

    // The end of a link: the error banner (its sound stops), the panic and alarm banners and
    // every tile's input-alarm and video-loss indicators cleared.
    void clearAllAlerts();

    // The left button released over a tile's video-loss or input-alarm label: acknowledges it
    // for a camera that the logged-on user may not view (whose tile takes no clicks).
    void TxtSignal_MouseUp(int tile, int16_t button);
    void TxtInput_MouseUp(int tile, int16_t button);

    void TmError_Timer();
    void TmAlertPanic_Timer();
    void TmAlertAlarm_Timer();
    void TmAlertIn_Timer();
    void TmAlertSignal_Timer();
    void TmIcoMoveDetect_Timer();

    Timer& TmError() { return *timers_[0]; }
    Timer& TmAlertPanic() { return *timers_[1]; }
    Timer& TmAlertAlarm() { return *timers_[2]; }
    Timer& TmAlertIn() { return *timers_[3]; }
    Timer& TmAlertSignal() { return *timers_[4]; }
    Timer& TmIcoMoveDetect() { return *timers_[5]; }

    // index: 0 for the banners, the tile 0..31 for the others.
    const AlertIndicator& indicator(AlertIndicatorKind kind, int index = 0) const;

private:
    AlertIndicator& model(AlertIndicatorKind kind, int index);
    void update(AlertIndicatorKind kind, int index);
    void restore();
    void raiseBanner(AlertIndicatorKind kind, Timer& timer, const std::string& text, uint32_t colour);
    void hideBanner(AlertIndicatorKind kind);
    void blinkBanner(AlertIndicatorKind kind);
    // Places a tile's frame and label at the tile; false (nothing shown) when the tile is not on
    // the page shown.
    bool showTileIndicator(AlertIndicatorKind kind, int tile);
    void hideTileIndicator(AlertIndicatorKind kind, int tile);
    void paintInput(AlertIndicator& indicator) const;
    void paintSignal(AlertIndicator& indicator) const;
    void clearPanicOrAlarm(AlertIndicatorKind kind, Timer& timer);
    void raisePanicOrAlarm(AlertIndicatorKind kind, Timer& timer, int bannerText, int eventText,
        uint32_t colour, int16_t module, int16_t input);

    AlertView* view_;
    std::array<std::unique_ptr<Timer>, 6> timers_;
    std::array<AlertIndicator, 3> banners_;
    std::array<AlertIndicator, 32> input_;
    std::array<AlertIndicator, 32> signal_;
    std::array<AlertIndicator, 32> motion_;
    std::array<AlertIndicator, 32> rec_;
    // The shared blink phases: every indicator of a kind blinks in step.
    bool inputWhite_ = false; // draw mode 16 (whiteness) instead of 13 (copy pen)
    bool signalGrey_ = false;
};

} // namespace qz::station
