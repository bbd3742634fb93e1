// One found image of the viewer and the block that holds every image a search found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// Where the records of a search find their files when they are expanded: the head and index of
// file `file` (an id the search gave it), up to out.size() bytes from the file's start.
class ResultSource {
public:
    virtual ~ResultSource() = default;
    // The number of bytes read, or nothing when the file cannot be read.
    virtual std::optional<size_t> readIndex(int32_t file, std::span<uint8_t> out) const = 0;
};

// The search result: records 1..count(), at most capacity(). A search stores the matches of one
// file as a run (the file, its first and last matching entry and, only where matches were left
// out between them, a bit per entry); a record's camera and time are read back from the file's
// index when the record is asked for. Records past count() keep what an earlier search left
// there. Not for use from several threads at once: at() keeps the last indexes it read.
class ResultBlock {
public:
    static constexpr int32_t kDefaultCapacity = 1'000'000;

    // ok() is false when even the first runs could not be reserved.
    explicit ResultBlock(int32_t capacity = kDefaultCapacity);
    ResultBlock(ResultBlock&&) noexcept;
    ResultBlock& operator=(ResultBlock&&) noexcept;
    ~ResultBlock();

    bool ok() const { return ok_; }
    int32_t capacity() const { return capacity_; }
    int32_t count() const { return current_.count; }
    bool full() const { return current_.count >= capacity_; }
    int32_t room() const { return capacity_ - current_.count; }

    // A new result starting at 0; the records of the one before stay readable past count().
    void clear();
    // Appends one whole record at count() + 1; false when the block is full.
    bool append(const ResultRecord& r);
    // Appends the matches of file `file` of `source`: `count` records, entries first..last
    // (1-based), every one of them when `mask` is empty, else those whose bit is set, bit
    // (n - 1) % 64 of mask[(n - 1) / 64 - (first - 1) / 64] standing for entry n. count is at
    // most room(); false when nothing was added.
    bool appendRun(const std::shared_ptr<const ResultSource>& source, int32_t file, int32_t fileNumber,
        uint8_t fileKind, int16_t first, int16_t last, std::span<const uint64_t> mask, int32_t count);
    // Record `position` (1-based, 1..capacity()); all zero where no search has put one. A record
    // whose file can no longer be read has camera 0 and time 0.
    ResultRecord at(int32_t position) const;

private:
    // The records of one file, or one record given whole.
    struct Run {
        int32_t start = 0; // position of its first record
        int32_t count = 0;
        int32_t fileNumber = 0;
        int32_t file = 0; // the source's id of the file
        int32_t source = -1; // in Result::sources; -1 for a record given whole (in Result::whole)
        int32_t mask = -1; // first word in Result::masks; -1 when every entry first..last matched
        int16_t first = 0, last = 0;
        uint8_t fileKind = 0;
    };
    // The records of one search.
    struct Result {
        uint64_t serial = 0; // tells the index cache which result it read for
        int32_t count = 0;
        std::vector<Run> runs; // in position order
        std::vector<uint64_t> masks;
        std::vector<ResultRecord> whole;
        std::vector<std::shared_ptr<const ResultSource>> sources;
    };
    struct IndexCache;
    const Result* resultHolding(int32_t position) const;
    ResultRecord expand(const Result& result, const Run& run, int32_t position) const;
    bool push(Run run);

    Result current_;
    std::vector<Result> earlier_; // newest first, each longer than every newer one
    mutable std::unique_ptr<IndexCache> cache_;
    uint64_t nextSerial_ = 1;
    int32_t capacity_ = 0;
    bool ok_ = false;
};

} // namespace qz::viewer
