#include "station/core/recording/UnitMeasure.h"

#include <algorithm>

namespace qz::inline station {

std::size_t UnitMeasure::index(int unit)
{
    return static_cast<std::size_t>(std::clamp(unit, 1, DiskUnitConfig::kUnits) - 1);
}

void UnitMeasure::clear()
{
    bytes_ = {};
    held_ = {};
    // The measure running counts for nothing now; the sizer still finishes it.
    for (auto& c : changes_)
        ++c;
    wanted_.reset();
}

void UnitMeasure::set(int unit, int64_t bytes)
{
    bytes_[index(unit)] = bytes;
    held_[index(unit)] = true;
    ++changes_[index(unit)];
}

void UnitMeasure::changed(int unit, int64_t bytes)
{
    bytes_[index(unit)] += bytes;
    ++changes_[index(unit)];
}

void UnitMeasure::request(int unit, const std::filesystem::path& root, const std::filesystem::path& openFile)
{
    wanted_ = Request { unit, root, openFile, 0 };
}

int UnitMeasure::collect(
    int openUnit, const std::filesystem::path& openFile, int64_t openBytes, bool mayBegin)
{
    int set = running_ ? take(openUnit, openFile, openBytes) : 0;
    if (running_ || !wanted_ || !mayBegin) return set;
    Request r = std::move(*wanted_);
    wanted_.reset();
    r.changes = changes_[index(r.unit)];
    if (!sizer_.begin(r.root, r.openFile)) return set;
    ++begun_;
    running_ = std::move(r);
    // A sizer that measures at once has its figure already.
    const int now = take(openUnit, openFile, openBytes);
    return now != 0 ? now : set;
}

int UnitMeasure::take(int openUnit, const std::filesystem::path& openFile, int64_t openBytes)
{
    const auto figure = sizer_.done();
    if (!figure) return 0;
    const Request r = std::move(*running_);
    running_.reset();
    // The file open now is the one the measure left out, or there was none on the unit and still
    // is none; nothing else of the unit changed meanwhile.
    const bool sameOpen = openUnit == r.unit ? openFile == r.openFile : r.openFile.empty();
    if (!sameOpen || changes_[index(r.unit)] != r.changes) return 0;
    // The open file moved away with its folder is no longer under the root.
    bytes_[index(r.unit)] = figure->bytes + (figure->leftOutSeen ? openBytes : 0);
    held_[index(r.unit)] = true;
    return r.unit;
}

} // namespace qz::station
