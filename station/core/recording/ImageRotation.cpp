#include "station/core/recording/ImageRotation.h"

#include "shared/recfiles/ImageFileName.h"
#include "station/core/recording/ImageRecorder.h"

#include <algorithm>

namespace qz::inline station {

namespace {

constexpr int kUnits = DiskUnitConfig::kUnits;
constexpr uint32_t kOldStyleNumberMax = 99'999;

} // namespace

ImageRotation::Result ImageRotation::clear(int budget)
{
    catchingUp_ = false;
    int deleted = 0;
    const auto stuck = [this] { return passed_.empty() ? Result::NothingToDelete : Result::Refused; };
    // Each turn deletes a file, drops or passes over one, or moves to another unit; the bound only
    // guards against a folder that changes under us.
    const uint64_t turns = 2 * uint64_t { catalogue_.count() } + 4 * kUnits;
    for (uint64_t turn = 0; turn < turns; ++turn) {
        if (units_.roomOnUnit()) return Result::Room;
        if (!chooseOldest()) return stuck();
        const int u = units_.unit();
        if (units_.curableOn(u, deletableBytes(u))) {
            if (deleted >= budget) {
                catchingUp_ = true;
                return Result::CatchingUp;
            }
            const Deletion d = deleteOldestOn(u);
            if (d == Deletion::Deleted) ++deleted;
            if (d != Deletion::NotHere) continue;
        }
        // The oldest file lies elsewhere: the first unit that holds it, and whose shortage its
        // deletion can cure, goes on.
        bool found = false;
        for (int step = 0; step < kUnits && !found; ++step) {
            units_.nextUnit();
            const int next = units_.unit();
            found
                = units_.roomOnUnit() || (holdsOldest(next) && units_.curableOn(next, deletableBytes(next)));
        }
        if (!found) return stuck();
    }
    return units_.roomOnUnit() ? Result::Room : stuck();
}

// The listed files of the unit that the rotation may delete: all but the newest.
int64_t ImageRotation::deletableBytes(int u) const
{
    int64_t bytes = catalogue_.listedBytes(u);
    for (const auto& f : catalogue_.filesOf(keptNumber_))
        if (f.unit == u) bytes -= f.size;
    return bytes;
}

bool ImageRotation::holdsOldest(int u) const
{
    const auto files = catalogue_.filesOf(stats_.oldest);
    return std::any_of(
        files.begin(), files.end(), [u](const ImageCatalogue::File& f) { return f.unit == u; });
}

// The oldest pictures are those of the number furthest behind the newest file's, counted round
// after 999,999,999: numbers are taken in the order files are begun, whatever the clock said, so
// the day in a name orders nothing here. The newest file is the one recording goes on in, or
// came from, and is never chosen. False when no other file is left.
bool ImageRotation::chooseOldest()
{
    keptNumber_ = catalogue_.newest();
    const uint32_t oldest = catalogue_.oldest();
    if (oldest == 0) return false;
    stats_.oldest = oldest;
    return true;
}

// The files of the oldest number on the unit: of the current naming, or else of the older one. A
// file the catalogue lists and the disk no longer holds (deleted by hand) is dropped from it; one
// that refuses to go is passed over.
ImageRotation::Deletion ImageRotation::deleteOldestOn(int u)
{
    const uint32_t number = stats_.oldest;
    const std::filesystem::path* folder = units_.folderOf(u);
    if (!folder) return Deletion::NotHere;
    std::vector<std::string> names;
    for (const bool oldStyle : { false, true }) {
        if (oldStyle && (!names.empty() || number > kOldStyleNumberMax)) break;
        for (const auto& f : catalogue_.filesOf(number))
            if (f.unit == u && f.oldStyle == oldStyle) names.push_back(f.name);
    }
    if (names.empty()) return Deletion::NotHere;
    bool deleted = false, refused = false;
    int64_t freed = 0;
    for (const auto& name : names) {
        // Deleted by name alone, as a name pattern deletes; a name that is gone was deleted by
        // hand. The size freed is the listed one: the catalogue follows the file recording
        // appends to.
        std::error_code ec;
        const bool removed = files_.removeFile(folder->native() + '/' + name, ec);
        auto file = catalogue_.remove(number, u, name);
        if (ec) {
            refused = true;
            if (file) passed_.emplace_back(number, std::move(*file));
            if (logged_.emplace(u, name).second) units_.refused(u, name, ec);
            continue;
        }
        logged_.erase({ u, name });
        if (removed && file) freed += file->size;
        deleted = deleted || removed;
    }
    if (!deleted) return refused ? Deletion::Refused : Deletion::Gone;
    units_.deleted(u, freed);
    stats_.oldest = stats_.oldest >= kImageFileNumberMax ? 1 : stats_.oldest + 1;
    auto& unitFiles = stats_.unitFiles[static_cast<std::size_t>(u - 1)];
    if (unitFiles > 0) --unitFiles;
    if (stats_.total > 0) --stats_.total;
    return Deletion::Deleted;
}

void ImageRotation::retryPassed()
{
    for (auto& [number, file] : passed_)
        catalogue_.add(number, std::move(file));
    passed_.clear();
}

void ImageRotation::listed()
{
    passed_.clear();
    catchingUp_ = false;
}

} // namespace qz::station
