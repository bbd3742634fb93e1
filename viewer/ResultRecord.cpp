#include "viewer/ResultRecord.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <new>

namespace qz {

namespace {

template <typename T> void putLe(uint8_t* p, T v)
{
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

template <typename T> T getLe(const uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    return static_cast<T>(u);
}

}  // namespace

void ResultRecord::encode(std::span<uint8_t, kSize> out) const
{
    putLe<int32_t>(&out[0], fileNumber);
    putLe<int16_t>(&out[4], entryNumber);
    out[6] = camera;
    out[7] = fileKind;
    putLe<uint64_t>(&out[8], std::bit_cast<uint64_t>(time));
}

ResultRecord ResultRecord::decode(std::span<const uint8_t, kSize> in)
{
    ResultRecord r;
    r.fileNumber = getLe<int32_t>(&in[0]);
    r.entryNumber = getLe<int16_t>(&in[4]);
    r.camera = in[6];
    r.fileKind = in[7];
    r.time = std::bit_cast<double>(getLe<uint64_t>(&in[8]));
    return r;
}

const char* fileKindExtension(uint8_t kind) { return kind >= KindSns ? ".SNS" : ".HRR"; }

ResultBlock::ResultBlock(int32_t capacity)
{
    if (capacity < 0) capacity = 0;
    try {
        bytes_ = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity) * ResultRecord::kSize);
        capacity_ = capacity;
    } catch (const std::bad_alloc&) {
        bytes_.reset();
    }
}

bool ResultBlock::append(const ResultRecord& r)
{
    if (full()) return false;
    r.encode(std::span<uint8_t, ResultRecord::kSize>(&bytes_[static_cast<size_t>(count_) * ResultRecord::kSize],
                                                     ResultRecord::kSize));
    ++count_;
    return true;
}

ResultRecord ResultBlock::at(int32_t position) const
{
    assert(position >= 1 && position <= capacity_);
    return ResultRecord::decode(std::span<const uint8_t, ResultRecord::kSize>(
        &bytes_[static_cast<size_t>(position - 1) * ResultRecord::kSize], ResultRecord::kSize));
}

}  // namespace qz
