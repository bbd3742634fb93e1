// What local recording reaches outside itself: the disk units of the station's configuration,
// the connected server and its stream, drive measurements, file handles, the stamping routine
// and what the main window shows. The station wires the real ones; tests pass fakes.
#pragma once

#include "platform/sysutil/SystemUtility.h"
#include "shared/OleDate.h"
#include "station/core/StationConfig.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace qz::inline station {

// The server whose images are recorded, the stream's quality and the wall clock.
class RecordingSource {
public:
    virtual ~RecordingSource() = default;
    // The disk part of the station's configuration (gStationConfig.disk).
    virtual DiskUnitConfig diskUnits() const = 0;
    // ServerCameraConfig.cameraName of camera 1..32, Windows-1252, trimmed.
    virtual std::string cameraName(int camera) const = 0;
    // The camera shown at each tile position 1..32 (gTileOrder).
    virtual std::array<uint8_t, 32> tileOrder() const = 0;
    // The quality the stream was requested with (gImageQuality).
    virtual uint8_t imageQuality() const = 0;
    // Local date and time in whole seconds.
    virtual DateTime now() const = 0;
};

enum class DriveMeasure : int32_t { Total = 0, Free = 1 };

// _qzGetDiskSpace_Msc and _qzGetDirSpace_Msc.
class DiskMeter {
public:
    virtual ~DiskMeter() = default;
    // Bytes of the drive ("C:"); 0 when it cannot be measured.
    virtual int64_t diskSpace(std::string_view drive, DriveMeasure kind) = 0;
    // Bytes of the files under the folder; 0 for a missing folder.
    virtual int64_t dirSpace(const std::filesystem::path& folder) = 0;
    // The filesystem the drive's folder is on; nothing when the folder is not there.
    virtual std::optional<uint64_t> device(std::string_view drive) = 0;
};

// _qzCreateFile_Msc, _qzCloseHandle_Msc and the positioned reads and writes on a handle.
class ImageFileIo {
public:
    virtual ~ImageFileIo() = default;
    // Disposition 2 creates (replacing), 3 opens an existing file; for reading and writing. The
    // handle, or -1 with the Windows error number in `error`.
    virtual int32_t createFile(const std::filesystem::path& file, int32_t disposition, int32_t& error) = 0;
    virtual void closeHandle(int32_t handle) = 0;
    // Closes the handle once the file's data and the names in its folder are on the disk; the
    // caller goes on meanwhile.
    virtual void closeSynced(int32_t handle, const std::filesystem::path& folder) = 0;
    virtual bool writeAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data) = 0;
    virtual bool readAt(int32_t handle, uint64_t offset, std::span<uint8_t> data) = 0;
    virtual std::optional<uint64_t> fileSize(int32_t handle) = 0;
    // The names the file of the handle still has: 0 once it was deleted; nothing when unknown.
    virtual std::optional<uint64_t> linkCount(int32_t handle) = 0;
    // Deletes what has the name, as a name pattern deletes: false with no error when nothing has
    // it, false with the error when it could not be deleted.
    virtual bool removeFile(const std::string& path, std::error_code& ec) = 0;
};

// Measures the bytes of the files under a folder away from the window's thread: a measure is
// begun, and its figure taken once it is done. One measure runs at a time.
class FolderSizer {
public:
    virtual ~FolderSizer() = default;
    // Begins measuring the folder, the file `leaveOut` not counted; false while a measure runs.
    virtual bool begin(const std::filesystem::path& folder, const std::filesystem::path& leaveOut) = 0;
    // The figure of the measure begun last, once when it is done; nothing while it runs.
    virtual std::optional<FolderBytes> done() = 0;
};

// The image library's text stamping: decodes `jpeg` (its real length), writes the top and the
// bottom text (Windows-1252) into the picture and encodes it at `quality` into `out`, never past
// its end. The stamped picture (the first bytes of `out`, or `jpeg` itself for a stamp that
// leaves the picture as it is); nothing on failure.
class ImageStamper {
public:
    virtual ~ImageStamper() = default;
    virtual std::optional<std::span<const uint8_t>> stamp(std::span<const uint8_t> jpeg,
        std::span<uint8_t> out, uint8_t quality, std::string_view top, std::string_view bottom)
        = 0;
};

// What recording shows on the main window.
class RecordingDisplay {
public:
    virtual ~RecordingDisplay() = default;
    // qzAlertError: the red error banner with the text (UTF-8), logged by the banner; with
    // stopRecording the banner also stops local recording.
    virtual void alertError(const std::string& text, bool stopRecording) = 0;
    // True while the error banner blinks.
    virtual bool errorBannerBlinking() const = 0;
    // The status panel "Disk".
    virtual void setDiskPanelText(const std::string& text) = 0;
    // Hides the status panel "Rec".
    virtual void hideRecPanel() = 0;
    // Hides the motion icon and the recording frame of a camera (1..32).
    virtual void hideCameraIndicators(int camera) = 0;
    // One line (UTF-8) in the event log, without a banner.
    virtual void logEvent(const std::string& text) = 0;
};

} // namespace qz::station
