#include "viewer/ResultRecord.h"

#include "shared/recfiles/ImageFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <new>

namespace qz::viewer {

const char* fileKindExtension(uint8_t kind)
{
    return kind >= KindSns ? ".SNS" : ".HRR";
}

// The heads and indexes read last, so that playing a run (and stepping back over a file's edge)
// reads each file once.
struct ResultBlock::IndexCache {
    struct Slot {
        uint64_t serial = 0;
        int32_t source = -1, file = -1;
        std::optional<size_t> got;
        std::array<uint8_t, kImageIndexSize> bytes;
    };
    std::array<Slot, 2> slots;
    size_t older = 0; // the slot to fill next
    // The run found last, for records asked for in order.
    uint64_t runSerial = 0;
    size_t run = 0;
};

ResultBlock::ResultBlock(int32_t capacity)
    : cache_(std::make_unique<IndexCache>())
{
    capacity_ = capacity < 0 ? 0 : capacity;
    current_.serial = nextSerial_++;
    try {
        current_.runs.reserve(1024);
        ok_ = true;
    } catch (const std::bad_alloc&) {
        ok_ = false;
    }
}

ResultBlock::ResultBlock(ResultBlock&&) noexcept = default;
ResultBlock& ResultBlock::operator=(ResultBlock&&) noexcept = default;
ResultBlock::~ResultBlock() = default;

void ResultBlock::clear()
{
    if (current_.count > 0) earlier_.insert(earlier_.begin(), std::move(current_));
    current_ = Result {};
    current_.serial = nextSerial_++;
}

bool ResultBlock::push(Run run)
{
    run.start = current_.count + 1;
    try {
        current_.runs.push_back(run);
    } catch (const std::bad_alloc&) {
        return false;
    }
    current_.count += run.count;
    // An earlier result no longer reaches past this one: nothing of it can be read any more.
    while (!earlier_.empty() && earlier_.front().count <= current_.count)
        earlier_.erase(earlier_.begin());
    return true;
}

bool ResultBlock::append(const ResultRecord& r)
{
    if (full()) return false;
    Run run;
    run.count = 1;
    run.file = static_cast<int32_t>(current_.whole.size());
    try {
        current_.whole.push_back(r);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return push(run);
}

bool ResultBlock::appendRun(const std::shared_ptr<const ResultSource>& source, int32_t file, int32_t fileNumber,
    uint8_t fileKind, int16_t first, int16_t last, std::span<const uint64_t> mask, int32_t count)
{
    assert(first >= 1 && first <= last && last <= kImageEntryCount);
    assert(count <= last - first + 1 && (!mask.empty() || count == last - first + 1));
    if (count < 1 || count > room() || !source) return false;
    Run run;
    run.count = count;
    run.fileNumber = fileNumber;
    run.file = file;
    run.first = first;
    run.last = last;
    run.fileKind = fileKind;
    try {
        if (current_.sources.empty() || current_.sources.back() != source) current_.sources.push_back(source);
        run.source = static_cast<int32_t>(current_.sources.size() - 1);
        if (!mask.empty()) {
            run.mask = static_cast<int32_t>(current_.masks.size());
            current_.masks.insert(current_.masks.end(), mask.begin(), mask.end());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return push(run);
}

const ResultBlock::Result* ResultBlock::resultHolding(int32_t position) const
{
    if (position <= current_.count) return &current_;
    for (const Result& r : earlier_)
        if (position <= r.count) return &r;
    return nullptr;
}

ResultRecord ResultBlock::at(int32_t position) const
{
    assert(position >= 1 && position <= capacity_);
    const Result* result = position >= 1 ? resultHolding(position) : nullptr;
    if (!result) return {};
    if (!cache_) cache_ = std::make_unique<IndexCache>();
    const auto& runs = result->runs;
    const auto holds = [&](size_t i) {
        return i < runs.size() && position >= runs[i].start && position < runs[i].start + runs[i].count;
    };
    size_t i = cache_->run;
    if (cache_->runSerial != result->serial || !holds(i)) {
        if (cache_->runSerial == result->serial && holds(i + 1)) {
            ++i;
        } else {
            const auto it = std::upper_bound(
                runs.begin(), runs.end(), position, [](int32_t p, const Run& r) { return p < r.start; });
            i = static_cast<size_t>(it - runs.begin()) - 1;
        }
        cache_->runSerial = result->serial;
        cache_->run = i;
    }
    return expand(*result, runs[i], position);
}

namespace {

// The entry of the k-th (from 0) set bit of a run's mask words, the first word standing for
// entries from `firstWord` x 64 + 1 on.
int entryOfSetBit(const uint64_t* words, int wordCount, int firstWord, int32_t k)
{
    for (int w = 0; w < wordCount; ++w) {
        uint64_t bits = words[w];
        const int set = std::popcount(bits);
        if (k >= set) {
            k -= set;
            continue;
        }
        for (; k > 0; --k)
            bits &= bits - 1;
        return (firstWord + w) * 64 + std::countr_zero(bits) + 1;
    }
    return 0;
}

} // namespace

ResultRecord ResultBlock::expand(const Result& result, const Run& run, int32_t position) const
{
    if (run.source < 0) return result.whole[static_cast<size_t>(run.file)];
    const int32_t k = position - run.start;
    int entry = run.first + k;
    if (run.mask >= 0) {
        const int firstWord = (run.first - 1) / 64, lastWord = (run.last - 1) / 64;
        entry = entryOfSetBit(&result.masks[static_cast<size_t>(run.mask)], lastWord - firstWord + 1, firstWord, k);
    }
    ResultRecord r { run.fileNumber, static_cast<int16_t>(entry), 0, run.fileKind, 0 };

    IndexCache& cache = *cache_;
    IndexCache::Slot* slot = nullptr;
    for (auto& s : cache.slots)
        if (s.serial == result.serial && s.source == run.source && s.file == run.file) slot = &s;
    if (!slot) {
        slot = &cache.slots[cache.older];
        slot->serial = result.serial;
        slot->source = run.source;
        slot->file = run.file;
        slot->got = result.sources[static_cast<size_t>(run.source)]->readIndex(run.file, slot->bytes);
    }
    // The slot just used is kept; the other one goes next.
    cache.older = slot == &cache.slots[0] ? 1 : 0;
    if (!slot->got) return r;
    if (const auto e = imageEntryAt(std::span<const uint8_t>(slot->bytes.data(), *slot->got), entry - 1)) {
        r.camera = e->camera;
        r.time = e->time;
    }
    return r;
}

} // namespace qz::viewer
