#include "viewer/ResultRecord.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace qz::viewer {

const char* fileKindExtension(uint8_t kind)
{
    return kind >= KindSns ? ".SNS" : ".HRR";
}

namespace {
constexpr size_t kFirstRecords = 1024;
} // namespace

ResultBlock::ResultBlock(int32_t capacity)
{
    capacity_ = capacity < 0 ? 0 : capacity;
    try {
        records_.reserve(std::min<size_t>(kFirstRecords, static_cast<size_t>(capacity_)));
        ok_ = true;
    } catch (const std::bad_alloc&) {
        ok_ = false;
    }
}

std::span<ResultRecord> ResultBlock::space(int32_t n)
{
    const size_t wanted = static_cast<size_t>(count_) + static_cast<size_t>(std::clamp(n, 0, room()));
    if (records_.size() < wanted) {
        // Grown by half again at least, so that a day's search reallocates a few times only.
        const size_t grown = std::min(
            std::max(wanted, records_.size() + records_.size() / 2), static_cast<size_t>(capacity_));
        try {
            records_.resize(grown);
        } catch (const std::bad_alloc&) {
            try {
                records_.resize(wanted);
            } catch (const std::bad_alloc&) {
            }
        }
    }
    const size_t end = std::min(wanted, records_.size());
    return std::span<ResultRecord>(records_).subspan(
        static_cast<size_t>(count_), end - static_cast<size_t>(count_));
}

void ResultBlock::commit(int32_t n)
{
    assert(n >= 0 && static_cast<size_t>(count_) + static_cast<size_t>(n) <= records_.size());
    count_ += n;
}

bool ResultBlock::append(const ResultRecord& r)
{
    const auto s = space(1);
    if (s.empty()) return false;
    s[0] = r;
    commit(1);
    return true;
}

ResultRecord ResultBlock::at(int32_t position) const
{
    assert(position >= 1 && position <= capacity_);
    if (position < 1 || static_cast<size_t>(position) > records_.size()) return {};
    return records_[static_cast<size_t>(position - 1)];
}

} // namespace qz::viewer
