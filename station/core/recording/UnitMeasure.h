// The bytes under each unit's image root, which a unit's use is measured by. The listing of the
// units gives them first; recording then adds what it writes and takes off what it deletes, so a
// picture costs no walk of the folders; and the image root is measured again, away from the
// window's thread, whenever a file is opened on the unit, so that what others do there (files
// deleted or added by hand, the folder moved away) is followed within a file's life.
//
// Recording goes on while a measure runs. The open file is left out of the measure and counted
// by its own end when the measure comes back; a measure during which recording made, grew or
// deleted any other file of the unit is dropped, and the next one asked for is begun instead.
#pragma once

#include "station/core/StationConfig.h"
#include "station/core/recording/RecordingPorts.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace qz::inline station {

class UnitMeasure {
public:
    explicit UnitMeasure(FolderSizer& sizer)
        : sizer_(sizer)
    {
    }

    // Forgets every figure, and drops the measure running.
    void clear();
    // The unit's figure; 0 when none is held.
    int64_t bytes(int unit) const { return bytes_[index(unit)]; }
    bool held(int unit) const { return held_[index(unit)]; }
    // A figure found by listing or walking the unit's image root while nothing else changed it.
    void set(int unit, int64_t bytes);
    // Pictures appended to the open file of the unit: the measure running leaves that file out.
    void appended(int unit, int64_t bytes) { bytes_[index(unit)] += bytes; }
    // A file of the unit made, grown or deleted by recording: the measure running cannot tell
    // whether it saw it.
    void changed(int unit, int64_t bytes);

    // Asks for a measure of the unit's image root, without the file open on it (none: empty),
    // begun by a later collect; a later ask takes the place of one waiting.
    void request(int unit, const std::filesystem::path& root, const std::filesystem::path& openFile);
    // Takes a measure that is done, and begins the one asked for when none runs and `mayBegin`
    // (a measure begun while recording deletes files on the unit would only be dropped): the unit
    // whose figure was set, or 0. `openUnit`, `openFile` and `openBytes` tell the file open now
    // (unit 0: none).
    int collect(int openUnit, const std::filesystem::path& openFile, int64_t openBytes, bool mayBegin = true);
    bool measuring() const { return running_.has_value(); }
    // Measures begun so far.
    uint64_t begun() const { return begun_; }

private:
    struct Request {
        int unit = 0;
        std::filesystem::path root, openFile;
        uint64_t changes = 0; // the unit's changes when it began
    };
    static std::size_t index(int unit);
    int take(int openUnit, const std::filesystem::path& openFile, int64_t openBytes);

    FolderSizer& sizer_;
    std::array<int64_t, DiskUnitConfig::kUnits> bytes_ {};
    std::array<bool, DiskUnitConfig::kUnits> held_ {};
    std::array<uint64_t, DiskUnitConfig::kUnits> changes_ {};
    std::optional<Request> running_, wanted_;
    uint64_t begun_ = 0;
};

} // namespace qz::station
