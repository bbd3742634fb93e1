/*
 * Allocates the result block whole, then hands out free room behind the count for a search to fill
 * and commit. append is the one-record case, and at() reads a record back by its 1-based position.
 */
#include "viewer/ResultRecord.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace qz::viewer {

const char* fileKindExtension(uint8_t kind)
{
    // Any kind from 2 up gives ".SNS", not only kinds 2 and 3.
    return kind >= KindSns ? ".SNS" : ".HRR";
}

ResultBlock::ResultBlock(int32_t capacity)
{
    capacity_ = capacity < 0 ? 0 : capacity;
    // The whole block at once, zero-filled: a search then writes into memory that is there.
    try {
        records_.resize(static_cast<size_t>(capacity_));
        ok_ = true;
    } catch (const std::bad_alloc&) {
        ok_ = false;
        capacity_ = 0;
    }
}

std::span<ResultRecord> ResultBlock::space(int32_t n)
{
    // The length is clamped to 0..room(): with capacity 10 and count 8, space(5) gives only the 2
    // records at indexes 8 and 9.
    return std::span<ResultRecord>(records_).subspan(
        static_cast<size_t>(count_), static_cast<size_t>(std::clamp(n, 0, room())));
}

void ResultBlock::commit(int32_t n)
{
    assert(n >= 0 && n <= room());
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
    if (position < 1 || position > capacity_) return {};
    return records_[static_cast<size_t>(position - 1)];
}

} // namespace qz::viewer
