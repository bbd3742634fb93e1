// One found image of the viewer and the block that holds every image a search found.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

namespace qz::viewer {

// The extension kind of an image file name: the four characters after the dot.
enum FileKind : uint8_t { KindHrr = 0, KindHrrMark = 1, KindSns = 2, KindSnsMark = 3 };

struct ResultRecord {
    int32_t fileNumber = 0; // sequence number of the image file
    int16_t entryNumber = 0; // 1-based entry in that file's index
    uint8_t camera = 0; // 1..32
    uint8_t fileKind = 0; // FileKind
    double time = 0; // OLE Automation date of the image

    static constexpr size_t kSize = 16;
    void encode(std::span<uint8_t, kSize> out) const
    {
        uint8_t* p = out.data();
        if constexpr (std::endian::native == std::endian::little) {
            // Two stores: the fields lie in memory as they lie in the record.
            uint64_t low = static_cast<uint32_t>(fileNumber)
                | uint64_t { static_cast<uint16_t>(entryNumber) } << 32 | uint64_t { camera } << 48
                | uint64_t { fileKind } << 56;
            const uint64_t high = std::bit_cast<uint64_t>(time);
            std::memcpy(p, &low, 8);
            std::memcpy(p + 8, &high, 8);
        } else {
            const auto put = [&p](auto value) {
                using U = std::make_unsigned_t<decltype(value)>;
                const U u = static_cast<U>(value);
                for (size_t i = 0; i < sizeof(U); ++i)
                    *p++ = static_cast<uint8_t>(u >> (8 * i));
            };
            put(fileNumber);
            put(entryNumber);
            *p++ = camera;
            *p++ = fileKind;
            put(std::bit_cast<uint64_t>(time));
        }
    }
    static ResultRecord decode(std::span<const uint8_t, kSize> in);
    bool operator==(const ResultRecord&) const = default;
};

// ".HRR" for kinds 0 and 1, ".SNS" for kinds 2 and 3.
const char* fileKindExtension(uint8_t kind);

// The search result: records 1..count() in a block allocated once, never grown. Records past
// count() keep what an earlier search left there.
class ResultBlock {
public:
    static constexpr int32_t kDefaultCapacity = 1'000'000;

    // Allocates capacity x 16 bytes, zero-filled; ok() is false when that failed.
    explicit ResultBlock(int32_t capacity = kDefaultCapacity);

    bool ok() const { return bytes_ != nullptr; }
    int32_t capacity() const { return capacity_; }
    int32_t count() const { return count_; }
    bool full() const { return count_ >= capacity_; }

    void clear() { count_ = 0; }
    // Appends at count() + 1; false when the block is full.
    bool append(const ResultRecord& r)
    {
        if (full()) return false;
        r.encode(std::span<uint8_t, ResultRecord::kSize>(
            &bytes_[static_cast<size_t>(count_) * ResultRecord::kSize], ResultRecord::kSize));
        ++count_;
        return true;
    }
    // Appending many records in a row: the free bytes behind the last record, how many records
    // they take, and how many of them were written.
    uint8_t* tail() { return bytes_.get() + static_cast<size_t>(count_) * ResultRecord::kSize; }
    int32_t room() const { return capacity_ - count_; }
    void appended(int32_t records) { count_ += records; }
    // Record `position` (1-based, 1..count()).
    ResultRecord at(int32_t position) const;

private:
    std::unique_ptr<uint8_t[]> bytes_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

} // namespace qz::viewer
