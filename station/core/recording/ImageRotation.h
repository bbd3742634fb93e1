// The rotation: while the current unit has no room, the oldest image files are deleted, on the
// unit that holds them. The oldest are those of the number furthest behind the newest file's
// (numbers are taken in the order files are begun), and the newest file is never deleted.
//
// A file that cannot be deleted (another owner's, held open elsewhere, made immutable) is passed
// over: it is named once in the event log, the next oldest goes instead, and it is tried again
// when the next file is begun. A unit whose files all refuse to go is full.
#pragma once

#include "station/core/recording/ImageCatalogue.h"
#include "station/core/recording/RecordingPorts.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::inline station {

struct ImageDiskStats;

// The units as the rotation sees them: the recorder's current unit, its room and its folders.
class RotationUnits {
public:
    virtual ~RotationUnits() = default;
    virtual int unit() const = 0;
    // Moves to the next selected unit and measures it.
    virtual void nextUnit() = 0;
    virtual bool roomOnUnit() = 0;
    // Whether deleting `bytes` of the unit's files would give it room.
    virtual bool curableOn(int unit, int64_t bytes) = 0;
    // The recording folder on the unit's drive; null when it has none.
    virtual const std::filesystem::path* folderOf(int unit) const = 0;
    // Files of the unit deleted, of `bytes` in all.
    virtual void deleted(int unit, int64_t bytes) = 0;
    // A file that could not be deleted: one line in the event log.
    virtual void refused(int unit, const std::string& name, const std::error_code& error) = 0;
};

class ImageRotation {
public:
    ImageRotation(ImageCatalogue& catalogue, ImageFileIo& files, RotationUnits& units, ImageDiskStats& stats)
        : catalogue_(catalogue)
        , files_(files)
        , units_(units)
        , stats_(stats)
    {
    }

    enum class Result {
        Room, // the current unit has room
        CatchingUp, // the unit is being cleared over the pictures that follow, and takes them
        NothingToDelete, // no file of the listing is left to delete
        Refused, // the files left refuse to go
    };
    // Deletes the oldest files until the current unit has room, at most `budget` of them; with the
    // budget spent on a unit that they are curing, the unit is left to be cleared further.
    Result clear(int budget);
    bool catchingUp() const { return catchingUp_; }
    void stopCatchingUp() { catchingUp_ = false; }

    // The files passed over go back into the catalogue, to be tried again first.
    void retryPassed();
    // A new listing holds every file again: those passed over are tried with the others.
    void listed();

private:
    enum class Deletion { Deleted, Gone, NotHere, Refused };
    bool chooseOldest();
    bool holdsOldest(int unit) const;
    int64_t deletableBytes(int unit) const;
    Deletion deleteOldestOn(int unit);

    ImageCatalogue& catalogue_;
    ImageFileIo& files_;
    RotationUnits& units_;
    ImageDiskStats& stats_;
    bool catchingUp_ = false;
    // The number of the newest file, which the rotation never deletes (0 while none is known).
    uint32_t keptNumber_ = 0;
    // Files that refused to go, out of the catalogue until the next file is begun.
    std::vector<std::pair<uint32_t, ImageCatalogue::File>> passed_;
    // Those named in the log (unit and name), until they are deleted.
    std::set<std::pair<int, std::string>> logged_;
};

} // namespace qz::station
