#include "station/core/recording/ImageRecorder.h"

#include "platform/files/File.h"
#include "platform/sysutil/SystemUtility.h"
#include "shared/Cp1252.h"
#include "shared/ResText.h"
#include "shared/TextField.h"
#include "shared/recfiles/ImageFileName.h"
#include "shared/recfiles/ViewFile.h"
#include "station/core/StationText.h"

#include <algorithm>
#include <cstdio>

namespace qz::inline station {

namespace fs = std::filesystem;

namespace {

constexpr int kUnits = DiskUnitConfig::kUnits;
constexpr int kRecordedCameras = 32;
constexpr uint32_t kOldStyleNumberMax = 99'999;
// The working name of a new image file until its empty index is written.
constexpr std::string_view kNewImageFileName = "~IMG_NEW.TMP";
// While writing keeps failing, a line a minute tells how many pictures were lost.
constexpr uint64_t kFailureLineMs = 60'000;

std::string digits(uint32_t value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*u", width, value);
    return buf;
}

uint32_t nextFileNumber(uint32_t n)
{
    return n >= kImageFileNumberMax ? 1 : n + 1;
}

std::optional<char> driveLetter(std::string_view drive)
{
    if (drive.size() < 2 || drive[1] != ':') return std::nullopt;
    const char c = drive[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c;
    return std::nullopt;
}

// The components of "\ZARUZUDU\<server>", each one a plain folder name; nothing when one could
// climb out of the drive or name something else.
std::optional<std::vector<std::string>> suffixParts(std::string_view suffix)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= suffix.size()) {
        std::size_t end = suffix.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = suffix.size();
        const auto part = suffix.substr(at, end - at);
        if (!part.empty()) {
            if (!isSafeComponent(part)) return std::nullopt;
            parts.emplace_back(part);
        }
        at = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

bool isRegularFile(const fs::directory_entry& e)
{
    std::error_code ec;
    return fs::is_regular_file(e.symlink_status(ec)) && !ec;
}

// A file holds no image when its head is missing or counts none.
bool holdsNoImage(const fs::path& file, uint64_t size)
{
    if (size < kImageFileHeadSize) return true;
    std::array<uint8_t, kImageFileHeadSize> bytes {};
    if (!File::open(file, FileOpen::Read).readAt(0, bytes)) return false;
    const auto head = ImageFileHead::decode(bytes);
    return head && head->count == 0;
}

} // namespace

std::string recordingSuffix(std::string_view serverFolder)
{
    return std::string(kImageRootFolder) + "\\" + std::string(serverFolder);
}

ImageRecorder::ImageRecorder(RecordingPorts ports)
    : ports_(ports)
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
    return config_.selected[static_cast<std::size_t>(u - 1)] == -1 && imageRoot(driveOf(u)).has_value()
        && recordingFolder(driveOf(u)).has_value();
}

void ImageRecorder::nextUnit()
{
    const int old = unit();
    for (int step = 1; step <= kUnits; ++step) {
        const int u = (old - 1 + step) % kUnits + 1;
        if (config_.selected[static_cast<std::size_t>(u - 1)] == -1) {
            if (u != old) state_.gViewFileDue = -1;
            state_.gImageDiskStats.currentUnit = static_cast<int16_t>(u);
            return;
        }
    }
}

void ImageRecorder::measureUnit()
{
    const int u = unit();
    const std::string& drive = driveOf(u);
    const int64_t total = driveLetter(drive) ? ports_.meter->diskSpace(drive, DriveMeasure::Total) : 0;
    const uint8_t reserve = config_.reservePercent[static_cast<std::size_t>(u - 1)];
    state_.gUnitQuota = FixedPoint4::ratio(__int128 { std::max<int64_t>(total, 0) } * reserve, 100);
    const auto root = imageRoot(drive);
    state_.gUnitUsed = FixedPoint4::fromWhole(root ? ports_.meter->dirSpace(*root) : 0);
    free_.held = false;
    if (driveLetter(drive)) measureFree(drive);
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
    if (free_.held) measureFree(free_.drive);
}

bool ImageRecorder::roomOnUnit()
{
    const int u = unit();
    // A drive that cannot be measured has no quota, so it never has room.
    return usable(u) && state_.gUnitUsed < state_.gUnitQuota && freeBytes(u) > kRecordingMinFreeBytes;
}

// Deleting every recording file of this server on the unit would give it room; when even that
// would not (the space is held by other data or another server's folder), nothing is deleted.
bool ImageRecorder::curableOn(int u)
{
    if (!usable(u) || state_.gUnitQuota.raw <= 0) return false;
    const auto folder = recordingFolder(driveOf(u));
    if (!folder) return false;
    // The newest file is never deleted, so it cures nothing.
    int64_t ours = 0;
    for (const auto& f : recordingFiles(*folder))
        if (keptNumber_ == 0 || parseImageFileName(f.name)->number != keptNumber_)
            ours += static_cast<int64_t>(f.size);
    if (ours == 0) return false;
    const bool quotaCured = state_.gUnitUsed - FixedPoint4::fromWhole(ours) < state_.gUnitQuota;
    const bool freeCured = __int128 { freeBytes(u) } + ours > kRecordingMinFreeBytes;
    return quotaCured && freeCured;
}

// ---- names and folders ----

std::optional<fs::path> ImageRecorder::imageRoot(std::string_view drive) const
{
    const auto letter = driveLetter(drive);
    if (!letter || !ports_.paths) return std::nullopt;
    return ports_.paths->onDrive(*letter, kImageRootFolder);
}

std::optional<fs::path> ImageRecorder::recordingFolder(std::string_view drive) const
{
    const auto letter = driveLetter(drive);
    if (!letter || !ports_.paths || !suffixParts(state_.recordingSuffix)) return std::nullopt;
    return ports_.paths->onDrive(*letter, state_.recordingSuffix);
}

std::string ImageRecorder::windowsFolder(std::string_view drive) const
{
    return std::string(drive.substr(0, 2)) + state_.recordingSuffix;
}

std::string ImageRecorder::newestPattern() const
{
    return windowsFolder(driveOf(unit())) + "\\IMG_" + digits(state_.gImageDiskStats.newest, 9) + "_*.HRR";
}

std::vector<ImageRecorder::FoundFile> ImageRecorder::recordingFiles(const fs::path& folder) const
{
    std::vector<FoundFile> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!isRegularFile(*it)) continue;
        std::string name = it->path().filename().string();
        if (!parseImageFileName(name)) continue;
        std::error_code sec;
        const auto size = it->file_size(sec);
        files.push_back({ it->path(), std::move(name), sec ? 0 : size });
    }
    return files;
}

// The files of one number: "IMG_<9 digits>*.*" of the current naming, or else "IMG<5 digits>.*"
// of the older one. Only names of those forms match, whatever else the wildcards would take.
std::vector<ImageRecorder::FoundFile> ImageRecorder::filesOfNumber(
    const fs::path& folder, uint32_t number) const
{
    const auto all = recordingFiles(folder);
    std::vector<FoundFile> found;
    const std::string current = "IMG_" + digits(number, 9) + "*.*";
    for (const auto& f : all) {
        const auto parts = parseImageFileName(f.name);
        if (!parts->oldStyle && parts->number == number && matchFileNamePattern(current, f.name))
            found.push_back(f);
    }
    if (!found.empty() || number > kOldStyleNumberMax) return found;
    const std::string older = "IMG" + digits(number, 5) + ".*";
    for (const auto& f : all) {
        const auto parts = parseImageFileName(f.name);
        if (parts->oldStyle && parts->number == number && matchFileNamePattern(older, f.name))
            found.push_back(f);
    }
    return found;
}

std::vector<ImageRecorder::UnitFile> ImageRecorder::filesOfUnits() const
{
    std::vector<UnitFile> files;
    for (int u = 1; u <= kUnits; ++u) {
        if (config_.selected[static_cast<std::size_t>(u - 1)] != -1) continue;
        const auto folder = recordingFolder(driveOf(u));
        if (!folder) continue;
        for (auto& f : recordingFiles(*folder)) {
            const uint32_t number = parseImageFileName(f.name)->number;
            files.push_back({ std::move(f), u, number });
        }
    }
    return files;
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
    if (handle >= 0 && ports_.files) ports_.files->closeHandle(handle);
    handle = -1;
    state_.gImageFileOpen[slot] = 0;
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

    auto& stats = state_.gImageDiskStats;
    const int16_t count = state_.gCurrentFileHead.count;
    const int u = unit();
    const bool reopen = stats.newestDay != clock.today || state_.gImageFileOpen[0] == 0 || stats.total < 1
        || count > kImageEntryCount - 1 || count < 0 || state_.gUnitUsed >= state_.gUnitQuota
        || config_.selected[static_cast<std::size_t>(u - 1)] != -1 || freeBytes(u) <= kRecordingMinFreeBytes;
    if (reopen) {
        if (openImageFile(count, clock) == 0) return 0;
        if (!readCurrentHead()) return 0;
        const int16_t found = state_.gCurrentFileHead.count;
        if (found >= kImageEntryCount || found < 0) {
            // A reopened file that is already full (or whose count cannot be trusted) is left as
            // it is; the image goes to a new file.
            closeSlot(0);
            if (createImageFile(true, clock) == 0) return 0;
            if (!readCurrentHead()) return 0;
        }
    }
    return storeImage(camera, jpeg, clock);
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
    if (!stamped || stamped->empty() || stamped->size() > UINT32_MAX) return fail(527);
    const auto length = static_cast<uint32_t>(stamped->size());
    if (offset + length > UINT32_MAX) return fail(527);

    if (!ports_.files->writeAt(fd, offset, *stamped)) return fail(527);
    fileEnd_ = offset + length;
    wroteBytes(length);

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

    if (failure_.failing) {
        logNotStored(1762);
        failure_ = {};
    }
    state_.gUnitUsed = state_.gUnitUsed + FixedPoint4::fromWhole(length);
    showUsage();
    if (state_.gViewFileDue == -1) writeViewFileOfUnit();
    return -1;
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

void ImageRecorder::writeViewFileOfUnit()
{
    const auto folder = recordingFolder(driveOf(unit()));
    if (!folder) return;
    const auto existing = findEntryNoCase(*folder, "VIEW.SYS");
    std::error_code ec;
    const uint64_t before = existing ? fs::file_size(*existing, ec) : 0;
    if (!qzWriteViewFile(*folder)) return;
    const auto now = findEntryNoCase(*folder, "VIEW.SYS");
    const uint64_t after = now ? fs::file_size(*now, ec) : before;
    if (!ec && after > before) {
        state_.gUnitUsed = state_.gUnitUsed + FixedPoint4::fromWhole(static_cast<int64_t>(after - before));
        wroteBytes(static_cast<int64_t>(after - before));
    }
}

int16_t ImageRecorder::qzOpenImageFile(int16_t imagesInCurrentFile)
{
    config_ = ports_.source->diskUnits();
    return openImageFile(imagesInCurrentFile, clockNow());
}

int16_t ImageRecorder::openImageFile(int16_t imagesInCurrentFile, const Clock& clock)
{
    auto& stats = state_.gImageDiskStats;
    if (stats.total < 1) {
        // No image file yet: the first unit after the current one with room takes a new file.
        for (int i = 0; i < kUnits; ++i) {
            nextUnit();
            measureUnit();
            if (roomOnUnit()) return createImageFile(true, clock);
        }
        alert(530, {}, true);
        return 0;
    }
    if (state_.gUnitQuota.isZero() && state_.gUnitUsed.isZero()) measureUnit();
    closeSlot(0);

    for (int pass = 0; pass < 2; ++pass) {
        if (roomOnUnit() || makeRoom()) return openOrCreate(imagesInCurrentFile, clock);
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
// files, on the unit that holds them. True when the current unit then has room.
bool ImageRecorder::makeRoom()
{
    nextUnit();
    measureUnit();
    // Each turn deletes a file or moves to another unit; the bound only guards against a folder
    // that changes under us.
    const uint64_t turns = uint64_t { state_.gImageDiskStats.total } + 4 * kUnits;
    for (uint64_t turn = 0; turn < turns; ++turn) {
        if (roomOnUnit()) return true;
        if (!chooseOldest()) return false;
        const int u = unit();
        if (curableOn(u)) {
            const Deletion d = deleteOldestOn(u);
            if (d == Deletion::Deleted) continue;
            if (d == Deletion::Failed) return false;
        }
        // The oldest file lies elsewhere: the first unit that holds it, and whose shortage its
        // deletion can cure, goes on.
        bool found = false;
        for (int step = 0; step < kUnits && !found; ++step) {
            nextUnit();
            measureUnit();
            const auto folder = recordingFolder(driveOf(unit()));
            found = roomOnUnit()
                || (folder && !filesOfNumber(*folder, state_.gImageDiskStats.oldest).empty()
                    && curableOn(unit()));
        }
        if (!found) return false;
    }
    return roomOnUnit();
}

// The oldest pictures are those of the number furthest behind the newest file's, counted round
// after 999,999,999: numbers are taken in the order files are begun, whatever the clock said, so
// the day in a name orders nothing here. The newest file is the one recording goes on in, or
// came from, and is never chosen. False when no other file is left.
bool ImageRecorder::chooseOldest()
{
    const auto files = filesOfUnits();
    keptNumber_ = newestInUse(files);
    uint32_t oldest = 0;
    uint32_t farthest = 0;
    for (const auto& f : files) {
        if (f.number == keptNumber_) continue;
        const uint32_t behind = (keptNumber_ + kImageFileNumberMax - f.number) % kImageFileNumberMax;
        if (behind > farthest) {
            farthest = behind;
            oldest = f.number;
        }
    }
    if (farthest == 0) return false;
    state_.gImageDiskStats.oldest = oldest;
    return true;
}

// The newest number: the scan's, or a later one that files of the numbers after it were begun
// with (the scan orders by day first, and the clock may have been set back).
uint32_t ImageRecorder::newestInUse(const std::vector<UnitFile>& files) const
{
    uint32_t n = state_.gImageDiskStats.newest;
    if (n == 0) return 0;
    std::vector<uint32_t> numbers;
    for (const auto& f : files)
        numbers.push_back(f.number);
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const uint32_t next = nextFileNumber(n);
        if (!std::binary_search(numbers.begin(), numbers.end(), next)) break;
        n = next;
    }
    return n;
}

ImageRecorder::Deletion ImageRecorder::deleteOldestOn(int u)
{
    auto& stats = state_.gImageDiskStats;
    const auto folder = recordingFolder(driveOf(u));
    if (!folder) return Deletion::NotHere;
    const auto files = filesOfNumber(*folder, stats.oldest);
    if (files.empty()) return Deletion::NotHere;
    int64_t freed = 0;
    for (const auto& f : files) {
        std::error_code ec;
        if (!fs::remove(f.path, ec) || ec) return Deletion::Failed;
        freed += static_cast<int64_t>(f.size);
    }
    // The used bytes are kept as a running figure rather than measured again after each file.
    state_.gUnitUsed = state_.gUnitUsed - FixedPoint4::fromWhole(freed);
    free_.held = false;
    stats.oldest = nextFileNumber(stats.oldest);
    auto& unitFiles = stats.unitFiles[static_cast<std::size_t>(u - 1)];
    if (unitFiles > 0) --unitFiles;
    if (stats.total > 0) --stats.total;
    return Deletion::Deleted;
}

// There is room on the current unit: go on in today's newest file while it has room for more
// images, else start a new one.
int16_t ImageRecorder::openOrCreate(int16_t imagesInCurrentFile, const Clock& clock)
{
    const auto& stats = state_.gImageDiskStats;
    const auto folder = recordingFolder(driveOf(unit()));
    const std::string base
        = "IMG_" + digits(stats.newest, 9) + "_" + digits(static_cast<uint32_t>(stats.newestDay), 5);
    std::optional<fs::path> hrr;
    bool any = false;
    if (folder) {
        for (const auto& f : recordingFiles(*folder)) {
            if (!matchFileNamePattern(base + ".*", f.name)) continue;
            any = true;
            if (matchFileNamePattern(base + ".HRR", f.name)) hrr = f.path;
        }
    }
    const bool sameDayWithRoom = stats.newestDay == clock.today && imagesInCurrentFile < kImageEntryCount;
    if (!any) return createImageFile(true, clock);
    // A file of the next number was begun after this one (on a day the clock gave back): pictures
    // appended here would be older, by number, than ones they follow, and go first in the rotation.
    const auto units = filesOfUnits();
    const uint32_t next = nextFileNumber(stats.newest);
    const bool followed
        = std::any_of(units.begin(), units.end(), [next](const UnitFile& f) { return f.number == next; });
    if (sameDayWithRoom && hrr && !followed)
        return openExisting(*hrr, windowsFolder(driveOf(unit())) + "\\" + hrr->filename().string());
    return createImageFile(!sameDayWithRoom || followed, clock);
}

int16_t ImageRecorder::createImageFile(bool newNumber, const Clock& clock)
{
    auto& stats = state_.gImageDiskStats;
    const ImageDiskStats before = stats;
    const int u = unit();
    const std::string& drive = driveOf(u);

    const auto takeNextNumber = [&stats] {
        if (stats.newest == 0) {
            stats.oldest = stats.newest = 1;
        } else if (stats.newest < kImageFileNumberMax) {
            ++stats.newest;
        } else {
            stats.newest = 1;
            if (stats.oldest == 1)
                stats.oldest = 2;
            else if (stats.oldest > kImageFileNumberMax - 1)
                stats.oldest = 1;
        }
    };
    if (newNumber) takeNextNumber();
    ++stats.unitFiles[static_cast<std::size_t>(u - 1)];
    ++stats.total;
    stats.newestDay = clock.today;

    const auto root = imageRoot(drive);
    const auto folder = recordingFolder(drive);
    // A number stays with one file: the rotation deletes by number, on whatever day a file was
    // begun, so a number that any file of the units still holds (the clock set back meets the
    // files it wrote on the days it passes again) is passed over. Only a file of the very name
    // that holds no image is taken as it is.
    if (folder) {
        const uint32_t wanted = stats.newest;
        const auto existing = filesOfUnits();
        const auto clash = [&](uint32_t number) {
            const std::string base
                = "IMG_" + digits(number, 9) + "_" + digits(static_cast<uint32_t>(clock.today), 5);
            return std::find_if(existing.begin(), existing.end(), [&](const UnitFile& f) {
                if (f.number != number) return false;
                const bool replaced = f.file.path.parent_path() == *folder
                    && matchFileNamePattern(base + ".*", f.file.name)
                    && holdsNoImage(f.file.path, f.file.size);
                return !replaced;
            });
        };
        std::optional<UnitFile> shown; // the first file passed over that holds pictures
        for (std::size_t tries = 0; tries <= existing.size(); ++tries) {
            const auto c = clash(stats.newest);
            if (c == existing.end()) break;
            if (!shown && !holdsNoImage(c->file.path, c->file.size)) shown = *c;
            takeNextNumber();
        }
        if (stats.newest != wanted && shown)
            ports_.display->logEvent(qzLoadResText(Program::Station, 1760,
                { { "|1", cp1252ToUtf8(windowsFolder(driveOf(shown->unit)) + "\\" + shown->file.name) },
                    { "|2", cp1252ToUtf8(imageFileName(stats.newest, clock.today)) } })
                                         .value_or(std::string()));
    }
    const std::string name = imageFileName(stats.newest, clock.today);
    const std::string windowsName = windowsFolder(drive) + "\\" + name;
    auto abort = [&](int textNumber, const std::string& value) -> int16_t {
        stats = before;
        qzAbortImageFile(0, folder.value_or(fs::path()), folder ? name : std::string(),
            qzLoadResText(Program::Station, textNumber, { { "|1", cp1252ToUtf8(value) } })
                .value_or(std::string()),
            textNumber);
        return 0;
    };
    if (!root || !folder) return abort(532, windowsName + " >Code: " + std::to_string(winerr::InvalidName));

    std::error_code ec;
    fs::create_directories(*root, ec);
    fs::create_directories(*folder, ec);
    // The empty index is written under a working name and then given the file's name, so that a
    // crash never leaves an image file shorter than its index. One working name per folder: a
    // leftover is taken over by the next new file.
    const fs::path working = *folder / std::string(kNewImageFileName);
    int32_t error = 0;
    const int32_t fd = ports_.files->createFile(working, kCreateAlways, error);
    if (fd < 0) return abort(532, windowsName + " >Code: " + std::to_string(error));
    const auto index = emptyImageIndex();
    const bool written = ports_.files->writeAt(fd, 0, index);
    ports_.files->closeHandle(fd);
    if (written) fs::rename(working, *folder / name, ec);
    if (!written || ec) {
        fs::remove(working, ec);
        return abort(529, windowsName);
    }
    wroteBytes(static_cast<int64_t>(index.size()));
    return openExisting(*folder / name, windowsName);
}

int16_t ImageRecorder::openExisting(const fs::path& file, const std::string& windowsName)
{
    int32_t error = 0;
    const int32_t fd = ports_.files->createFile(file, kOpenExisting, error);
    if (fd < 0) {
        qzAbortImageFile(0, file.parent_path(), file.filename().string(),
            qzLoadResText(Program::Station, 531,
                { { "|1", cp1252ToUtf8(windowsName + " >Code: " + std::to_string(error)) } })
                .value_or(std::string()),
            531);
        return 0;
    }
    const auto size = ports_.files->fileSize(fd);
    if (!size) {
        ports_.files->closeHandle(fd);
        qzAbortImageFile(0, file.parent_path(), file.filename().string(),
            qzLoadResText(Program::Station, 531, { { "|1", cp1252ToUtf8(windowsName + " >Code: 5") } })
                .value_or(std::string()),
            531);
        return 0;
    }
    // Only this slot appends to the file, so its end is followed from here on.
    fileEnd_ = *size;
    state_.gImageFileHandles[0] = fd;
    state_.gImageFileOpen[0] = -1;
    measureUnit();
    return -1;
}

void ImageRecorder::qzScanImageDisks(const DiskUnitConfig& config, std::string_view suffix)
{
    config_ = config;
    state_.recordingSuffix = std::string(suffix);
    free_.held = false;
    auto& stats = state_.gImageDiskStats;
    stats = ImageDiskStats {};
    stats.newestDay = clockNow().today;

    // Files are ordered by day, then by number; older names by number alone.
    struct Mark {
        bool set = false;
        int32_t day = 0;
        uint32_t number = 0;
    };
    Mark oldest, newest;
    for (int u = 1; u <= kUnits; ++u) {
        const auto idx = static_cast<std::size_t>(u - 1);
        if (config_.selected[idx] != -1) continue;
        const auto folder = recordingFolder(driveOf(u));
        if (!folder) continue;
        Mark unitOldest, unitNewest;
        for (const auto& f : recordingFiles(*folder)) {
            if (!matchFileNamePattern("IMG*.*", f.name)) continue;
            const auto p = parseImageFileName(f.name);
            auto earlier = [&](const Mark& m) {
                return !m.set
                    || (p->oldStyle ? p->number < m.number
                                    : p->day < m.day || (p->day == m.day && p->number < m.number));
            };
            auto later = [&](const Mark& m) {
                return !m.set
                    || (p->oldStyle ? p->number > m.number
                                    : p->day > m.day || (p->day == m.day && p->number > m.number));
            };
            auto take = [&](Mark& m) {
                m.set = true;
                m.number = p->number;
                if (!p->oldStyle) m.day = p->day;
            };
            if (earlier(unitOldest)) take(unitOldest);
            if (later(unitNewest)) take(unitNewest);
            if (earlier(oldest)) take(oldest);
            if (later(newest)) {
                take(newest);
                if (!p->oldStyle) {
                    stats.currentUnit = static_cast<int16_t>(u);
                    stats.newestDay = p->day;
                }
            }
            ++stats.unitFiles[idx];
            ++stats.total;
        }
        stats.unitOldest[idx] = unitOldest.number;
        stats.unitNewest[idx] = unitNewest.number;
    }
    stats.oldest = oldest.number;
    stats.newest = newest.number;
}

bool ImageRecorder::qzWriteViewFile(const fs::path& folder)
{
    const auto existing = findEntryNoCase(folder, "VIEW.SYS");
    const fs::path file = existing.value_or(folder / "VIEW.SYS");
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
    // Only recording files of this folder that hold no image yet are ever deleted here.
    if (!folder.empty() && !namePattern.empty()) {
        for (const auto& f : recordingFiles(folder)) {
            if (!matchFileNamePattern(namePattern, f.name) || !holdsNoImage(f.path, f.size)) continue;
            std::error_code ec;
            if (fs::remove(f.path, ec) && !ec) {
                state_.gUnitUsed = state_.gUnitUsed - FixedPoint4::fromWhole(static_cast<int64_t>(f.size));
                free_.held = false;
            }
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
    const int64_t used = root ? ports_.meter->dirSpace(*root) : 0;
    return FixedPoint4::ratio(__int128 { used } * 100 * 100, allowed100).value();
}

} // namespace qz::station
