// The image files of the server being recorded, on the selected units: listed once when recording
// starts (or the units change) and kept up to date as the recorder makes, fills and deletes files,
// so that beginning a file or deleting the oldest costs the same whatever the units hold.
//
// The disk is the truth: a file deleted or added by hand is corrected where the recorder meets it.
#pragma once

#include "station/core/StationConfig.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::inline station {

class ImageCatalogue {
public:
    struct File {
        std::string name;
        int unit = 0; // 1..10
        int64_t size = 0;
        bool oldStyle = false; // "IMG" + 5 digits
    };

    void clear();
    bool empty() const { return files_.empty(); }
    std::size_t count() const { return count_; }

    void add(uint32_t number, File file);
    // The file of that name on the unit, taken out; nothing when it is not listed.
    std::optional<File> remove(uint32_t number, int unit, std::string_view name);
    // Sets the size of a listed file (the file recording appends to grows).
    void resize(uint32_t number, int unit, std::string_view name, int64_t size);
    std::span<const File> filesOf(uint32_t number) const;

    // The newest number: files take their numbers in the order they are begun, counted round after
    // 999,999,999, so the newest is the one before the widest run of numbers no file holds, whatever
    // gaps (a file deleted, a file whose first picture failed) lie between the others.
    void settleNewest();
    // A file just begun, or a number passed over, is the newest.
    void setNewest(uint32_t number) { newest_ = number; }
    uint32_t newest() const { return newest_; }
    // The number furthest behind the newest, the newest itself aside; 0 when no other is listed.
    uint32_t oldest() const;

    // Bytes of the listed files on a unit.
    int64_t listedBytes(int unit) const { return listed_[index(unit)]; }

    // The units and folder the listing was made for.
    struct Basis {
        std::array<int16_t, DiskUnitConfig::kUnits> selected {};
        std::array<std::string, DiskUnitConfig::kUnits> drive {};
        std::string suffix;
        bool operator==(const Basis&) const = default;
    };
    const std::optional<Basis>& basis() const { return basis_; }
    void setBasis(Basis basis) { basis_ = std::move(basis); }

private:
    static std::size_t index(int unit);

    std::map<uint32_t, std::vector<File>> files_;
    std::array<int64_t, DiskUnitConfig::kUnits> listed_ {};
    std::size_t count_ = 0; // files listed
    uint32_t newest_ = 0;
    std::optional<Basis> basis_;
};

} // namespace qz::station
