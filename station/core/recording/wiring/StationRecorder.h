// Local recording joined to the station. The recorder of the recorded-image files works on the
// station's disk units (gStationConfig.disk), the connected server's camera names and tile order,
// the stream's quality (gImageQuality) and the station's clock; it reports through the alert
// routines and the main window's status panels "Rec" and "Disk". The composition root makes it
// what the drawing step records through, what the post-connect sequence prepares for the
// server's folder, what shut-down and disconnection stop and what the "Disk" panel measures.
#pragma once

#include "platform/paths/Paths.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/recording/ImageRecorder.h"

#include <memory>

namespace qz::inline station {

// What the recorder measures and writes with; each left empty takes the system's.
struct RecorderParts {
    std::shared_ptr<const Paths> paths; // the process's drive table
    DiskMeter* meter = nullptr; // drive sizes and folder sizes on `paths`
    ImageFileIo* files = nullptr; // file handles
    ImageStamper* stamper = nullptr; // the image library's text stamp
};

// The recorder as the drawing step, the command records and the alert routines reach it: its
// own gLocalRecording is the station's flag.
class StationRecorder : public LocalRecording {
public:
    virtual ImageRecorder& recorder() = 0;
};

std::unique_ptr<StationRecorder> makeStationRecorder(RecorderParts parts = {});

// The left tool bar's "Rec" button: pressed, local recording starts (the "Rec" panel shown, the
// start logged with the server's name); released, it stops and the stop is logged. Both log
// lines carry the logged-on user.
void recordButtonClicked(bool pressed);

} // namespace qz::station
