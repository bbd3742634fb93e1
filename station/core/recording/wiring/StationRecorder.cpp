/*
 * Builds the station's recorder: an ImageRecorder wired to ports that read the station's globals
 * and show on its window, with drive measurement, file handles and stamping either taken from the
 * parts given or supplied by the system classes held here. The record button starts or stops local
 * recording through it.
 */
#include "station/core/recording/wiring/StationRecorder.h"

#include "station/core/EventLog.h"
#include "station/core/FrameBuffers.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/commands/CommandRecordHandler.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/recording/SystemRecordingPorts.h"
#include "station/core/recording/WdmImageStamper.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

namespace {

class StationRecordingSource final : public RecordingSource {
public:
    DiskUnitConfig diskUnits() const override { return gStationConfig.disk; }
    std::string cameraName(int camera) const override
    {
        const auto& names = gServer.gServerConfig.camera.cameraName;
        // A number outside the cameras gets an empty name rather than an index outside the table.
        return isCameraNumber(camera) ? names[static_cast<std::size_t>(camera - 1)] : std::string();
    }
    std::array<uint8_t, 32> tileOrder() const override { return gServer.gTileOrder; }
    uint8_t imageQuality() const override { return gRemote.gImageQuality; }
    DateTime now() const override { return stationNow(); }
};

class StationRecordingDisplay final : public RecordingDisplay {
public:
    void alertError(const std::string& text, bool stopRecording) override
    {
        // The banner's stop flag is -1 to stop local recording and 0 otherwise.
        stationAlerts().qzAlertError(text, stopRecording ? int16_t { -1 } : int16_t { 0 });
    }
    bool errorBannerBlinking() const override { return stationAlerts().errorBannerBlinking(); }
    void setDiskPanelText(const std::string& text) override
    {
        if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelText("Disk", text);
    }
    void hideRecPanel() override
    {
        if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelVisible("Rec", false);
    }
    void hideCameraIndicators(int camera) override
    {
        const auto c = static_cast<int16_t>(camera);
        stationAlerts().qzShowMoveDetect(0, c);
        stationAlerts().qzShowRecFrame(0, c);
    }
    void logEvent(const std::string& text) override
    {
        // Each line gets text 1683 with the server's name appended and goes to the event log with
        // the logged user.
        qzAccessEventLog(
            EventLogAppend, text + stationText(1683, { { "|1", serverNameUtf8() } }), loggedUserUtf8());
    }
};

class RecorderOfTheStation final : public StationRecorder {
public:
    // Each part given takes the place of the matching system port. Members are built in
    // declaration order, so paths_ is set before systemMeter_ reads it, and recorder_, declared
    // last, is built only after every port whose address it is handed.
    explicit RecorderOfTheStation(RecorderParts parts)
        : paths_(parts.paths ? std::move(parts.paths) : processPaths())
        , systemMeter_(*paths_)
        , recorder_(RecordingPorts { paths_.get(), &source_, parts.meter ? parts.meter : &systemMeter_,
              parts.files ? parts.files : &systemFiles_, parts.stamper ? parts.stamper : &libraryStamper_,
              &display_, nullptr, &sizer_ })
    {
    }

    uint8_t recordingFlag() const override { return recorder_.state().gLocalRecording; }
    void setRecordingFlag(uint8_t on) override { recorder_.state().gLocalRecording = on; }
    int16_t qzRecordImage(uint8_t camera, std::span<const uint8_t> jpeg) override
    {
        // The stamping buffer comes with the main window's first activation.
        recorder_.setStampBuffer(gBuffers.gStampBuffer.span());
        return recorder_.qzRecordImage(camera, jpeg);
    }
    void qzStopRecording() override { recorder_.qzStopRecording(); }

    ImageRecorder& recorder() override { return recorder_; }

private:
    std::shared_ptr<const Paths> paths_;
    StationRecordingSource source_;
    StationRecordingDisplay display_;
    SystemDiskMeter systemMeter_;
    SystemImageFileIo systemFiles_;
    WdmImageStamper libraryStamper_;
    ThreadFolderSizer sizer_;
    ImageRecorder recorder_;
};

} // namespace

std::unique_ptr<StationRecorder> makeStationRecorder(RecorderParts parts)
{
    return std::make_unique<RecorderOfTheStation>(std::move(parts));
}

// Pressing starts recording for the connected server; releasing stops it and logs event 1640 with
// the logged user.
void recordButtonClicked(bool pressed)
{
    if (pressed) {
        startLocalRecordingForServer();
        return;
    }
    localRecording().qzStopRecording();
    logStationEvent(1640, loggedUserUtf8());
}

} // namespace qz::station
