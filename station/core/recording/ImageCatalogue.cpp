/*
 * Keeps the recorder's image files grouped by file number, with a running file count and per-unit
 * byte totals that add, remove and resize keep in step. settleNewest works out the newest number
 * from the gaps between listed numbers, counting round from the highest back to the lowest.
 * setNewest can override it, and oldest then takes the first listed number after the newest,
 * wrapping round.
 */
#include "station/core/recording/ImageCatalogue.h"

#include "shared/recfiles/ImageFileName.h"

#include <algorithm>

namespace qz::inline station {

std::size_t ImageCatalogue::index(int unit)
{
    // Units outside 1..kUnits are clamped, so a stray unit's bytes are counted against the nearest
    // end unit rather than indexing out of range.
    return static_cast<std::size_t>(std::clamp(unit, 1, DiskUnitConfig::kUnits) - 1);
}

void ImageCatalogue::clear()
{
    files_.clear();
    count_ = 0;
    listed_ = {};
    newest_ = 0;
    basis_.reset();
}

void ImageCatalogue::add(uint32_t number, File file)
{
    listed_[index(file.unit)] += file.size;
    ++count_;
    files_[number].push_back(std::move(file));
}

std::optional<ImageCatalogue::File> ImageCatalogue::remove(uint32_t number, int unit, std::string_view name)
{
    const auto it = files_.find(number);
    if (it == files_.end()) return std::nullopt;
    auto& list = it->second;
    const auto f = std::find_if(
        list.begin(), list.end(), [&](const File& x) { return x.unit == unit && x.name == name; });
    if (f == list.end()) return std::nullopt;
    File taken = std::move(*f);
    list.erase(f);
    // An emptied number is dropped so that empty(), settleNewest and oldest only ever see numbers
    // that still hold a file.
    if (list.empty()) files_.erase(it);
    --count_;
    listed_[index(unit)] -= taken.size;
    return taken;
}

void ImageCatalogue::resize(uint32_t number, int unit, std::string_view name, int64_t size)
{
    const auto it = files_.find(number);
    if (it == files_.end()) return;
    for (File& f : it->second) {
        if (f.unit != unit || f.name != name) continue;
        // Only the difference is applied: a file grown from 100 to 250 bytes adds 150 to its unit.
        listed_[index(unit)] += size - f.size;
        f.size = size;
        return;
    }
}

std::span<const ImageCatalogue::File> ImageCatalogue::filesOf(uint32_t number) const
{
    const auto it = files_.find(number);
    if (it == files_.end()) return {};
    return it->second;
}

void ImageCatalogue::settleNewest()
{
    newest_ = 0;
    if (files_.empty()) return;
    // The run from the last number round to the first, then the runs between neighbours.
    uint32_t widest = files_.begin()->first + kImageFileNumberMax - files_.rbegin()->first;
    newest_ = files_.rbegin()->first;
    for (auto it = files_.begin(), next = std::next(it); next != files_.end(); ++it, ++next) {
        // The comparison is strict, so when two runs are equally wide the earlier choice (the
        // wrap-round run, or a lower pair) keeps the newest.
        if (next->first - it->first > widest) {
            widest = next->first - it->first;
            newest_ = it->first;
        }
    }
}

uint32_t ImageCatalogue::oldest() const
{
    if (files_.empty()) return 0;
    auto it = files_.upper_bound(newest_);
    // When nothing lies above the newest, the count wraps to the lowest number; if that is the
    // newest itself, it is the only number listed, hence 0.
    if (it == files_.end()) it = files_.begin();
    return it->first == newest_ ? 0 : it->first;
}

} // namespace qz::station
