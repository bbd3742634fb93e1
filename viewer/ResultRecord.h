// One found image of the viewer and the block that holds every image a search found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::viewer {

// The extension kind of an image file name: the four characters after the dot.
enum FileKind : uint8_t { KindHrr = 0, KindHrrMark = 1, KindSns = 2, KindSnsMark = 3 };

struct ResultRecord {
    int32_t fileNumber = 0; // sequence number of the image file
    int16_t entryNumber = 0; // 1-based entry in that file's index
    uint8_t camera = 0; // 1..32
    uint8_t fileKind = 0; // FileKind
    double time = 0; // OLE Automation date of the image

    bool operator==(const ResultRecord&) const = default;
};

// ".HRR" for kinds 0 and 1, ".SNS" for kinds 2 and 3.
const char* fileKindExtension(uint8_t kind);

// The search result: records 1..count(), at most capacity(), each whole as the search found it,
// so that what playback and export read does not depend on the files staying where they were.
// The block is allocated whole and kept between searches: records past count() keep what an
// earlier search left there.
class ResultBlock {
public:
    static constexpr int32_t kDefaultCapacity = 1'000'000;

    // ok() is false (and the capacity 0) when the block could not be allocated.
    explicit ResultBlock(int32_t capacity = kDefaultCapacity);

    bool ok() const { return ok_; }
    int32_t capacity() const { return capacity_; }
    int32_t count() const { return count_; }
    bool full() const { return count_ >= capacity_; }
    int32_t room() const { return capacity_ - count_; }

    // A new result starting at 0.
    void clear() { count_ = 0; }
    // Appends one record at count() + 1; false when the block is full.
    bool append(const ResultRecord& r);
    // Room for up to `n` records behind count(), to be written and then taken with commit(); less
    // when the block is nearly full.
    std::span<ResultRecord> space(int32_t n);
    // Takes the first `n` records of the last space() into the result.
    void commit(int32_t n);
    // Record `position` (1-based, 1..capacity()); all zero where no search has put one.
    ResultRecord at(int32_t position) const;

private:
    std::vector<ResultRecord> records_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    bool ok_ = false;
};

} // namespace qz::viewer
