// Local recording: every image of a recorded camera is stamped with the camera's name, the date
// and the time, and appended to the current recorded-image file of the server's recording folder
// "<drive>\ZARUZUDU\<server>". Files are spread over up to ten disk units, each with a quota of
// its drive; a file is left for a new one at midnight, at 500 images, and when its unit is full,
// deselected or short of free space; a full unit hands over to the next, and the oldest files
// are deleted when that one has no room either.
//
// Everything runs on the user-interface thread. The viewer may read the files meanwhile: an image
// is written before its index entry and the entry before the head that counts it, each in a write
// of its own, so whatever a head counts is whole, to a reader and after a kill alike.
#pragma once

#include "platform/messaging/MessageLoop.h"
#include "platform/paths/Paths.h"
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"
#include "station/core/recording/FixedPoint4.h"
#include "station/core/recording/ImageCatalogue.h"
#include "station/core/recording/ImageRotation.h"
#include "station/core/recording/RecordingPorts.h"
#include "station/core/recording/UnitMeasure.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::inline station {

// A unit must have more than this many bytes free to take images.
constexpr int64_t kRecordingMinFreeBytes = 2'048'000'000;
// The stamping buffer's size (gStampBuffer).
constexpr std::size_t kStampBufferBytes = 327'680;
// The folder under each unit's drive root that holds the recording folders.
constexpr std::string_view kImageRootFolder = "\\ZARUZUDU";

// File numbers and counts per unit.
struct ImageDiskStats {
    std::array<uint32_t, DiskUnitConfig::kUnits> unitOldest {};
    std::array<uint32_t, DiskUnitConfig::kUnits> unitNewest {};
    uint32_t oldest = 0;
    uint32_t newest = 0;
    uint32_t total = 0; // files on all units
    std::array<uint32_t, DiskUnitConfig::kUnits> unitFiles {};
    int16_t currentUnit = 1; // 1..10
    int32_t newestDay = 0; // day number of the newest file

    bool operator==(const ImageDiskStats&) const = default;
};

// The recording globals of the station.
struct RecordingState {
    uint8_t gLocalRecording = 0; // 1 while local recording is on
    std::array<int32_t, 2> gImageFileHandles { -1, -1 }; // slot 0: the recording file
    std::array<int16_t, 2> gImageFileOpen {}; // -1 while the slot holds an open file
    ImageFileHead gCurrentFileHead {};
    ImageDiskStats gImageDiskStats {};
    FixedPoint4 gUnitQuota {}; // bytes allowed for images on the current unit
    FixedPoint4 gUnitUsed {}; // bytes under the current unit's image root
    FixedPoint4 gDiskUsageShown {}; // percentage last shown in the "Disk" panel
    // -1 when VIEW.SYS must be written into the current folder: a new unit, and the station's
    // start-up and disconnections (through gStationHooks.viewFileDue).
    int16_t gViewFileDue = -1;
    // "\ZARUZUDU\<server folder>", as the last scan was given it.
    std::string recordingSuffix;
};

struct RecordingPorts {
    const Paths* paths = nullptr;
    RecordingSource* source = nullptr;
    DiskMeter* meter = nullptr;
    ImageFileIo* files = nullptr;
    ImageStamper* stamper = nullptr;
    RecordingDisplay* display = nullptr;
    const Clock* clock = nullptr; // intervals; the platform's monotonic clock when none
    FolderSizer* sizer = nullptr; // measures of the image roots
};

// "\ZARUZUDU\<server folder>" for a server's cleaned, trimmed name (Windows-1252).
std::string recordingSuffix(std::string_view serverFolder);

// The recorder is the rotation's view of the units: their room, folders and measures.
class ImageRecorder : private RotationUnits {
public:
    explicit ImageRecorder(RecordingPorts ports);
    ~ImageRecorder() override;
    ImageRecorder(const ImageRecorder&) = delete;
    ImageRecorder& operator=(const ImageRecorder&) = delete;

    // Stores one received image of a camera (1..32): -1 when stored, 0 otherwise. Called by the
    // drawing step while gLocalRecording is 1, with the JPEG behind the 60-byte ImageHeader.
    int16_t qzRecordImage(uint8_t camera, std::span<const uint8_t> jpeg);

    // Makes slot 0 hold a file open for appending: -1, or 0 on failure (already reported).
    int16_t qzOpenImageFile(int16_t imagesInCurrentFile);

    // Rebuilds gImageDiskStats from the recording folders "<drive><suffix>" of the selected
    // units; the suffix is kept for the files recorded afterwards.
    void qzScanImageDisks(const DiskUnitConfig& config, std::string_view suffix);

    // Writes the tile order and camera names into the folder's VIEW.SYS; false when it could not.
    bool qzWriteViewFile(const std::filesystem::path& folder);

    void qzStopRecording();

    // Closes the slot's handle, deletes the files of `folder` that match `namePattern` and hold
    // no image yet, and raises the error banner with the text, recording going on. The same
    // failure (text number) again before a picture is stored is counted, not shown again.
    void qzAbortImageFile(uint8_t slot, const std::filesystem::path& folder, std::string_view namePattern,
        const std::string& text, int textNumber = 0);

    // 100 x (bytes under the drive's image root) / (drive total x reserve / 100); 0 when the
    // drive cannot be measured or the reserve is 0. The walk becomes the figure of the selected
    // unit on the drive, which recording goes on from (gUnitUsed of the current unit).
    double qzGetDiskUsagePercent(std::string_view drive, uint8_t reservePercent);

    // Measures the recording drive's free space again, and takes a measure of the unit's image
    // root that came back; the station calls it every second. Between measures the free space is
    // the last measure less the bytes written since.
    void measureFreeSpace();

    RecordingState& state() { return state_; }
    const RecordingState& state() const { return state_; }

    // The station's stamping buffer; without one the recorder keeps its own of 327,680 bytes.
    void setStampBuffer(std::span<uint8_t> buffer) { stampBuffer_ = buffer; }

private:
    struct Clock {
        DateTime now;
        double ole = 0.0; // the OLE date of now (0 for an invalid one)
        int32_t today = 0; // day number of the local date
    };
    struct OpenFile {
        uint32_t number = 0;
        int unit = 0;
        std::string name;
        std::filesystem::path path;
    };
    // The last measure of a drive's free space and what recording has written there since.
    struct FreeSpace {
        bool held = false;
        std::string drive;
        int64_t measured = 0;
        int64_t writtenSince = 0;
    };

    Clock clockNow() const;
    int16_t openImageFile(int16_t imagesInCurrentFile, const Clock& clock);
    int16_t openOrCreate(int16_t imagesInCurrentFile, const Clock& clock);
    ImageRotation::Result makeRoom();
    void openFileGone();
    void collectMeasure();
    bool takenAsItIs(const ImageCatalogue::File& file, uint32_t number, const std::filesystem::path& folder,
        int32_t today) const;
    uint32_t newFileNumber(const std::filesystem::path& folder, const Clock& clock);
    int16_t createImageFile(bool newNumber, const Clock& clock);
    int16_t openExisting(const std::filesystem::path& file, const std::string& windowsName);
    bool readCurrentHead();
    static int64_t wholeSeconds(double ole);
    bool laterThan(int16_t count, double ole);
    int16_t storeImage(uint8_t camera, std::span<const uint8_t> jpeg, const Clock& clock);
    void showUsage();
    void writeViewFileOfUnit();
    bool writeViewFile(const std::filesystem::path& file, bool existing);

    // What the rotation asks of the units.
    int unit() const override; // the current unit, 1..10
    void nextUnit() override; // and measures it
    bool roomOnUnit() override;
    bool curableOn(int unit, int64_t bytes) override;
    const std::filesystem::path* folderOf(int unit) const override;
    void deleted(int unit, int64_t bytes) override;
    void refused(int unit, const std::string& name, const std::error_code& error) override;

    const std::string& driveOf(int unit) const;
    void measureUnit();
    void syncUsed();
    void listUnits(const std::function<void(int, const ImageFileNameParts&)>& each);
    void ensureCatalogue();
    bool usable(int unit) const;
    void checkUnits();
    int64_t freeBytes(int unit);
    void measureFree(const std::string& drive);
    void wroteBytes(int64_t bytes) { free_.writtenSince += bytes; }
    bool writeIndex(int32_t fd, int16_t n, std::span<const uint8_t> entry, std::span<const uint8_t> head,
        int& failedText);
    void closeSlot(uint8_t slot);
    void reportFailure(int textNumber, const std::string& text);
    void logNotStored(int textNumber);
    int16_t damagedPicture(uint8_t camera, int16_t n);
    void logDamaged(uint8_t camera, int textNumber);
    uint64_t nowMs() const;

    struct DriveFolders {
        bool known = false;
        std::string suffix;
        std::optional<std::filesystem::path> root, folder;
    };
    const DriveFolders& foldersOf(char letter) const;
    // The folders of a unit's drive; null when it names no drive.
    const DriveFolders* foldersOfUnit(int u) const;
    std::optional<std::filesystem::path> imageRoot(std::string_view drive) const;
    std::optional<std::filesystem::path> recordingFolder(std::string_view drive) const;
    std::string windowsFolder(std::string_view drive) const;
    std::string newestPattern() const;
    std::span<uint8_t> stampBuffer();
    const std::string& stampDateLine(const DateTime& now);
    void alert(int textNumber, std::initializer_list<std::pair<std::string_view, std::string>> values,
        bool stopRecording);

    RecordingPorts ports_;
    RecordingState state_;
    DiskUnitConfig config_; // as read for the image being stored or the scan
    std::span<uint8_t> stampBuffer_;
    uint64_t fileEnd_ = 0; // end of the file open in slot 0
    FreeSpace free_;
    ImageCatalogue catalogue_;
    UnitMeasure measure_;
    std::optional<uint64_t> lastMeasureMs_; // when the last measure of a unit began
    std::unique_ptr<ImageRotation> rotation_;
    mutable std::array<DriveFolders, 26> driveFolders_ {}; // by drive letter
    // The filesystem each drive's folder was on when recording first met it, by drive letter.
    std::array<std::optional<uint64_t>, 26> driveDevices_ {};
    enum class Presence : uint8_t { Unknown, There, Missing };
    std::array<Presence, DiskUnitConfig::kUnits> presence_ {}; // as last checked
    bool relistDue_ = false; // a missing unit came back
    // The name VIEW.SYS has in each unit's folder, as listed or written (nothing: none there).
    std::array<std::optional<std::string>, DiskUnitConfig::kUnits> viewFileNames_ {};
    std::optional<OpenFile> openFile_; // the file of slot 0
    std::optional<int64_t> lastTime_; // of the last picture in it, in whole seconds
    std::set<uint32_t> passedOver_; // numbers whose name something other than a file took, logged
    // Pictures not stored while writing keeps failing: the first failure is shown and logged, the
    // pictures lost after it are logged once a minute and when writing works again.
    struct FailureRun {
        bool failing = false;
        int textNumber = 0; // of the failure shown
        uint64_t lastLineMs = 0;
        uint32_t notStored = 0; // since the last line
    };
    FailureRun failure_;
    // Each camera's run of damaged pictures (textNumber unused), by camera number.
    std::array<FailureRun, 33> damaged_ {};
    std::string lastFailure_;
    std::unique_ptr<uint8_t[]> ownStampBuffer_;
    // The stamp's date and time line of the second last stamped: pictures come many a second.
    std::optional<DateTime> stampLineTime_;
    std::string stampLine_;
};

} // namespace qz::station
