#include "station/core/recording/ImageRecorder.h"

#include "platform/files/File.h"
#include "platform/paths/Cp1252.h"
#include "platform/sysutil/SystemUtility.h"
#include "shared/Cp1252.h"
#include "shared/ResText.h"
#include "shared/TextField.h"
#include "shared/recfiles/ImageFileName.h"
#include "shared/recfiles/ViewFile.h"
#include "station/core/StationText.h"
#include "station/core/recording/RecorderFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace qz::inline station {

namespace fs = std::filesystem;
using namespace recorder;

namespace {

constexpr int kUnits = DiskUnitConfig::kUnits;
constexpr int kRecordedCameras = 32;
// While writing keeps failing, a line a minute tells how many pictures were lost.
constexpr uint64_t kFailureLineMs = 60'000;
// A measure of a unit's image root begins no sooner than this after the last one: files begun one
// after another (many cameras) would keep a walk of a large unit going all the time.
constexpr uint64_t kMeasureSpacingMs = 5'000;
// A rotation deletes at most this many files for one picture: a unit far over its quota (the quota
// was lowered) is cleared over the pictures that follow, which are recorded meanwhile.
constexpr int kDeletionsPerPicture = 16;

} // namespace

std::string recordingSuffix(std::string_view serverFolder)
{
    return std::string(kImageRootFolder) + "\\" + std::string(serverFolder);
}

ImageRecorder::ImageRecorder(RecordingPorts ports)
    : ports_(ports)
    , measure_(*ports.sizer)
    , rotation_(std::make_unique<ImageRotation>(
          catalogue_, *ports.files, static_cast<RotationUnits&>(*this), state_.gImageDiskStats))
{
}

ImageRecorder::~ImageRecorder()
{
    closeSlot(0);
    closeSlot(1);
}

// ---- the current unit and its measurements ----

int ImageRecorder::unit() const
{
    return std::clamp<int>(state_.gImageDiskStats.currentUnit, 1, kUnits);
}

const std::string& ImageRecorder::driveOf(int u) const
{
    return config_.drive[static_cast<std::size_t>(u - 1)];
}

bool ImageRecorder::usable(int u) const
{
    const auto idx = static_cast<std::size_t>(u - 1);
    const DriveFolders* f
        = config_.selected[idx] == -1 && presence_[idx] == Presence::There ? foldersOfUnit(u) : nullptr;
    return f && f->root && f->folder;
}

void ImageRecorder::nextUnit()
{
    const int old = unit();
    for (int step = 1; step <= kUnits; ++step) {
        const int u = (old - 1 + step) % kUnits + 1;
        if (config_.selected[static_cast<std::size_t>(u - 1)] == -1) {
            if (u != old) state_.gViewFileDue = -1;
            state_.gImageDiskStats.currentUnit = static_cast<int16_t>(u);
            break;
        }
    }
    measureUnit();
}

const fs::path* ImageRecorder::folderOf(int u) const
{
    const DriveFolders* f = usable(u) ? foldersOfUnit(u) : nullptr;
    return f && f->folder ? &*f->folder : nullptr;
}

void ImageRecorder::deleted(int u, int64_t bytes)
{
    measure_.changed(u, -bytes);
    free_.held = false;
    syncUsed();
}

void ImageRecorder::refused(int u, const std::string& name, const std::error_code&)
{
    ports_.display->logEvent(qzLoadResText(
        Program::Station, 1768, { { "|1", cp1252ToUtf8(windowsFolder(driveOf(u)) + "\\" + name) } })
                                 .value_or(std::string()));
}

void ImageRecorder::measureUnit()
{
    const int u = unit();
    const std::string& drive = driveOf(u);
    const int64_t total = driveLetter(drive) ? ports_.meter->diskSpace(drive, DriveMeasure::Total) : 0;
    const uint8_t reserve = config_.reservePercent[static_cast<std::size_t>(u - 1)];
    state_.gUnitQuota = FixedPoint4::ratio(__int128 { std::max<int64_t>(total, 0) } * reserve, 100);
    syncUsed();
    free_.held = false;
    if (driveLetter(drive)) measureFree(drive);
    // The bytes under the image root are measured again away from this thread, and taken with a
    // later picture: files deleted or added by hand are followed without a walk here.
    const DriveFolders* f = foldersOfUnit(u);
    if (f && f->root)
        measure_.request(u, *f->root, openFile_ && openFile_->unit == u ? openFile_->path : fs::path());
}

void ImageRecorder::collectMeasure()
{
    const uint64_t now = nowMs();
    const uint64_t begun = measure_.begun();
    const bool spaced = !lastMeasureMs_ || now - *lastMeasureMs_ >= kMeasureSpacingMs;
    // Looked at with every picture: the open file's name is passed, never copied.
    static const fs::path kNoFile;
    const int u = measure_.collect(openFile_ ? openFile_->unit : 0, openFile_ ? openFile_->path : kNoFile,
        static_cast<int64_t>(fileEnd_), spaced && !rotation_->catchingUp());
    if (measure_.begun() != begun) lastMeasureMs_ = now;
    if (u != 0 && u == unit()) syncUsed();
}

void ImageRecorder::measureFree(const std::string& drive)
{
    free_ = { true, drive, ports_.meter->diskSpace(drive, DriveMeasure::Free), 0 };
}

int64_t ImageRecorder::freeBytes(int u)
{
    const std::string& drive = driveOf(u);
    if (!driveLetter(drive)) return 0;
    if (!free_.held || free_.drive != drive) measureFree(drive);
    return free_.measured - free_.writtenSince;
}

void ImageRecorder::measureFreeSpace()
{
    // A unit gone while its file is open loses at most a second of pictures to the detached disk;
    // the next picture goes where recording can go on.
    if (openFile_) {
        checkUnits();
        if (!usable(openFile_->unit)) closeSlot(0);
    }
    if (free_.held) measureFree(free_.drive);
    collectMeasure();
}

bool ImageRecorder::roomOnUnit()
{
    const int u = unit();
    // A drive that cannot be measured has no quota, so it never has room.
    return usable(u) && state_.gUnitUsed < state_.gUnitQuota && freeBytes(u) > kRecordingMinFreeBytes;
}

// Deleting every recording file of this server on the unit would give it room; when even that
// would not (the space is held by other data or another server's folder), nothing is deleted.
bool ImageRecorder::curableOn(int u, int64_t ours)
{
    if (!usable(u) || state_.gUnitQuota.raw <= 0 || ours <= 0) return false;
    const bool quotaCured = state_.gUnitUsed - FixedPoint4::fromWhole(ours) < state_.gUnitQuota;
    const bool freeCured = __int128 { freeBytes(u) } + ours > kRecordingMinFreeBytes;
    return quotaCured && freeCured;
}

// ---- names and folders ----

// The folders of a drive, looked up (without regard to case) once for each listing of the units:
// the rotation asks for them many times for each file.
const ImageRecorder::DriveFolders& ImageRecorder::foldersOf(char letter) const
{
    DriveFolders& f
        = driveFolders_[static_cast<std::size_t>(std::toupper(static_cast<unsigned char>(letter)) - 'A')];
    if (!f.known || f.suffix != state_.recordingSuffix) {
        f.known = true;
        f.suffix = state_.recordingSuffix;
        f.root = ports_.paths->onDrive(letter, kImageRootFolder);
        f.folder = suffixParts(state_.recordingSuffix) ? ports_.paths->onDrive(letter, state_.recordingSuffix)
                                                       : std::nullopt;
    }
    return f;
}

const ImageRecorder::DriveFolders* ImageRecorder::foldersOfUnit(int u) const
{
    const auto letter = driveLetter(driveOf(u));
    return letter && ports_.paths ? &foldersOf(*letter) : nullptr;
}

std::optional<fs::path> ImageRecorder::imageRoot(std::string_view drive) const
{
    const auto letter = driveLetter(drive);
    if (!letter || !ports_.paths) return std::nullopt;
    return foldersOf(*letter).root;
}

std::optional<fs::path> ImageRecorder::recordingFolder(std::string_view drive) const
{
    const auto letter = driveLetter(drive);
    if (!letter || !ports_.paths) return std::nullopt;
    return foldersOf(*letter).folder;
}

std::string ImageRecorder::windowsFolder(std::string_view drive) const
{
    return std::string(drive.substr(0, 2)) + state_.recordingSuffix;
}

std::string ImageRecorder::newestPattern() const
{
    return windowsFolder(driveOf(unit())) + "\\IMG_" + digits(state_.gImageDiskStats.newest, 9) + "_*.HRR";
}

void ImageRecorder::syncUsed()
{
    const int u = unit();
    const DriveFolders* f = foldersOfUnit(u);
    state_.gUnitUsed = FixedPoint4::fromWhole(f && f->root ? measure_.bytes(u) : 0);
}

std::span<uint8_t> ImageRecorder::stampBuffer()
{
    if (!stampBuffer_.empty()) return stampBuffer_;
    // Left uninitialised: the stamper writes what it reads back, and pages never written are
    // never touched.
    if (!ownStampBuffer_) ownStampBuffer_ = std::make_unique_for_overwrite<uint8_t[]>(kStampBufferBytes);
    return { ownStampBuffer_.get(), kStampBufferBytes };
}

void ImageRecorder::alert(int textNumber,
    std::initializer_list<std::pair<std::string_view, std::string>> values, bool stopRecording)
{
    std::vector<ResPair> pairs;
    for (const auto& [key, value] : values)
        pairs.emplace_back(key, ResValue(value));
    const std::string text = qzLoadResText(Program::Station, textNumber, pairs).value_or(std::string());
    ports_.display->alertError(text, stopRecording);
    if (stopRecording) qzStopRecording();
}

void ImageRecorder::closeSlot(uint8_t slot)
{
    if (slot > 1) return;
    int32_t& handle = state_.gImageFileHandles[slot];
    // A file left is put on the disk, with its name, while the next one is written: a power cut or
    // a failing disk loses no more than the files being written.
    if (slot == 0 && handle >= 0 && ports_.files)
        ports_.files->closeSynced(handle, openFile_ ? openFile_->path.parent_path() : fs::path());
    else if (handle >= 0 && ports_.files)
        ports_.files->closeHandle(handle);
    handle = -1;
    state_.gImageFileOpen[slot] = 0;
    if (slot == 0) {
        openFile_.reset();
        lastTime_.reset();
    }
}

ImageRecorder::Clock ImageRecorder::clockNow() const
{
    Clock c;
    c.now = ports_.source->now();
    const auto ole = toOleDate(c.now);
    c.ole = ole.value_or(0.0);
    c.today = ole ? oleDayNumber(*ole).value_or(0) : 0;
    return c;
}

const std::string& ImageRecorder::stampDateLine(const DateTime& now)
{
    if (stampLineTime_ != now) {
        stampLine_ = dateText(now) + "  " + timeText(now);
        stampLineTime_ = now;
    }
    return stampLine_;
}

// ---- the routines ----

int16_t ImageRecorder::qzRecordImage(uint8_t camera, std::span<const uint8_t> jpeg)
{
    config_ = ports_.source->diskUnits();
    if (config_.configured == 0) {
        alert(534, {}, true);
        return 0;
    }
    if (camera < 1 || camera > kRecordedCameras || jpeg.empty()) return 0;
    const Clock clock = clockNow();
    ensureCatalogue();
    collectMeasure();
    // A unit being cleared loses some more of its oldest files with each picture.
    if (rotation_->catchingUp()) rotation_->clear(kDeletionsPerPicture);
    // The file being written was deleted by hand: a new one is begun.
    if (state_.gImageFileOpen[0] != 0 && openFile_) {
        const auto links = ports_.files->linkCount(state_.gImageFileHandles[0]);
        if (links && *links == 0) openFileGone();
    }

    auto& stats = state_.gImageDiskStats;
    const int16_t count = state_.gCurrentFileHead.count;
    const int u = unit();
    const bool full = !rotation_->catchingUp()
        && (state_.gUnitUsed >= state_.gUnitQuota || freeBytes(u) <= kRecordingMinFreeBytes);
    // The times in a file rise: a picture earlier than the last one written (the clock set back)
    // begins a new file.
    const bool earlier = lastTime_ && wholeSeconds(clock.ole) < *lastTime_;
    const bool reopen = stats.newestDay != clock.today || state_.gImageFileOpen[0] == 0 || stats.total < 1
        || count > kImageEntryCount - 1 || count < 0 || full || earlier
        || config_.selected[static_cast<std::size_t>(u - 1)] != -1 || (openFile_ && openFile_->unit != u);
    if (reopen) {
        if (openImageFile(count, clock) == 0) return 0;
        if (!readCurrentHead()) return 0;
        const int16_t found = state_.gCurrentFileHead.count;
        if (found >= kImageEntryCount || found < 0 || laterThan(found, clock.ole)) {
            // A reopened file that is already full (or whose count cannot be trusted), or whose last
            // picture is later than this one, is left as it is; the image goes to a new file.
            closeSlot(0);
            if (createImageFile(true, clock) == 0) return 0;
            if (!readCurrentHead()) return 0;
        }
    }
    return storeImage(camera, jpeg, clock);
}

int64_t ImageRecorder::wholeSeconds(double ole)
{
    return std::llround(ole * 86'400.0);
}

// The last picture the open file counts is later than `ole`; its time is kept as the last written.
bool ImageRecorder::laterThan(int16_t count, double ole)
{
    lastTime_.reset();
    if (count <= 0 || count > kImageEntryCount) return false;
    std::array<uint8_t, kImageEntrySize> bytes {};
    if (!ports_.files->readAt(state_.gImageFileHandles[0], imageEntryOffset(count - 1), bytes)) return false;
    const auto entry = ImageEntry::decode(bytes);
    if (!entry) return false;
    lastTime_ = wholeSeconds(entry->time);
    return *lastTime_ > wholeSeconds(ole);
}

bool ImageRecorder::readCurrentHead()
{
    std::array<uint8_t, kImageFileHeadSize> bytes {};
    std::optional<ImageFileHead> head;
    if (ports_.files->readAt(state_.gImageFileHandles[0], 0, bytes)) head = ImageFileHead::decode(bytes);
    if (!head) {
        const auto folder = recordingFolder(driveOf(unit()));
        const std::string pattern = newestPattern();
        qzAbortImageFile(0, folder.value_or(fs::path()),
            fs::path(pattern.substr(pattern.rfind('\\') + 1)).string(),
            qzLoadResText(Program::Station, 526, { { "|1", cp1252ToUtf8(pattern) } }).value_or(std::string()),
            526);
        return false;
    }
    state_.gCurrentFileHead = *head;
    return true;
}

// The new entry n, then the head that counts it, each in a write of its own: a viewer reading
// meanwhile sees the head only after the entry is whole, and a kill between the two leaves the
// entry uncounted. A head written together with the entries would be copied into the file first,
// so that a reader could see the new count beside the old entry.
bool ImageRecorder::writeIndex(
    int32_t fd, int16_t n, std::span<const uint8_t> entry, std::span<const uint8_t> head, int& failedText)
{
    if (!ports_.files->writeAt(fd, imageEntryOffset(n), entry)) {
        failedText = 528;
        return false;
    }
    if (!ports_.files->writeAt(fd, 0, head)) {
        failedText = 529;
        return false;
    }
    return true;
}

int16_t ImageRecorder::storeImage(uint8_t camera, std::span<const uint8_t> jpeg, const Clock& clock)
{
    const int32_t fd = state_.gImageFileHandles[0];
    const int16_t n = state_.gCurrentFileHead.count;
    auto fail = [&](int textNumber) -> int16_t {
        const std::string pattern = newestPattern();
        const std::string patternName = pattern.substr(pattern.rfind('\\') + 1);
        const auto folder = recordingFolder(driveOf(unit())).value_or(fs::path());
        std::vector<ResPair> pairs;
        if (textNumber == 529) {
            pairs.emplace_back("|1", ResValue(cp1252ToUtf8(pattern)));
        } else {
            pairs.emplace_back("|1", ResValue(n + 1));
            pairs.emplace_back("|2", ResValue(cp1252ToUtf8(pattern)));
        }
        qzAbortImageFile(0, folder, patternName,
            qzLoadResText(Program::Station, textNumber, pairs).value_or(std::string()), textNumber);
        return 0;
    };

    // The picture goes at the file's end, never into the index, whatever length a damaged file has.
    const uint64_t offset = std::max<uint64_t>(fileEnd_, kImageIndexSize);

    const std::string top = trimField(ports_.source->cameraName(camera));
    const auto stamped = ports_.stamper->stamp(
        jpeg, stampBuffer(), ports_.source->imageQuality(), top, stampDateLine(clock.now));
    if (!stamped || stamped->empty() || stamped->size() > UINT32_MAX) return damagedPicture(camera, n);
    const auto length = static_cast<uint32_t>(stamped->size());
    if (offset + length > UINT32_MAX) return fail(527);

    if (!ports_.files->writeAt(fd, offset, *stamped)) return fail(527);
    // A file whose end lay short of its index (damaged) grew by more than the picture.
    const int64_t grown = static_cast<int64_t>(offset + length - fileEnd_);
    fileEnd_ = offset + length;
    wroteBytes(length);
    if (openFile_) measure_.appended(openFile_->unit, grown);

    ImageEntry entry;
    entry.camera = camera;
    entry.time = clock.ole;
    entry.size = length;
    entry.offset = static_cast<uint32_t>(offset);
    std::array<uint8_t, kImageEntrySize> entryBytes {};
    entry.encode(entryBytes);
    ImageFileHead head = state_.gCurrentFileHead;
    head.mark = static_cast<int16_t>((static_cast<uint16_t>(head.mark) & 0xFF00u) | kImageFileMark);
    head.count = static_cast<int16_t>(n + 1);
    std::array<uint8_t, kImageFileHeadSize> headBytes {};
    head.encode(headBytes);
    int failedText = 0;
    if (!writeIndex(fd, n, entryBytes, headBytes, failedText)) return fail(failedText);
    state_.gCurrentFileHead = head;
    lastTime_ = wholeSeconds(clock.ole);

    if (failure_.failing) {
        logNotStored(1762);
        failure_ = {};
    }
    // Only a picture of the camera itself ends a run of its damaged ones.
    if (auto& run = damaged_[camera]; run.failing) {
        logDamaged(camera, 1767);
        run = {};
    }
    if (openFile_)
        catalogue_.resize(
            openFile_->number, openFile_->unit, openFile_->name, static_cast<int64_t>(fileEnd_));
    syncUsed();
    showUsage();
    if (state_.gViewFileDue == -1) writeViewFileOfUnit();
    return -1;
}

// A received picture that cannot be stamped (damaged) costs only itself: the file goes on, nothing
// is deleted, and another camera's pictures go on being stored. The first of a camera's run raises
// the banner (text 527) and a line that names the camera; those after it are counted, in a line a
// minute and when a picture of that camera is stored again.
int16_t ImageRecorder::damagedPicture(uint8_t camera, int16_t n)
{
    auto& run = damaged_[camera];
    if (run.failing) {
        ++run.notStored;
        if (nowMs() - run.lastLineMs >= kFailureLineMs) logDamaged(camera, 1766);
        return 0;
    }
    run = { true, 0, nowMs(), 0 };
    const std::string pattern = newestPattern();
    ports_.display->alertError(qzLoadResText(Program::Station, 527,
                                   { { "|1", ResValue(n + 1) }, { "|2", ResValue(cp1252ToUtf8(pattern)) } })
                                   .value_or(std::string()),
        false);
    ports_.display->logEvent(
        qzLoadResText(Program::Station, 1765, { { "|1", ResValue(static_cast<int64_t>(camera)) } })
            .value_or(std::string()));
    return 0;
}

// Text 1766 (still damaged) or 1767 (stored again), with the camera and its pictures lost since the
// last line.
void ImageRecorder::logDamaged(uint8_t camera, int textNumber)
{
    auto& run = damaged_[camera];
    ports_.display->logEvent(qzLoadResText(Program::Station, textNumber,
        { { "|1", ResValue(static_cast<int64_t>(camera)) },
            { "|2", ResValue(static_cast<int64_t>(run.notStored)) } })
                                 .value_or(std::string()));
    run.lastLineMs = nowMs();
    run.notStored = 0;
}

void ImageRecorder::showUsage()
{
    const int u = unit();
    const auto idx = static_cast<std::size_t>(u - 1);
    if (state_.gUnitQuota.raw <= 0) return;
    const __int128 used100 = __int128 { state_.gUnitUsed.raw } * 100;
    if (config_.alertEnabled[idx] == 1
        && __int128 { config_.alertPercent[idx] } * state_.gUnitQuota.raw <= used100
        && !ports_.display->errorBannerBlinking()) {
        const std::string& drive = driveOf(u);
        alert(517,
            { { "|1", cp1252ToUtf8(drive.substr(0, 1)) },
                { "|2", std::to_string(config_.alertPercent[idx]) } },
            false);
    }
    const FixedPoint4 percent = FixedPoint4::ratio(used100, state_.gUnitQuota.raw);
    if (percent != state_.gDiskUsageShown) {
        state_.gDiskUsageShown = percent;
        ports_.display->setDiskPanelText(diskPanelText(driveOf(u).substr(0, 2), percent.value()));
    }
}

// VIEW.SYS of the current unit's folder, by the name the listing found it under: a folder of many
// files is listed again only when it has none.
void ImageRecorder::writeViewFileOfUnit()
{
    const int u = unit();
    const auto folder = recordingFolder(driveOf(u));
    if (!folder) return;
    auto& name = viewFileNames_[static_cast<std::size_t>(u - 1)];
    std::error_code ec;
    if (name && !isRegular(*folder / *name)) name.reset(); // gone since
    if (!name) {
        // Made since the listing, perhaps under another case.
        if (const auto found = findEntryNoCase(*folder, "VIEW.SYS")) name = found->filename().string();
    }
    const fs::path file = *folder / name.value_or("VIEW.SYS");
    const uint64_t before = name ? fs::file_size(file, ec) : 0;
    if (!writeViewFile(file, name.has_value())) return;
    name = file.filename().string();
    const uint64_t after = fs::file_size(file, ec);
    if (!ec && after > before) {
        measure_.changed(u, static_cast<int64_t>(after - before));
        syncUsed();
        wroteBytes(static_cast<int64_t>(after - before));
    }
}

int16_t ImageRecorder::qzOpenImageFile(int16_t imagesInCurrentFile)
{
    config_ = ports_.source->diskUnits();
    ensureCatalogue();
    return openImageFile(imagesInCurrentFile, clockNow());
}

int16_t ImageRecorder::openImageFile(int16_t imagesInCurrentFile, const Clock& clock)
{
    checkUnits();
    if (relistDue_) listUnits({});
    auto& stats = state_.gImageDiskStats;
    if (stats.total < 1) {
        // No image file yet: the first unit after the current one with room takes a new file.
        for (int i = 0; i < kUnits; ++i) {
            nextUnit();
            if (roomOnUnit()) return createImageFile(true, clock);
        }
        alert(530, {}, true);
        return 0;
    }
    if (state_.gUnitQuota.isZero() && state_.gUnitUsed.isZero()) measureUnit();
    closeSlot(0);
    // The unit being cleared takes the pictures meanwhile.
    if (rotation_->catchingUp() && usable(unit())) return openOrCreate(imagesInCurrentFile, clock);

    for (int pass = 0; pass < 2; ++pass) {
        if (roomOnUnit()) return openOrCreate(imagesInCurrentFile, clock);
        const auto made = makeRoom();
        if (made == ImageRotation::Result::Room || made == ImageRotation::Result::CatchingUp)
            return openOrCreate(imagesInCurrentFile, clock);
        // Files that refuse to go are where the listing said: a new listing would find the same.
        if (made == ImageRotation::Result::Refused) break;
        if (pass == 0) {
            // The oldest file was not where the numbers said: count the files again.
            qzScanImageDisks(config_, state_.recordingSuffix);
            measureUnit();
        }
    }
    alert(530, {}, true);
    return 0;
}

// The current unit has no room: move to the next one and, while it has none, delete the oldest
// files, on the unit that holds them.
ImageRotation::Result ImageRecorder::makeRoom()
{
    nextUnit();
    return rotation_->clear(kDeletionsPerPicture);
}

// The file being written has no name left (deleted by hand): what it held is off the unit, and
// the next picture begins a new file.
void ImageRecorder::openFileGone()
{
    const OpenFile gone = *openFile_;
    ports_.display->logEvent(qzLoadResText(Program::Station, 1769,
        { { "|1", cp1252ToUtf8(windowsFolder(driveOf(gone.unit)) + "\\" + gone.name) } })
                                 .value_or(std::string()));
    catalogue_.remove(gone.number, gone.unit, gone.name);
    measure_.changed(gone.unit, -static_cast<int64_t>(fileEnd_));
    free_.held = false;
    closeSlot(0);
    syncUsed();
}

bool ImageRecorder::qzWriteViewFile(const fs::path& folder)
{
    const auto existing = findEntryNoCase(folder, "VIEW.SYS");
    return writeViewFile(existing.value_or(folder / "VIEW.SYS"), existing.has_value());
}

bool ImageRecorder::writeViewFile(const fs::path& file, bool existing)
{
    int32_t error = 0;
    const int32_t fd = ports_.files->createFile(file, existing ? kOpenExisting : kCreateAlways, error);
    if (fd < 0) return false;
    ViewFileRecord record;
    record.tileOrder = ports_.source->tileOrder();
    for (int c = 1; c <= kRecordedCameras; ++c)
        record.cameraNames[static_cast<std::size_t>(c - 1)] = trimField(ports_.source->cameraName(c));
    const bool ok = ports_.files->writeAt(fd, 0, record.encode());
    ports_.files->closeHandle(fd);
    if (!ok) return false;
    state_.gViewFileDue = 0;
    return true;
}

void ImageRecorder::qzStopRecording()
{
    if (state_.gLocalRecording == 0) return;
    if (failure_.failing && failure_.notStored > 0) logNotStored(1761);
    failure_ = {};
    for (int c = 1; c <= kRecordedCameras; ++c)
        if (const auto& run = damaged_[static_cast<std::size_t>(c)]; run.failing && run.notStored > 0)
            logDamaged(static_cast<uint8_t>(c), 1766);
    damaged_ = {};
    closeSlot(0);
    closeSlot(1);
    ports_.display->hideRecPanel();
    state_.gLocalRecording = 0;
    for (int c = 1; c <= kRecordedCameras; ++c)
        ports_.display->hideCameraIndicators(c);
}

void ImageRecorder::qzAbortImageFile(uint8_t slot, const fs::path& folder, std::string_view namePattern,
    const std::string& text, int textNumber)
{
    closeSlot(slot);
    // Only recording files of this folder that hold no image yet are ever deleted here; a pattern
    // names the files of one number, which the catalogue lists.
    const auto number = patternNumber(namePattern);
    if (!folder.empty() && number) {
        for (int u = 1; u <= kUnits; ++u) {
            if (config_.selected[static_cast<std::size_t>(u - 1)] != -1
                || recordingFolder(driveOf(u)) != folder)
                continue;
            std::vector<ImageCatalogue::File> matching;
            for (const auto& f : catalogue_.filesOf(*number))
                if (f.unit == u && matchFileNamePattern(namePattern, f.name)) matching.push_back(f);
            for (const auto& f : matching) {
                const fs::path path = folder / f.name;
                std::error_code ec;
                if (!isRegular(path)) {
                    catalogue_.remove(*number, u, f.name);
                    continue;
                }
                const auto size = fs::file_size(path, ec);
                if (ec || !holdsNoImage(path, size)) continue;
                if (fs::remove(path, ec) && !ec) {
                    catalogue_.remove(*number, u, f.name);
                    measure_.changed(u, -static_cast<int64_t>(size));
                    free_.held = false;
                }
            }
            syncUsed();
            break;
        }
    }
    reportFailure(textNumber, text);
}

uint64_t ImageRecorder::nowMs() const
{
    return (ports_.clock ? *ports_.clock : steadyClock()).nowMs();
}

// A failure that comes back with every picture would raise the banner and log a line for each,
// many a second: only the first is shown; the pictures lost after it to the same failure are
// counted instead. Another failure is shown as a new one.
void ImageRecorder::reportFailure(int textNumber, const std::string& text)
{
    if (!failure_.failing || textNumber == 0 || textNumber != failure_.textNumber) {
        if (failure_.failing && failure_.notStored > 0) logNotStored(1761);
        failure_ = { true, textNumber, nowMs(), 0 };
        lastFailure_ = text;
        ports_.display->alertError(text, false);
        return;
    }
    ++failure_.notStored;
    lastFailure_ = text;
    if (nowMs() - failure_.lastLineMs >= kFailureLineMs) logNotStored(1761);
}

// Text 1761 (still failing, with the last failure) or 1762 (writing works again), with the
// pictures lost since the last line.
void ImageRecorder::logNotStored(int textNumber)
{
    ports_.display->logEvent(qzLoadResText(Program::Station, textNumber,
        { { "|1", ResValue(static_cast<int64_t>(failure_.notStored)) }, { "|2", ResValue(lastFailure_) } })
                                 .value_or(std::string()));
    failure_.lastLineMs = nowMs();
    failure_.notStored = 0;
}

double ImageRecorder::qzGetDiskUsagePercent(std::string_view drive, uint8_t reservePercent)
{
    if (!driveLetter(drive)) return 0.0;
    const int64_t total = ports_.meter->diskSpace(drive, DriveMeasure::Total);
    const __int128 allowed100 = __int128 { std::max<int64_t>(total, 0) } * reservePercent; // x 100
    if (allowed100 == 0) return 0.0;
    const auto root = imageRoot(drive);
    if (!root) return 0.0;
    const int64_t used = imageRootSpace(*root);
    // The walk is the figure from now on of the selected unit on the drive, so the "Disk" panel
    // shows what the window shows. Every write is made on this thread: the walk saw the open
    // file whole.
    for (int u = 1; u <= kUnits; ++u) {
        if (config_.selected[static_cast<std::size_t>(u - 1)] != -1 || !measure_.held(u)
            || imageRoot(driveOf(u)) != root)
            continue;
        measure_.set(u, used);
        if (u == unit()) syncUsed();
        break;
    }
    return FixedPoint4::ratio(__int128 { used } * 100 * 100, allowed100).value();
}

} // namespace qz::station
