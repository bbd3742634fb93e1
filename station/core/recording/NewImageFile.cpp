// The opening of the file that recording goes on in: today's newest file while it has room, else a
// new file with the next free number, made whole under a working name before it takes its own.
#include "station/core/recording/ImageRecorder.h"

#include "platform/paths/Cp1252.h"
#include "platform/sysutil/SystemUtility.h"
#include "shared/Cp1252.h"
#include "shared/ResText.h"
#include "station/core/StationText.h"
#include "station/core/recording/RecorderFiles.h"

#include <algorithm>

namespace qz::inline station {

using namespace recorder;

// There is room on the current unit: go on in today's newest file while it has room for more
// images, else start a new one.
int16_t ImageRecorder::openOrCreate(int16_t imagesInCurrentFile, const Clock& clock)
{
    const auto& stats = state_.gImageDiskStats;
    const int u = unit();
    const auto folder = recordingFolder(driveOf(u));
    const std::string base
        = "IMG_" + digits(stats.newest, 9) + "_" + digits(static_cast<uint32_t>(stats.newestDay), 5);
    std::optional<std::string> hrr;
    bool any = false;
    if (folder) {
        std::vector<std::string> gone;
        for (const auto& f : catalogue_.filesOf(stats.newest)) {
            if (f.unit != u || !matchFileNamePattern(base + ".*", f.name)) continue;
            if (!isRegular(*folder / f.name)) {
                gone.push_back(f.name);
                continue;
            }
            any = true;
            if (matchFileNamePattern(base + ".HRR", f.name)) hrr = f.name;
        }
        for (const auto& name : gone)
            catalogue_.remove(stats.newest, u, name);
    }
    const bool sameDayWithRoom = stats.newestDay == clock.today && imagesInCurrentFile < kImageEntryCount;
    if (!any) return createImageFile(true, clock);
    // Files were begun after this one (on a day the clock gave back, which the scan orders first):
    // pictures appended here would be older, by number, than ones they follow, and go first in
    // the rotation.
    const bool followed = stats.newest != catalogue_.newest();
    if (sameDayWithRoom && hrr && !followed)
        return openExisting(*folder / *hrr, windowsFolder(driveOf(u)) + "\\" + *hrr);
    return createImageFile(!sameDayWithRoom || followed, clock);
}

// A file of the number that holds no image and has today's name in the folder is taken as it is.
bool ImageRecorder::takenAsItIs(
    const ImageCatalogue::File& f, uint32_t number, const fs::path& folder, int32_t today) const
{
    const std::string base = "IMG_" + digits(number, 9) + "_" + digits(static_cast<uint32_t>(today), 5);
    return f.unit == unit() && matchFileNamePattern(base + ".*", f.name)
        && holdsNoImage(folder / f.name, static_cast<uint64_t>(f.size));
}

// A new file takes the number after the newest file's, never one inside a gap of the numbers:
// the rotation deletes by number, on whatever day a file was begun. A number that a file still
// holds, or whose name something other than a file takes, is passed over.
uint32_t ImageRecorder::newFileNumber(const fs::path& folder, const Clock& clock)
{
    const uint32_t newest = catalogue_.newest();
    if (newest != 0) {
        const auto files = catalogue_.filesOf(newest);
        if (!files.empty() && std::all_of(files.begin(), files.end(), [&](const ImageCatalogue::File& f) {
                return takenAsItIs(f, newest, folder, clock.today);
            }))
            return newest;
    }
    uint32_t number = nextFileNumber(newest);
    std::vector<std::string> notFiles; // names passed over that something other than a file takes
    for (std::size_t tries = 0; tries <= catalogue_.count(); ++tries) {
        bool held = false;
        for (const auto& f : catalogue_.filesOf(number))
            held = held || !takenAsItIs(f, number, folder, clock.today);
        const std::string name = imageFileName(number, clock.today);
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(folder / name, ec);
        if (!held && fs::exists(st) && !fs::is_regular_file(st)) {
            held = true;
            if (passedOver_.insert(number).second) notFiles.push_back(name);
        } else if (!held && fs::is_regular_file(st) && catalogue_.filesOf(number).empty()) {
            // A file the listing did not see (made by hand since): listed now, and kept.
            const auto size = fs::file_size(folder / name, ec);
            if (!holdsNoImage(folder / name, ec ? 0 : size)) {
                held = true;
                catalogue_.add(number, { name, unit(), ec ? 0 : static_cast<int64_t>(size), false });
            }
        }
        if (!held) break;
        number = nextFileNumber(number);
    }
    for (const auto& name : notFiles)
        ports_.display->logEvent(qzLoadResText(Program::Station, 1763,
            { { "|1", cp1252ToUtf8(windowsFolder(driveOf(unit())) + "\\" + name) },
                { "|2", cp1252ToUtf8(imageFileName(number, clock.today)) } })
                                     .value_or(std::string()));
    return number;
}

int16_t ImageRecorder::createImageFile(bool newNumber, const Clock& clock)
{
    auto& stats = state_.gImageDiskStats;
    const ImageDiskStats before = stats;
    const int u = unit();
    const std::string& drive = driveOf(u);
    const auto root = imageRoot(drive);
    const auto folder = recordingFolder(drive);

    if (newNumber) {
        const uint32_t wanted = nextFileNumber(stats.newest);
        const uint32_t number = folder ? newFileNumber(*folder, clock) : wanted;
        if (stats.newest == 0) {
            stats.oldest = number;
        } else if (stats.newest == kImageFileNumberMax && number == 1) {
            if (stats.oldest == 1)
                stats.oldest = 2;
            else if (stats.oldest > kImageFileNumberMax - 1)
                stats.oldest = 1;
        }
        stats.newest = number;
        // The number that came next after the scan's newest holds pictures (the clock set back meets
        // the files it wrote on the days it passes again): say where recording goes on.
        if (number != wanted && folder) {
            for (const auto& f : catalogue_.filesOf(wanted)) {
                const fs::path path = recordingFolder(driveOf(f.unit)).value_or(fs::path()) / f.name;
                if (holdsNoImage(path, static_cast<uint64_t>(f.size))) continue;
                ports_.display->logEvent(qzLoadResText(Program::Station, 1760,
                    { { "|1", cp1252ToUtf8(windowsFolder(driveOf(f.unit)) + "\\" + f.name) },
                        { "|2", cp1252ToUtf8(imageFileName(number, clock.today)) } })
                                             .value_or(std::string()));
                break;
            }
        }
    }
    ++stats.unitFiles[static_cast<std::size_t>(u - 1)];
    ++stats.total;
    stats.newestDay = clock.today;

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
    // The drive's folder is the unit: one that is not there is never made here.
    const auto driveFolder = ports_.paths->driveRoot(drive);
    if (!driveFolder || !fs::is_directory(*driveFolder, ec))
        return abort(532, windowsName + " >Code: " + std::to_string(winerr::PathNotFound));
    // A recording folder made again (deleted or renamed by hand) gets its VIEW.SYS again.
    if (!fs::is_directory(*folder, ec)) {
        state_.gViewFileDue = -1;
        viewFileNames_[static_cast<std::size_t>(u - 1)].reset();
    }
    // The recordings are the operator's alone, whatever the umask.
    createFolders(*root, kOwnerOnlyFolderMode);
    createFolders(*folder, kOwnerOnlyFolderMode);
    // The empty index is written under a working name and then given the file's name, so that a
    // crash never leaves an image file shorter than its index. One working name per folder: a
    // leftover is taken over by the next new file.
    fs::path working = *folder / std::string(kNewImageFileName);
    // A working name that something other than a file takes is passed over for the next of a few.
    for (int alternative = 1;
         alternative <= 9 && fs::exists(fs::symlink_status(working, ec)) && !isRegular(working);
         ++alternative)
        working = *folder / ("~IMG_NEW" + std::to_string(alternative) + ".TMP");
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
    // A file of the name that held no image is replaced.
    const auto replaced = catalogue_.remove(stats.newest, u, name);
    measure_.changed(u, static_cast<int64_t>(index.size()) - (replaced ? replaced->size : 0));
    catalogue_.add(stats.newest, { name, u, static_cast<int64_t>(index.size()), false });
    catalogue_.setNewest(stats.newest);
    // Files that refused to be deleted are tried again by the rotations of this file's life.
    rotation_->retryPassed();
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
    std::string name = file.filename().string();
    if (const auto parts = parseImageFileName(name))
        openFile_ = OpenFile { parts->number, unit(), std::move(name), file };
    measureUnit();
    return -1;
}

} // namespace qz::station
