#include "viewer/ResultRecord.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <new>

namespace qz::viewer {

namespace {

template <typename T> T getLe(const uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    return static_cast<T>(u);
}

} // namespace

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

const char* fileKindExtension(uint8_t kind)
{
    return kind >= KindSns ? ".SNS" : ".HRR";
}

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

ResultRecord ResultBlock::at(int32_t position) const
{
    assert(position >= 1 && position <= capacity_);
    return ResultRecord::decode(std::span<const uint8_t, ResultRecord::kSize>(
        &bytes_[static_cast<size_t>(position - 1) * ResultRecord::kSize], ResultRecord::kSize));
}

} // namespace qz::viewer
