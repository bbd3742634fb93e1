// One found image of the viewer and the block that holds every image a search found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace qz {

// The extension kind of an image file name: the four characters after the dot.
enum FileKind : uint8_t { KindHrr = 0, KindHrrMark = 1, KindSns = 2, KindSnsMark = 3 };

struct ResultRecord {
    int32_t fileNumber = 0;   // sequence number of the image file
    int16_t entryNumber = 0;  // 1-based entry in that file's index
    uint8_t camera = 0;       // 1..32
    uint8_t fileKind = 0;     // FileKind
    double time = 0;          // OLE Automation date of the image

    static constexpr size_t kSize = 16;
    void encode(std::span<uint8_t, kSize> out) const;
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
    bool append(const ResultRecord& r);
    // Record `position` (1-based, 1..count()).
    ResultRecord at(int32_t position) const;

private:
    std::unique_ptr<uint8_t[]> bytes_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

}  // namespace qz
