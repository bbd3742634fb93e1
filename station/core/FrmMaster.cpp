#include "station/core/FrmMaster.h"

#include "platform/files/File.h"
#include "platform/messaging/MessageLoop.h"
#include "platform/paths/Paths.h"
#include "shared/TextField.h"
#include "station/core/CommandLine.h"
#include "station/core/EventLog.h"
#include "station/core/FrameBuffers.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationFile.h"
#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"
#include "station/core/TransportWndProc.h"
#include "station/core/postconnect/LinkWatch.h"
#include "station/core/snapshot/ServerTables.h"

#include <filesystem>

namespace qz::inline station {

namespace fs = std::filesystem;

namespace {

FrmMaster* gInstance = nullptr;

constexpr int kStationWidthPixels = 1024;
constexpr int kStationHeightPixels = 768;
constexpr const char* kNoSecondScreenText = "Monitor_2: não há segundo monitor, as janelas abrem no primeiro";

void setStatusPanel(const std::string& key, const std::string& text)
{
    if (auto* panels = stationServices().statusPanels) panels->setPanelText(key, text);
}

} // namespace

FrmMaster::FrmMaster(MasterView& view)
    : view_(view)
    , tmTimerComm_(createStationTimer())
{
    tmTimerComm_->onTimeout = [] {
        if (gStationHooks.linkTick) gStationHooks.linkTick();
        if (gStationHooks.recordingTick) gStationHooks.recordingTick();
    };
    gInstance = this;
}

FrmMaster::~FrmMaster()
{
    if (gInstance == this) gInstance = nullptr;
}

FrmMaster* FrmMaster::instance()
{
    return gInstance;
}

void FrmMaster::placeOnStationScreen()
{
    const int width = pixelsToTwips(kStationWidthPixels);
    const int height = pixelsToTwips(kStationHeightPixels);
    std::pair<int, int> origin { 0, 0 };
    if (gCommandLine.gMonitorNumber != 1) {
        if (const auto second = view_.secondScreenOrigin()) {
            origin = *second;
        } else {
            // Right of the only screen, the station and its bars would be out of sight: it works on
            // that screen, as without the switch.
            gCommandLine.gMonitorNumber = 1;
            qzAccessEventLog(EventLogAppend, kNoSecondScreenText, {});
        }
    }
    view_.placeWindow(origin.first, origin.second, width, height);
}

bool FrmMaster::Form_Initialize()
{
    // The checks read the screen that the window shows on: it goes there first.
    placeOnStationScreen();
    if (view_.twipsPerPixel() != kTwipsPerPixel) {
        stationMsgBoxText(501, MsgCritical);
        return false;
    }
    SystemCalls& system = stationSystem();
    const int width = view_.screenWidthPixels();
    const int height = view_.screenHeightPixels();
    gMaster.gScreenWidth = pixelsToTwips(kStationWidthPixels);
    gMaster.gScreenHeight = pixelsToTwips(kStationHeightPixels);
    if (width != kStationWidthPixels || height != kStationHeightPixels) {
        gMaster.gOldScreenWidth = static_cast<int16_t>(width);
        gMaster.gOldScreenHeight = static_cast<int16_t>(height);
        gMaster.gResolutionChanged = -1;
        if (system.changeResolution(kStationWidthPixels, kStationHeightPixels) == 0) {
            stationMsgBoxText(585, MsgCritical);
            return false;
        }
    }
    if (system.bitsColor(view_.handle()) < 24) {
        stationMsgBoxText(502, MsgCritical);
        return false;
    }

    gMaster.gModemMessage = qzRegisterWindowMessage("Message_qzCNX32");
    gMaster.gNetMessage = qzRegisterWindowMessage("Message_qzNTW32");
    hooked_ = view_.handle();
    gMaster.gOldWndProc = setWindowProc(hooked_, qzTransportWndProc);
    return true;
}

void FrmMaster::Form_Load()
{
    // Again: a change of resolution may have moved the second screen.
    placeOnStationScreen();

    for (int camera = 1; camera <= kCameras; ++camera) {
        gMosaic.gInputAlarmShown[camera] = 0;
        gMosaic.gCameraAlarmPending[camera] = 0;
        gMosaic.gCameraImageReady[camera] = 0;
        gServer.gTileOrder[static_cast<std::size_t>(camera - 1)] = static_cast<uint8_t>(camera);
        gMosaic.gSignalAlertCleared[camera] = -1;
        gMosaic.gCameraSignalOk[camera] = -1;
    }
    if (gStationHooks.resetOnLoad) gStationHooks.resetOnLoad();

    gMaster.gAppState = 0;
    gMaster.gMonitorCommOpen = 0;
    gMaster.gChatOpen = 0;
    gMaster.gCtlPanelDialog = 0;
    gMaster.gPtzWindowOpen = 0;
    gLink.gNetLinkUp = 0;
    gLink.gNetConnection = 0;
    gLink.gRedialPending = 0;
    gLink.gRedialDeadline = 0;
    gLink.gRedialAttempts = 0;
    gLink.gRedialSeconds = 0;
    gLink.gModemState = 2;
    gLink.gLinksStopped = 0;
    gMosaic.gCurrentCamera = gStationConfig.selectedCamera;
    gMosaic.gZoomSavedStyle = 1;
    gMosaic.gZoomStep = 0;
    gMosaic.gTileMouseButton = 0;
    gMosaic.gOutputsOnCount = 0;
    gLink.gInteractiveLogon = -1;
    gLink.gAutoReconnect = 0;
    gMaster.gToolBarVerticalLoaded = 0;
    gMosaic.gMotionSoundOn = -1;
    gMosaic.gAdjustMode = 9;
    if (gStationHooks.viewFileDue) gStationHooks.viewFileDue();

    // A link in TEMP's place gives way to the folder; another user's folder is never emptied.
    const fs::path temp = processPaths()->tempDir();
    makeOwnerOnlyFolder(temp);
    emptyOwnFolder(temp, false);
}

bool FrmMaster::Form_Activate()
{
    if (gMaster.gAppState != 0) return true;
    // Ended before its first activation came round (a stop signal read first): nothing starts.
    if (ended()) return false;
    gMaster.gAppState = 1;

    // The modal windows and the modem's waits below run the event loop, where a stop signal
    // ends the station: the start then goes no further, so that nothing is marked, logged or
    // started after the end.
    view_.showSplash();
    if (ended()) return false;

    if (gStationConfig.runningFlag != 0) {
        logStationEvent(1607);
    } else {
        gStationConfig.runningFlag = -1;
        saveAndReloadStationConfig();
    }
    logStationEvent(1601);
    setStatusPanel("User", gStationHooks.userName ? trimField(gStationHooks.userName()) : std::string());

    if (!allocateBuffers()) {
        stationMsgBoxText(524, MsgCritical);
        if (hooked_) setWindowProc(hooked_, gMaster.gOldWndProc);
        hooked_ = 0;
        view_.endProgram();
        return false;
    }

    if (gStationHooks.clearMosaic) gStationHooks.clearMosaic();
    if (gStationHooks.layoutMosaic)
        gStationHooks.layoutMosaic(gStationConfig.mosaicStyle, gStationConfig.selectedCamera);
    if (gStationConfig.comm.modem != 0 && gStationHooks.startModem) gStationHooks.startModem(1);
    if (ended()) return false;
    tmTimerComm_->start(1000);
    showDiskPanel();

    const bool connecting = gStationHooks.showAddressBook && gStationHooks.showAddressBook();
    if (ended()) return false;
    if (connecting) {
        if (gStationHooks.showConnectionMonitor) gStationHooks.showConnectionMonitor();
    } else if (gStationHooks.hangupModem) {
        gStationHooks.hangupModem();
    }
    gMaster.gAppState = 2;
    return true;
}

bool FrmMaster::allocateBuffers()
{
    for (auto& frame : gBuffers.gCameraFrameBuffers) {
        frame.jpegSize = 0;
        if (!frame.buffer.allocate(kFrameBufferSize)) return false;
    }
    return gBuffers.gStampBuffer.allocate(kStampBufferSize)
        && gBuffers.gSnapshotZipBuffer.allocate(kSnapshotZipBufferSize);
}

void FrmMaster::showDiskPanel()
{
    const DiskUnitConfig& disk = gStationConfig.disk;
    for (int unit = 0; unit < DiskUnitConfig::kUnits; ++unit) {
        if (disk.selected[unit] != -1) continue;
        if (!gStationHooks.diskUsagePercent) return;
        const auto percent = gStationHooks.diskUsagePercent(disk.drive[unit], disk.reservePercent[unit]);
        if (!percent) return;
        setStatusPanel("Disk", diskPanelText(disk.drive[unit], *percent));
        return;
    }
}

void FrmMaster::stopLinks()
{
    // The link tick would re-arm the modem: it goes with the links.
    tmTimerComm_->stop();
    gLink.gLinksStopped = -1;
    if (gStationConfig.comm.networkEnabled == 1 && gStationHooks.disconnectNetwork)
        gStationHooks.disconnectNetwork();
    if (gStationConfig.comm.modem != 0 && gStationHooks.finishModem) gStationHooks.finishModem();
    // Every link ends with the station: work that waits on one (a logon window open over a
    // modem link, the post-connect sequence behind it) ends too, and logs nothing after the end.
    qzNoteLinkEnded();
    if (hooked_) {
        setWindowProc(hooked_, gMaster.gOldWndProc);
        hooked_ = 0;
    }
}

void FrmMaster::qzStopApplication()
{
    if (stopped_) return;
    stopped_ = true;

    if (gStationHooks.stopRecording) gStationHooks.stopRecording();
    // The transports copy their events into the frame buffers through the window procedure:
    // both are stopped before the buffers go.
    stopLinks();
    for (auto& frame : gBuffers.gCameraFrameBuffers) {
        frame.buffer.release();
        frame.jpegSize = 0;
    }
    gBuffers.gSnapshotZipBuffer.release();

    gStationConfig.runningFlag = 0;
    saveStationConfig();
    logStationEvent(1602);

    const Paths& paths = *processPaths();
    for (int i = 1; i <= kEventLogFiles; ++i)
        makePlainFile(paths.backupDir() / ("RUDAV_" + std::to_string(i) + ".LOG"));
    copyMatchingFiles(paths.systemDir(), paths.backupDir(), ".SYS");
    copyMatchingFiles(paths.systemDir(), paths.backupDir(), ".LOG");

    view_.disableAndHide();
}

void FrmMaster::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;

    tmTimerComm_->stop();
    qzStopApplication();

    const fs::path temp = processPaths()->tempDir();
    std::error_code ec;
    if (emptyOwnFolder(temp, false)) fs::remove(temp, ec);

    SystemCalls& system = stationSystem();
    system.screenSaver(1);
    if (gMaster.gResolutionChanged == -1)
        system.changeResolution(gMaster.gOldScreenWidth, gMaster.gOldScreenHeight);
    if (gStationConfig.dvrMode == -1 && !signalled_) system.exitWindows(1);
    view_.endProgram();
}

void FrmMaster::unloadOnSignal()
{
    if (!unloaded_) signalled_ = true;
    Form_Unload();
}

} // namespace qz::station
