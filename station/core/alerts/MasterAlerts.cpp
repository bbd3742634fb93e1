/*
 * Keeps a model of every alert indicator (three banners, plus input-alarm, video-loss, motion-icon
 * and recording-frame arrays of 32 tiles each) and passes each change to the AlertView when one is
 * set. The qz entry points change the model, start the blink timers, log server events, restore
 * the main window and start the repeating alert sound. Timer callbacks toggle a banner's
 * visibility, or flip a colour phase that every shown tile indicator of that kind shares. The
 * per-camera flags gInputAlarmShown and gSignalAlertCleared keep a tile's alert outstanding while
 * the tile is off the page, so AlertRedraw can show it again. Acknowledgements clear the indicator
 * and send the acknowledgement to the server.
 */
#include "station/core/alerts/MasterAlerts.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/EventLog.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/alerts/StationSound.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/messages/StationCommands.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

namespace {

// Height of every label strip: the banner label at the top of the screen and each tile's label at
// the top of its tile.
constexpr int kLabelHeight = 200; // twips
constexpr int kBannerLabelTop = 10;
// The banner frame stops this far above the screen's bottom edge; with gScreenHeight 9000 the
// frame is 8740 twips high.
constexpr int kBannerBottomMargin = 260;
// Tile frames and recording frames are this many twips wider than the tile itself.
constexpr int kFrameExtraWidth = 8;
constexpr int kMotionIconSize = 360;
// The motion icon sits two pixels in from the tile's top-left corner.
constexpr int kMotionIconOffset = pixelsToTwips(2);

bool validTile(int tile)
{
    // Tiles are 0-based, 0..kCameras-1.
    return tile >= 0 && tile < kCameras;
}

std::size_t cam(int tile)
{
    // The gMosaic per-camera arrays are indexed by camera number, so tile 0 maps to slot 1.
    return static_cast<std::size_t>(tile + 1);
}

int bannerIndex(AlertIndicatorKind kind)
{
    // Relies on the three banner kinds coming first in the enum: Error gives 0, Panic 1, Alarm 2.
    // Other kinds give indexes beyond banners_.
    return static_cast<int>(kind) - static_cast<int>(AlertIndicatorKind::ErrorBanner);
}

// The trimmed names of a module's head and of one of its inputs, UTF-8; empty outside 1..16 and
// 1..8.
std::string moduleName(int16_t module)
{
    const IoModuleConfig* config = ioModuleConfig(module);
    // A module that ioModuleConfig does not know yields an empty name rather than a failure.
    return config ? cp1252ToUtf8(trimField(config->head.name)) : std::string();
}

std::string inputName(int16_t module, int16_t input)
{
    const IoModuleConfig* config = ioModuleConfig(module);
    if (!config) return {};
    // element yields null for an input outside the name table, which again gives an empty name.
    const std::string* name = element(config->input.name, input);
    return name ? cp1252ToUtf8(trimField(*name)) : std::string();
}

void acknowledge(AlertAckType type, int tile)
{
    // The tile is narrowed to 16 bits for the acknowledgement record; callers have already checked
    // that it lies in 0..31.
    sendAlertAcknowledgement(type, static_cast<int16_t>(tile));
}

} // namespace

MasterAlerts::MasterAlerts(AlertView* view)
    : view_(view)
{
    // The timers must exist before the accessors below dereference them. Each callback captures
    // this, and the destructor stops them all.
    for (auto& timer : timers_)
        timer = createStationTimer();
    TmError().onTimeout = [this] { TmError_Timer(); };
    TmAlertPanic().onTimeout = [this] { TmAlertPanic_Timer(); };
    TmAlertAlarm().onTimeout = [this] { TmAlertAlarm_Timer(); };
    TmAlertIn().onTimeout = [this] { TmAlertIn_Timer(); };
    TmAlertSignal().onTimeout = [this] { TmAlertSignal_Timer(); };
    TmIcoMoveDetect().onTimeout = [this] { TmIcoMoveDetect_Timer(); };
    // These colours are what indicator() reports before anything is shown. raiseBanner and the
    // paint functions overwrite them when an indicator appears.
    for (AlertIndicator& banner : banners_)
        banner.labelBack = kAlertRed;
    banners_[bannerIndex(AlertIndicatorKind::PanicBanner)].labelBack = kAlertOrange;
    banners_[bannerIndex(AlertIndicatorKind::PanicBanner)].frameColour = kAlertOrange;
    for (AlertIndicator& signal : signal_) {
        signal.frameColour = kAlertYellow;
        signal.labelBack = kAlertYellow;
        signal.labelText = kAlertBlack;
    }
}

MasterAlerts::~MasterAlerts()
{
    // Stopping every timer keeps a pending tick from calling into a destroyed object.
    for (auto& timer : timers_)
        timer->stop();
    // Unregisters only if this instance is still the installed one, so a newer MasterAlerts is
    // left in place.
    if (remotePorts().alerts == this) remotePorts().alerts = nullptr;
}

const AlertIndicator& MasterAlerts::indicator(AlertIndicatorKind kind, int index) const
{
    // Shares model's lookup; model only selects an element, so the cast never leads to a write.
    return const_cast<MasterAlerts*>(this)->model(kind, index);
}

AlertIndicator& MasterAlerts::model(AlertIndicatorKind kind, int index)
{
    // An index outside 0..31 falls back to tile 0, so every call returns a valid reference; the
    // banners ignore the index.
    const auto i = static_cast<std::size_t>(validTile(index) ? index : 0);
    switch (kind) {
    case AlertIndicatorKind::ErrorBanner:
    case AlertIndicatorKind::PanicBanner:
    case AlertIndicatorKind::AlarmBanner:
        return banners_[static_cast<std::size_t>(bannerIndex(kind))];
    case AlertIndicatorKind::InputAlarm:
        return input_[i];
    case AlertIndicatorKind::VideoLoss:
        return signal_[i];
    case AlertIndicatorKind::MotionIcon:
        return motion_[i];
    case AlertIndicatorKind::RecFrame:
        // Leaving the switch lets RecFrame share the final return, so every path returns a
        // reference.
        break;
    }
    return rec_[i];
}

void MasterAlerts::update(AlertIndicatorKind kind, int index)
{
    // Without a view only the model changes; a view set later sees only the updates made after
    // that.
    if (view_) view_->updateIndicator(kind, index, model(kind, index));
}

void MasterAlerts::restore()
{
    if (view_) view_->restoreMainWindow();
}

// Banners.

void MasterAlerts::raiseBanner(
    AlertIndicatorKind kind, Timer& timer, const std::string& text, uint32_t colour)
{
    // Stopping the timer here and restarting it in the caller begins a fresh blink cycle, so the
    // banner stays up a full period before its first toggle.
    timer.stop();
    AlertIndicator& banner = model(kind, 0);
    // Covers the whole screen width, with the label as a strip along the top.
    banner.frame = TwipsRect { 0, 0, gMaster.gScreenWidth, gMaster.gScreenHeight - kBannerBottomMargin };
    banner.label = TwipsRect { 0, kBannerLabelTop, gMaster.gScreenWidth, kLabelHeight };
    banner.text = text;
    banner.frameColour = colour;
    banner.labelBack = colour;
    banner.labelText = kAlertWhite;
    banner.frameShown = true;
    banner.labelShown = true;
    update(kind, 0);
}

void MasterAlerts::hideBanner(AlertIndicatorKind kind)
{
    AlertIndicator& banner = model(kind, 0);
    banner.frameShown = false;
    banner.labelShown = false;
    update(kind, 0);
}

void MasterAlerts::blinkBanner(AlertIndicatorKind kind)
{
    AlertIndicator& banner = model(kind, 0);
    // raiseBanner sets both flags to true, so toggling them together keeps the frame and the label
    // in step.
    banner.frameShown = !banner.frameShown;
    banner.labelShown = !banner.labelShown;
    update(kind, 0);
}

void MasterAlerts::qzAlertError(const std::string& text, int16_t stopRecording)
{
    // The caller's text is trimmed and placed into the |1 slot of the station text.
    const std::string line = stationText(1641, { { "|1", std::string(trimField(text)) } });
    raiseBanner(AlertIndicatorKind::ErrorBanner, TmError(), line, kAlertRed);
    qzAccessEventLog(
        EventLogAppend, line + stationText(1683, { { "|1", serverNameUtf8() } }), loggedUserUtf8());
    // Only -1 stops the local recording; any other value leaves it running.
    if (stopRecording == -1) localRecording().qzStopRecording();
    TmError().start(kBannerBlinkMs);
    restore();
    // A repeating sound, which replaces a sound that plays once but never interrupts one already
    // repeating.
    qzPlaySound(1, -1, kAlertSound);
}

void MasterAlerts::clearPanicOrAlarm(AlertIndicatorKind kind, Timer& timer)
{
    timer.stop();
    // Stops whatever sound is playing, whichever alert started it.
    qzPlaySound(0, 0, {});
    hideBanner(kind);
}

void MasterAlerts::raisePanicOrAlarm(AlertIndicatorKind kind, Timer& timer, int bannerText, int eventText,
    uint32_t colour, int16_t module, int16_t input)
{
    // Each name is looked up once and used for both the banner text and the event log.
    const std::string moduleText = moduleName(module);
    const std::string inputText = inputName(module, input);
    raiseBanner(kind, timer, stationText(bannerText, { { "|1", moduleText }, { "|2", inputText } }), colour);
    timer.start(kBannerBlinkMs);
    logServerEvent(eventText, true, { { "|1", moduleText }, { "|2", inputText } });
    restore();
    qzPlaySound(1, -1, kAlertSound);
}

void MasterAlerts::qzAlertPanic(uint8_t mode, int16_t module, int16_t input)
{
    // Only AlertClear and AlertRaise act; any other mode changes nothing.
    if (mode == AlertClear) clearPanicOrAlarm(AlertIndicatorKind::PanicBanner, TmAlertPanic());
    if (mode == AlertRaise)
        raisePanicOrAlarm(
            AlertIndicatorKind::PanicBanner, TmAlertPanic(), 198, 1651, kAlertOrange, module, input);
}

void MasterAlerts::qzAlertAlarm(uint8_t mode, int16_t module, int16_t input)
{
    if (mode == AlertClear) clearPanicOrAlarm(AlertIndicatorKind::AlarmBanner, TmAlertAlarm());
    if (mode == AlertRaise)
        raisePanicOrAlarm(
            AlertIndicatorKind::AlarmBanner, TmAlertAlarm(), 276, 1652, kAlertRed, module, input);
}

bool MasterAlerts::errorBannerBlinking() const
{
    // Reads timers_[0] directly because TmError() is not const.
    return timers_[0]->active();
}

void MasterAlerts::TmError_Timer()
{
    blinkBanner(AlertIndicatorKind::ErrorBanner);
}

void MasterAlerts::TmAlertPanic_Timer()
{
    blinkBanner(AlertIndicatorKind::PanicBanner);
}

void MasterAlerts::TmAlertAlarm_Timer()
{
    blinkBanner(AlertIndicatorKind::AlarmBanner);
}

// Tile indicators.

bool MasterAlerts::showTileIndicator(AlertIndicatorKind kind, int tile)
{
    // Callers have checked the tile. A tile that is not visible keeps its previous model and the
    // view is not called.
    const MosaicTile& place = gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)];
    if (!place.visible) return false;
    AlertIndicator& indicator = model(kind, tile);
    const TwipsRect& r = place.rect;
    indicator.frame = TwipsRect { r.left, r.top, r.width + kFrameExtraWidth, r.height };
    indicator.label = TwipsRect { r.left, r.top, r.width, kLabelHeight };
    indicator.frameShown = true;
    // Only input alarms and video loss carry a label. The current shared phase colours the new
    // indicator, so it matches the others of its kind that are already blinking.
    indicator.labelShown = kind == AlertIndicatorKind::InputAlarm || kind == AlertIndicatorKind::VideoLoss;
    if (kind == AlertIndicatorKind::InputAlarm) paintInput(indicator);
    if (kind == AlertIndicatorKind::VideoLoss) paintSignal(indicator);
    update(kind, tile);
    return true;
}

void MasterAlerts::hideTileIndicator(AlertIndicatorKind kind, int tile)
{
    AlertIndicator& indicator = model(kind, tile);
    // An indicator that is already hidden produces no view update, so clearing all 32 tiles
    // reports only real changes.
    if (!indicator.frameShown && !indicator.labelShown) return;
    indicator.frameShown = false;
    indicator.labelShown = false;
    update(kind, tile);
}

void MasterAlerts::paintInput(AlertIndicator& indicator) const
{
    // Phase false gives a red frame with white text; phase true gives a white frame with red text.
    indicator.frameColour = inputWhite_ ? kAlertWhite : kAlertRed;
    indicator.labelBack = inputWhite_ ? kAlertWhite : kAlertRed;
    indicator.labelText = inputWhite_ ? kAlertRed : kAlertWhite;
}

void MasterAlerts::paintSignal(AlertIndicator& indicator) const
{
    // Phase false gives yellow with black text; phase true gives dark grey with white text.
    indicator.frameColour = signalGrey_ ? kAlertDarkGrey : kAlertYellow;
    indicator.labelBack = signalGrey_ ? kAlertDarkGrey : kAlertYellow;
    indicator.labelText = signalGrey_ ? kAlertWhite : kAlertBlack;
}

void MasterAlerts::qzAlertInput(uint8_t mode, int16_t tile, int16_t module, int16_t input)
{
    if (!validTile(tile)) return;
    const std::size_t c = cam(tile);
    switch (mode) {
    case AlertClear:
        // The sound is stopped only while the input blink timer runs, that is, while some input
        // alarm was shown at the last tick.
        if (TmAlertIn().active()) qzPlaySound(0, 0, {});
        hideTileIndicator(AlertIndicatorKind::InputAlarm, tile);
        // AlertHide leaves this flag at 1 so that AlertRedraw can bring the alarm back; only
        // AlertClear drops it.
        gMosaic.gInputAlarmShown[c] = 0;
        break;
    case AlertRaise: {
        // The label text is set before showing. If the tile is off the page, the flag below still
        // records the alarm for a later redraw.
        input_[static_cast<std::size_t>(tile)].text = inputName(module, input);
        showTileIndicator(AlertIndicatorKind::InputAlarm, tile);
        gMosaic.gInputAlarmShown[c] = 1;
        // One timer serves all 32 tiles; leaving a running timer alone keeps the existing tiles'
        // blink phase unbroken.
        if (!TmAlertIn().active()) TmAlertIn().start(kTileBlinkMs);
        logServerEvent(1652, true, { { "|1", moduleName(module) }, { "|2", inputName(module, input) } });
        gMosaic.gCameraAlarmPending[c] = 0;
        gServer.gServerState.inputAlarm[static_cast<std::size_t>(tile)] = 0;
        restore();
        qzPlaySound(1, -1, kAlertSound);
        break;
    }
    case AlertHide:
        hideTileIndicator(AlertIndicatorKind::InputAlarm, tile);
        break;
    case AlertRedraw:
        // Redraws only an outstanding alarm on a tile that is now visible. The timer is restarted
        // because it stops itself once no input frame is shown.
        if (gMosaic.gInputAlarmShown[c] == 1 && showTileIndicator(AlertIndicatorKind::InputAlarm, tile)
            && !TmAlertIn().active())
            TmAlertIn().start(kTileBlinkMs);
        break;
    default:
        break;
    }
}

void MasterAlerts::qzAlertVideoSignal(uint8_t mode, int16_t tile)
{
    if (!validTile(tile)) return;
    const std::size_t c = cam(tile);
    switch (mode) {
    case AlertClear:
        if (TmAlertSignal().active()) qzPlaySound(0, 0, {});
        hideTileIndicator(AlertIndicatorKind::VideoLoss, tile);
        // -1 marks the tile as having no outstanding loss, and 0 as having one. A raise logs only
        // when it finds -1, so repeated raises for one loss log once.
        gMosaic.gSignalAlertCleared[c] = -1;
        break;
    case AlertRaise:
        if (MosaicControl* mosaic = remotePorts().mosaic) mosaic->returnToDefaultStyle();
        // The view restores the mosaic's default style before the indicator is placed on a tile.
        signal_[static_cast<std::size_t>(tile)].text = stationText(582);
        showTileIndicator(AlertIndicatorKind::VideoLoss, tile);
        if (gMosaic.gSignalAlertCleared[c] == -1)
            logServerEvent(1690, true, { { "|1", cameraNameUtf8(tile + 1) } });
        if (!TmAlertSignal().active()) TmAlertSignal().start(kTileBlinkMs);
        gMosaic.gSignalAlertCleared[c] = 0;
        restore();
        qzPlaySound(1, -1, kAlertSound);
        break;
    case AlertHide:
        hideTileIndicator(AlertIndicatorKind::VideoLoss, tile);
        break;
    case AlertRedraw:
        // As with input alarms, only an outstanding loss (flag 0) on a visible tile is redrawn,
        // and the blink timer is restarted if it had stopped.
        if (gMosaic.gSignalAlertCleared[c] == 0 && showTileIndicator(AlertIndicatorKind::VideoLoss, tile)
            && !TmAlertSignal().active())
            TmAlertSignal().start(kTileBlinkMs);
        break;
    default:
        break;
    }
}

// Every shown indicator of the kind changes colour in the same pass; nothing else runs in between.
void MasterAlerts::TmAlertIn_Timer()
{
    // The phase flips first, then each tile whose frame is shown is repainted. With tiles 3 and 7
    // shown, both turn white on the same tick. Hidden tiles pick up the phase when shown again.
    // With nothing shown the timer stops, which lets a later raise or redraw start it afresh.
    inputWhite_ = !inputWhite_;
    bool any = false;
    for (int tile = 0; tile < kCameras; ++tile) {
        AlertIndicator& indicator = input_[static_cast<std::size_t>(tile)];
        if (!indicator.frameShown) continue;
        any = true;
        paintInput(indicator);
        update(AlertIndicatorKind::InputAlarm, tile);
    }
    if (!any) TmAlertIn().stop();
}

void MasterAlerts::TmAlertSignal_Timer()
{
    // Same scheme as the input timer, alternating yellow and dark grey.
    signalGrey_ = !signalGrey_;
    bool any = false;
    for (int tile = 0; tile < kCameras; ++tile) {
        AlertIndicator& indicator = signal_[static_cast<std::size_t>(tile)];
        if (!indicator.frameShown) continue;
        any = true;
        paintSignal(indicator);
        update(AlertIndicatorKind::VideoLoss, tile);
    }
    if (!any) TmAlertSignal().stop();
}

// Motion icon and recording frame.

void MasterAlerts::qzShowMoveDetect(uint8_t show, int16_t camera)
{
    // Camera 1..32 maps to tile 0..31; any show value other than 1 hides the icon.
    const int tile = camera - 1;
    if (!validTile(tile)) return;
    if (show != 1) {
        hideTileIndicator(AlertIndicatorKind::MotionIcon, tile);
        return;
    }
    AlertIndicator& icon = motion_[static_cast<std::size_t>(tile)];
    const TwipsRect& r = gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].rect;
    // A 360-twip square at the tile's corner. It has no label, so only frameShown matters.
    icon.frame = TwipsRect { r.left + kMotionIconOffset, r.top + kMotionIconOffset, kMotionIconSize,
        kMotionIconSize };
    icon.frameShown = true;
    update(AlertIndicatorKind::MotionIcon, tile);
}

void MasterAlerts::startMoveDetectTimer()
{
    // Runs once: its callback stops it before hiding the icons.
    TmIcoMoveDetect().start(kMotionIconMs);
}

// Every tile's icon goes, whatever the server's camera count.
void MasterAlerts::TmIcoMoveDetect_Timer()
{
    // Hiding goes through hideTileIndicator, which skips icons that are not shown.
    TmIcoMoveDetect().stop();
    for (int camera = 1; camera <= kCameras; ++camera)
        qzShowMoveDetect(0, static_cast<int16_t>(camera));
}

void MasterAlerts::qzShowRecFrame(uint8_t show, int16_t camera)
{
    const int tile = camera - 1;
    if (!validTile(tile)) return;
    if (show != 1) {
        hideTileIndicator(AlertIndicatorKind::RecFrame, tile);
        return;
    }
    AlertIndicator& frame = rec_[static_cast<std::size_t>(tile)];
    const TwipsRect& r = gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].rect;
    // Same geometry as a tile alert frame, always red and without a label.
    frame.frame = TwipsRect { r.left, r.top, r.width + kFrameExtraWidth, r.height };
    frame.frameColour = kAlertRed;
    frame.frameShown = true;
    update(AlertIndicatorKind::RecFrame, tile);
}

bool MasterAlerts::recFrameShown(int camera) const
{
    // isCameraNumber guards the index before rec_ is read.
    return isCameraNumber(camera) && rec_[static_cast<std::size_t>(camera - 1)].frameShown;
}

void MasterAlerts::qzPlaySound(uint8_t mode, int16_t repeat, const std::string& path)
{
    // Forwards to the station-wide player in StationSound.
    qz::qzPlaySound(mode, repeat, path);
}

// Acknowledgements.

void MasterAlerts::acknowledgeFromTile(int tile)
{
    // The else-if chain acknowledges at most one alert per click. The banner checks look at
    // whether the blink timer runs, not at visibility, so a banner in its hidden phase is still
    // acknowledged.
    if (!validTile(tile)) return;
    const std::size_t c = cam(tile);
    if (TmError().active()) {
        qzPlaySound(0, 0, {});
        TmError().stop();
        // The error banner is cleared here directly, not through clearPanicOrAlarm; the sound and
        // timer are stopped just above.
        hideBanner(AlertIndicatorKind::ErrorBanner);
        acknowledge(AckErrorMessage, tile);
    } else if (TmAlertPanic().active()) {
        qzAlertPanic(AlertClear, 0, 0);
        logServerEvent(1694, true);
        acknowledge(AckPanic, tile);
    } else if (TmAlertAlarm().active()) {
        qzAlertAlarm(AlertClear, 0, 0);
        logServerEvent(1714, true);
        acknowledge(AckAlarm, tile);
    } else if (gMosaic.gInputAlarmShown[c] == 1 && input_[c - 1].frameShown) {
        qzAlertInput(AlertClear, static_cast<int16_t>(tile), 0, 0);
        logServerEvent(1664, true, { { "|1", cameraNameUtf8(tile + 1) } });
        acknowledge(AckInputAlarm, tile);
    } else if (gMosaic.gSignalAlertCleared[c] == 0 && signal_[c - 1].frameShown) {
        qzAlertVideoSignal(AlertClear, static_cast<int16_t>(tile));
        acknowledge(AckVideoLoss, tile);
    }
}

void MasterAlerts::clearAllAlerts()
{
    // Each clear below sets gInputAlarmShown to 0 and gSignalAlertCleared to -1 for all tiles, so
    // no later AlertRedraw brings anything back.
    qzPlaySound(0, 0, {});
    TmError().stop();
    hideBanner(AlertIndicatorKind::ErrorBanner);
    qzAlertPanic(AlertClear, 0, 0);
    qzAlertAlarm(AlertClear, 0, 0);
    for (int tile = 0; tile < kCameras; ++tile) {
        qzAlertInput(AlertClear, static_cast<int16_t>(tile), 0, 0);
        qzAlertVideoSignal(AlertClear, static_cast<int16_t>(tile));
    }
}

void MasterAlerts::TxtSignal_MouseUp(int tile, int16_t button)
{
    // Only button 1, and only while the video-loss timer runs. A camera the user may view returns
    // here and is acknowledged through acknowledgeFromTile.
    if (button != 1 || !validTile(tile) || !TmAlertSignal().active()) return;
    if (gMosaic.gSignalAlertCleared[cam(tile)] != 0 || gUserAccount.mayView(tile + 1)) return;
    qzAlertVideoSignal(AlertClear, static_cast<int16_t>(tile));
    acknowledge(AckVideoLoss, tile);
}

void MasterAlerts::TxtInput_MouseUp(int tile, int16_t button)
{
    if (button != 1 || !validTile(tile) || !TmAlertIn().active()) return;
    // Same rules as the video-loss label. Here the acknowledgement is also logged with the camera
    // name, as in acknowledgeFromTile.
    if (gMosaic.gInputAlarmShown[cam(tile)] != 1 || gUserAccount.mayView(tile + 1)) return;
    qzAlertInput(AlertClear, static_cast<int16_t>(tile), 0, 0);
    logServerEvent(1664, true, { { "|1", cameraNameUtf8(tile + 1) } });
    acknowledge(AckInputAlarm, tile);
}

} // namespace qz::station
