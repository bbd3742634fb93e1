// The listing of the recording units: which are there, the image files of their recording folders
// in the catalogue, and the file numbers and counts of each unit.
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

namespace {

constexpr int kUnits = DiskUnitConfig::kUnits;

} // namespace

// A unit is the filesystem its drive's folder was on when recording first met it there: a folder
// gone, or now on another filesystem (the disk unmounted from under its mount point), is a missing
// unit, which takes no picture until it is back on its own; nothing is written where the operator
// would not find it. A unit that goes missing is logged once.
void ImageRecorder::checkUnits()
{
    for (int u = 1; u <= kUnits; ++u) {
        const auto idx = static_cast<std::size_t>(u - 1);
        const std::string& drive = driveOf(u);
        const auto letter = driveLetter(drive);
        if (config_.selected[idx] != -1 || !letter) {
            presence_[idx] = Presence::Unknown;
            continue;
        }
        const auto now = ports_.meter->device(drive);
        auto& known = driveDevices_[static_cast<std::size_t>(
            std::toupper(static_cast<unsigned char>(*letter)) - 'A')];
        if (now && !known) known = now;
        const Presence p = now && *now == *known ? Presence::There : Presence::Missing;
        if (p == Presence::Missing && presence_[idx] != Presence::Missing)
            ports_.display->logEvent(
                qzLoadResText(Program::Station, 1764, { { "|1", cp1252ToUtf8(drive.substr(0, 2)) } })
                    .value_or(std::string()));
        // Its files are listed again once it is back.
        if (p == Presence::There && presence_[idx] == Presence::Missing) relistDue_ = true;
        presence_[idx] = p;
    }
}

// Lists the recording folders of the selected units into the catalogue, once; `each` sees every
// image file listed. The bytes under each unit's image root are counted on the way.
void ImageRecorder::listUnits(const std::function<void(int, const ImageFileNameParts&)>& each)
{
    checkUnits();
    relistDue_ = false;
    catalogue_.clear();
    rotation_->listed();
    // The listing measures the units.
    measure_.clear();
    lastMeasureMs_ = nowMs();
    driveFolders_ = {};
    viewFileNames_ = {};
    ImageCatalogue::Basis basis { config_.selected, config_.drive, state_.recordingSuffix };
    for (int u = 1; u <= kUnits; ++u) {
        if (!usable(u)) continue;
        const auto folder = recordingFolder(driveOf(u));
        const auto root = imageRoot(driveOf(u));
        if (!folder || !root) continue;
        int64_t others = imageRootSpace(*root, *folder); // the files outside the folder
        std::error_code ec;
        fs::directory_iterator it(*folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code sec;
            const fs::file_status st = it->symlink_status(sec);
            if (sec) continue;
            if (fs::is_directory(st)) {
                others += ports_.meter->dirSpace(it->path());
                continue;
            }
            if (!fs::is_regular_file(st)) continue;
            const auto bytes = it->file_size(sec);
            const int64_t size = sec ? 0 : static_cast<int64_t>(bytes);
            std::string name = it->path().filename().string();
            const auto parts = parseImageFileName(name);
            if (!parts) {
                others += size;
                // Of several names that differ by case only, the exact one, else the first in order.
                auto& view = viewFileNames_[static_cast<std::size_t>(u - 1)];
                if (cp1252::equalsNoCase(name, "VIEW.SYS")
                    && (!view || (*view != "VIEW.SYS" && (name == "VIEW.SYS" || name < *view))))
                    view = name;
                continue;
            }
            if (each) each(u, *parts);
            catalogue_.add(parts->number, { std::move(name), u, size, parts->oldStyle });
        }
        measure_.set(u, catalogue_.listedBytes(u) + others);
    }
    catalogue_.setBasis(std::move(basis));
    catalogue_.settleNewest();
}

// The units chosen for recording changed since the listing: list them again.
void ImageRecorder::ensureCatalogue()
{
    const auto& basis = catalogue_.basis();
    if (!basis || basis->selected != config_.selected || basis->drive != config_.drive
        || basis->suffix != state_.recordingSuffix)
        listUnits({});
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
    std::array<Mark, kUnits> unitOldest, unitNewest;
    listUnits([&](int u, const ImageFileNameParts& parts) {
        const auto idx = static_cast<std::size_t>(u - 1);
        const auto* p = &parts;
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
        if (earlier(unitOldest[idx])) take(unitOldest[idx]);
        if (later(unitNewest[idx])) take(unitNewest[idx]);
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
    });
    for (std::size_t idx = 0; idx < kUnits; ++idx) {
        stats.unitOldest[idx] = unitOldest[idx].number;
        stats.unitNewest[idx] = unitNewest[idx].number;
    }
    stats.oldest = oldest.number;
    stats.newest = newest.number;
}

} // namespace qz::station
