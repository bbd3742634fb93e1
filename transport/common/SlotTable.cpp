#include "transport/common/SlotTable.h"

#include "transport/common/Frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qz {

namespace {

// The bytes the slot table reserves: every slot's buffer, the two buffers of each camera inbox
// and the assembly buffer of each message inbox.
uint64_t plannedBytes(const TransportParams& p)
{
    uint64_t total = 0;
    for (size_t i = 0; i < p.slotCount; ++i) {
        const bool camera = i >= 1 && i <= kCameraCount;
        total += camera ? 3 * uint64_t(p.cameraSlotSize)
                        : (p.isMessageSlot(i) ? 2 : 1) * uint64_t(p.otherSlotSize);
    }
    return total;
}

SlotBuffer allocateZeroed(uint32_t size)
{
    return SlotBuffer(static_cast<uint8_t*>(std::calloc(size, 1)));
}

// A packed bitmap whose header promises no more pixels than the given bytes hold.
bool plausibleBitmap(const uint8_t* bmp, uint32_t length)
{
    if (length < 40) return false;
    auto i32 = [bmp](size_t at) {
        return static_cast<int32_t>(
            bmp[at] | (bmp[at + 1] << 8) | (bmp[at + 2] << 16) | (static_cast<uint32_t>(bmp[at + 3]) << 24));
    };
    const int64_t width = i32(4);
    int64_t height = i32(8);
    if (height < 0) height = -height;
    const unsigned bits = bmp[14] | (bmp[15] << 8);
    if (width <= 0 || height <= 0 || bits != 24) return false;
    return 40 + width * height * 3 <= static_cast<int64_t>(length);
}

} // namespace

Inbox::Inbox(Mode mode)
    : mode_(mode)
{
    for (uint32_t i = 0; i < kQueueDepth; ++i)
        cells_[i].store(i, std::memory_order_relaxed); // free, each with a buffer of its own
}

bool Inbox::allocate(uint32_t capacity)
{
    capacity_ = capacity;
    if (mode_ == Mode::Queue) {
        // The other buffers are allocated as messages arrive; they go round between the cells,
        // the assembly and the message fetched last from then on.
        held_[assembling_].buffer = allocateZeroed(capacity);
        return held_[assembling_].buffer != nullptr;
    }
    for (Picture& p : pictures_)
        p.buffer = allocateZeroed(capacity);
    return pictures_[0].buffer && pictures_[1].buffer && pictures_[2].buffer;
}

uint8_t* Inbox::assembly()
{
    if (mode_ == Mode::NewestWins) return pictures_[back_].buffer.get();
    SlotBuffer& b = held_[assembling_].buffer;
    if (!b) b = allocateZeroed(capacity_);
    return b.get();
}

void Inbox::publish(uint16_t command, uint32_t length)
{
    if (mode_ == Mode::NewestWins) {
        Picture& p = pictures_[back_];
        p.command = command;
        p.length = length;
        p.whole = true;
        back_ = newest_.exchange(static_cast<uint8_t>(back_ | kFresh), std::memory_order_acq_rel) & 3;
        return;
    }
    Held& h = held_[assembling_];
    h.command.store(command, std::memory_order_relaxed);
    h.length.store(length, std::memory_order_relaxed);
    const uint64_t position = published_.load(std::memory_order_relaxed);
    const uint64_t old = cells_[position % kQueueDepth].exchange(
        ((position + 1) << 8) | assembling_, std::memory_order_acq_rel);
    assembling_ = static_cast<uint8_t>(old & 0xFF); // the next message is assembled in what the cell held
    if ((old >> 8) != 0 && (old >> 8) - 1 >= clearTo_.load(std::memory_order_relaxed))
        dropped_.fetch_add(1, std::memory_order_relaxed);
    published_.store(position + 1, std::memory_order_release);
}

void Inbox::resetReassembly()
{
    rxActive = false;
    rxOffset = 0;
    rxTotal = 0;
    rxChunk = 0;
    rxCommand = 0;
}

void Inbox::clear()
{
    resetReassembly();
    if (mode_ == Mode::Queue) {
        clearTo_.store(published_.load(std::memory_order_acquire), std::memory_order_release);
        clears_.fetch_add(1, std::memory_order_release);
        return;
    }
    // An empty picture takes the newest one's place.
    pictures_[back_].whole = false;
    back_ = newest_.exchange(static_cast<uint8_t>(back_ | kFresh), std::memory_order_acq_rel) & 3;
}

bool Inbox::fetch(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length)
{
    return mode_ == Mode::Queue ? fetchQueued(command, compareCommand, out, length)
                                : fetchNewest(command, compareCommand, out, length);
}

bool Inbox::copyOut(const uint8_t* from, uint32_t size, uint8_t* out, uint32_t* length)
{
    if (size > *length) return false;
    if (size > 0) std::memcpy(out, from, size);
    *length = size;
    return true;
}

bool Inbox::fetchNewest(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length)
{
    if (newest_.load(std::memory_order_acquire) & kFresh)
        front_ = newest_.exchange(front_, std::memory_order_acq_rel) & 3;
    const Picture& p = pictures_[front_];
    if (!p.whole || (compareCommand && p.command != command)) return false;
    return copyOut(p.buffer.get(), p.length, out, length);
}

bool Inbox::fetchQueued(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length)
{
    const uint32_t clears = clears_.load(std::memory_order_acquire);
    if (clears != clearsSeen_) {
        clearsSeen_ = clears;
        lastValid_ = false;
    }
    const uint64_t end = published_.load(std::memory_order_acquire);
    const uint64_t begin
        = std::max(end > kQueueDepth ? end - kQueueDepth : 0, clearTo_.load(std::memory_order_acquire));
    bool waiting = false;
    for (uint64_t position = begin; position < end; ++position) {
        std::atomic<uint64_t>& cell = cells_[position % kQueueDepth];
        uint64_t word = cell.load(std::memory_order_acquire);
        if ((word >> 8) != position + 1) continue; // fetched already, or gave way to a newer one
        waiting = true;
        const auto index = static_cast<uint8_t>(word & 0xFF);
        const uint16_t c = held_[index].command.load(std::memory_order_relaxed);
        const uint32_t n = held_[index].length.load(std::memory_order_relaxed);
        if ((compareCommand && c != command) || n > *length) continue;
        // Taking the message hands the buffer of the message fetched last back to the cell. The
        // figures read above are this message's: the cell still showed its position, so the
        // receiving thread never held the buffer in between.
        if (!cell.compare_exchange_strong(word, last_, std::memory_order_acq_rel)) continue;
        last_ = index;
        lastValid_ = true;
        return copyOut(held_[index].buffer.get(), n, out, length);
    }
    // Nothing of that command waits. As long as nothing newer came, the message fetched last is
    // still the slot's message.
    if (waiting || !lastValid_) return false;
    const Held& h = held_[last_];
    if (compareCommand && h.command.load(std::memory_order_relaxed) != command) return false;
    return copyOut(h.buffer.get(), h.length.load(std::memory_order_relaxed), out, length);
}

SlotTable::SlotTable(const TransportParams& params)
    : params_(params)
{
    count_ = params.slotCount;
    slots_ = std::make_unique<TransportSlot[]>(count_);
    bool ok = true;
    for (size_t i = 0; i < count_ && ok; ++i) {
        TransportSlot& s = slots_[i];
        const bool camera = i >= 1 && i <= kCameraCount;
        s.capacity = camera ? params.cameraSlotSize : params.otherSlotSize;
        s.buffer = allocateZeroed(s.capacity);
        ok = s.buffer != nullptr;
        if (ok && (camera || params.isMessageSlot(i))) {
            s.inbox = std::make_unique<Inbox>(camera ? Inbox::Mode::NewestWins : Inbox::Mode::Queue);
            ok = s.inbox->allocate(s.capacity);
        }
    }
    if (ok) startRingAt(0);
    if (!ok) {
        slots_.reset(); // FreeSlotBuffers
        count_ = 0;
        // Every routine answers 0 from now on; without this line nothing would say why.
        std::fprintf(stderr, "%s: cannot reserve its slot buffers (%u MB); every routine answers 0\n",
            params.libraryName, unsigned(plannedBytes(params) >> 20));
    }
    allocated_ = ok;
}

SlotTable::~SlotTable() = default;

int16_t SlotTable::place(
    const OutgoingMessage& m, ImageCodec* codec, const std::function<bool(uint8_t)>& imageWanted)
{
    if (!allocated_) return 0;
    if (m.slot == 0) return placeInRing(m);
    if (m.slot <= kCameraCount) return placeCamera(m, codec, imageWanted);
    return 0;
}

uint16_t SlotTable::ringSlotAt(uint32_t position) const
{
    return static_cast<uint16_t>(params_.ringFirst + position % ringSize());
}

uint32_t SlotTable::ringPositions() const
{
    // A whole number of laps, so that every slot meets its positions in turn across the wrap; at
    // most 2^31, so that the distance between two positions tells which comes first.
    return (uint32_t { 1 } << 31) / ringSize() * ringSize();
}

uint32_t SlotTable::ringAfter(uint32_t position, uint32_t n) const
{
    return (position + n) % ringPositions(); // position < 2^31 and n < 2^16: no overflow
}

int32_t SlotTable::ringLag(uint32_t turn, uint32_t position) const
{
    const uint32_t span = ringPositions();
    const uint32_t ahead = (turn + span - position) % span;
    return ahead < span / 2 ? static_cast<int32_t>(ahead) : -static_cast<int32_t>(span - ahead);
}

void SlotTable::startRingAt(uint32_t position)
{
    position %= ringPositions();
    for (uint32_t k = 0; k < ringSize(); ++k) {
        const uint32_t p = ringAfter(position, k);
        slots_[ringSlotAt(p)].turn.store(p, std::memory_order_relaxed);
    }
    ringWrite_.store(position);
    ringRead_.store(position);
}

int16_t SlotTable::placeInRing(const OutgoingMessage& m)
{
    const bool value = params_.hasValue(m.command);
    const uint64_t length = uint64_t { m.length } + (value ? 2 : 0);
    uint32_t position = ringWrite_.load(std::memory_order_relaxed);
    uint16_t w = 0;
    for (;;) {
        w = ringSlotAt(position);
        const int32_t lag = ringLag(slots_[w].turn.load(std::memory_order_acquire), position);
        if (lag < 0) return 0; // the slot still holds the message of the lap before: the ring is full
        if (lag > 0) { // another placer took this position
            position = ringWrite_.load(std::memory_order_relaxed);
            continue;
        }
        if (length > slots_[w].capacity) return 0;
        if (ringWrite_.compare_exchange_weak(position, ringAfter(position, 1), std::memory_order_relaxed))
            break;
    }
    if (afterRingClaim) afterRingClaim();
    TransportSlot& s = slots_[w];
    s.state.store(SlotBusy, std::memory_order_relaxed);
    s.command = m.command;
    s.length = static_cast<uint32_t>(length);
    s.socket = m.socket;
    uint8_t* p = s.buffer.get();
    if (value) {
        p[0] = static_cast<uint8_t>(m.heightOrValue);
        p[1] = static_cast<uint8_t>(m.heightOrValue >> 8);
        p += 2;
    }
    if (m.data && m.length) std::memcpy(p, m.data, m.length);
    s.state.store(SlotReady, std::memory_order_release);
    return 1;
}

namespace {

// A pending request, stop or quality change: present, command, quality and socket in one word.
constexpr uint64_t kPendingPresent = uint64_t { 1 } << 63;

uint64_t packPending(const OutgoingMessage& m)
{
    return kPendingPresent | (uint64_t { m.command } << 40) | (uint64_t { m.quality } << 32) | m.socket;
}

} // namespace

void SlotTable::settle(TransportSlot& s)
{
    // Whoever offers a pending message and whoever lets go of the slot both come here after their
    // own step (all in one total order): either the offer sees the slot let go, or the one that
    // let go sees the offer. So the message is placed exactly once and nobody waits for anybody.
    while (s.pending.load(std::memory_order_seq_cst) != 0) {
        uint8_t st = s.state.load(std::memory_order_seq_cst);
        if (st == SlotBusy) return; // its holder settles it when it lets go
        if (!s.state.compare_exchange_strong(st, SlotBusy, std::memory_order_seq_cst)) continue;
        const uint64_t p = s.pending.exchange(0, std::memory_order_seq_cst);
        if (p == 0) {
            s.state.store(st, std::memory_order_seq_cst);
            continue;
        }
        const auto quality = static_cast<uint8_t>(p >> 32);
        if (quality != 0) s.parameter.store(quality, std::memory_order_relaxed);
        s.command = static_cast<uint16_t>(p >> 40);
        s.length = 1;
        s.socket = static_cast<uint32_t>(p);
        s.state.store(SlotReady, std::memory_order_seq_cst);
    }
}

void SlotTable::release(TransportSlot& s, SlotState state)
{
    s.state.store(state, std::memory_order_seq_cst);
    settle(s);
}

int16_t SlotTable::placeCamera(
    const OutgoingMessage& m, ImageCodec* codec, const std::function<bool(uint8_t)>& imageWanted)
{
    TransportSlot& s = slots_[m.slot];
    if (params_.forcesCameraSlot(m.command)) {
        // A request or stop always replaces what the slot holds. While another hand holds the
        // slot (the worker sending its picture, for seconds on a slow link) it is left pending,
        // and placed when the slot is let go.
        uint8_t st = s.state.load(std::memory_order_seq_cst);
        while (st != SlotBusy && !s.state.compare_exchange_weak(st, SlotBusy, std::memory_order_seq_cst)) { }
        if (st == SlotBusy) {
            if (m.header || m.data) return 0; // only the one-byte messages can wait
            s.pending.store(packPending(m), std::memory_order_seq_cst);
            settle(s);
            return 1;
        }
        s.pending.store(0, std::memory_order_relaxed); // this one replaces it
    } else {
        uint8_t expected = SlotFree;
        if (!s.state.compare_exchange_strong(expected, SlotBusy, std::memory_order_acquire))
            return 1; // the slot still holds the previous message: this one is dropped
        if (m.command == CmdImage && imageWanted && !imageWanted(static_cast<uint8_t>(m.slot))) {
            release(s, SlotFree);
            return 4;
        }
    }
    auto refuse = [this, &s] {
        release(s, SlotFree);
        return int16_t { 0 };
    };
    if (m.quality != 0) s.parameter.store(m.quality, std::memory_order_relaxed);
    uint32_t p = 0;
    if (m.header) {
        std::memcpy(s.buffer.get(), m.header, kImageHeaderSize);
        p = kImageHeaderSize;
    }
    uint32_t size = m.length;
    if (m.data) {
        if (m.length > s.capacity - p || !plausibleBitmap(m.data, m.length) || codec == nullptr)
            return refuse();
        uint8_t* bmp = s.buffer.get() + p;
        std::memcpy(bmp, m.data, m.length);
        if (m.width != 0) {
            const uint64_t resized = 40 + uint64_t { m.width } * m.heightOrValue * 3;
            if (m.heightOrValue == 0 || resized > s.capacity - p) return refuse();
            if (codec->resizeBitmap(bmp, &size, m.width, m.heightOrValue) != 0) return refuse();
        }
        if (codec->bitmapToJpeg(bmp, &size, s.parameter.load(std::memory_order_relaxed)) != 0
            || size > s.capacity - p)
            return refuse();
        escapeJpeg({ bmp, size });
    } else if (size > s.capacity - p) {
        return refuse();
    }
    s.command = m.command;
    s.length = p + size;
    s.socket = m.socket;
    release(s, SlotReady);
    return 1;
}

int16_t SlotTable::fetch(uint16_t command, uint32_t slot, uint8_t* out, uint32_t* length)
{
    if (!allocated_ || out == nullptr || length == nullptr || slot == 0 || slot >= count_) return 0;
    Inbox* in = slots_[slot].inbox.get();
    if (in == nullptr) return 0;
    return in->fetch(command, params_.isMessageSlot(slot), out, length) ? 1 : 0;
}

bool SlotTable::takeSlot(uint16_t i)
{
    uint8_t expected = SlotReady;
    return slots_[i].state.compare_exchange_strong(expected, SlotBusy, std::memory_order_acquire);
}

uint16_t SlotTable::takeRingSlot()
{
    const uint32_t position = ringRead_.load(std::memory_order_relaxed);
    const uint16_t r = ringSlotAt(position);
    if (!takeSlot(r)) return 0;
    ringRead_.store(ringAfter(position, 1), std::memory_order_relaxed);
    return r;
}

void SlotTable::releaseRing(TransportSlot& s)
{
    // Only a slot the worker took; after a reset the slot is not its own any more.
    uint8_t expected = SlotBusy;
    if (!s.state.compare_exchange_strong(expected, SlotFree, std::memory_order_relaxed)) return;
    s.turn.store(ringAfter(s.turn.load(std::memory_order_relaxed), ringSize()), std::memory_order_release);
}

uint16_t SlotTable::takeCameraSlot(bool needCommand)
{
    uint16_t i = lastCameraTaken;
    for (int n = 0; n < kCameraCount; ++n) {
        i = i >= kCameraCount ? 1 : i + 1;
        if (!takeSlot(i)) continue;
        if (needCommand && slots_[i].command == 0) {
            release(slots_[i], SlotReady);
            continue;
        }
        lastCameraTaken = i;
        return i;
    }
    return 0;
}

void SlotTable::finishSent(uint16_t i)
{
    TransportSlot& s = slots_[i];
    if (!params_.keepCommandAfterSend || s.command == CmdImageStop) s.command = 0;
    if (params_.isRingSlot(i))
        releaseRing(s);
    else
        release(s, SlotFree);
}

void SlotTable::dropTaken(uint16_t i)
{
    TransportSlot& s = slots_[i];
    s.length = 0;
    s.parameter.store(0, std::memory_order_relaxed);
    if (params_.isRingSlot(i))
        releaseRing(s);
    else
        release(s, SlotFree);
}

void SlotTable::clearCameraSlot(uint16_t i)
{
    TransportSlot& s = slots_[i];
    uint8_t st = s.state.load(std::memory_order_relaxed);
    if (st == SlotBusy || !s.state.compare_exchange_strong(st, SlotBusy, std::memory_order_acquire)) return;
    s.command = 0;
    s.length = 0;
    if (params_.clearParameterOnStop) s.parameter.store(0, std::memory_order_relaxed);
    release(s, SlotFree);
}

void SlotTable::markReceived(uint16_t i)
{
    uint8_t expected = SlotFree;
    if (slots_[i].state.compare_exchange_strong(expected, SlotReady, std::memory_order_seq_cst))
        settle(slots_[i]);
}

bool SlotTable::askAgain(uint16_t i)
{
    TransportSlot& s = slots_[i];
    uint8_t expected = SlotFree;
    if (!s.state.compare_exchange_strong(expected, SlotBusy, std::memory_order_seq_cst)) return false;
    const bool asked = s.command == CmdImageRequest;
    release(s, asked ? SlotReady : SlotFree);
    return asked;
}

void SlotTable::reset()
{
    for (size_t i = 0; i < count_; ++i) {
        TransportSlot& s = slots_[i];
        s.state.store(SlotFree, std::memory_order_relaxed);
        s.command = 0;
        s.length = 0;
        s.parameter.store(0, std::memory_order_relaxed);
        s.socket = 0;
        s.pending.store(0, std::memory_order_relaxed);
        if (s.inbox) s.inbox->clear();
    }
    if (count_ > 0) startRingAt(0);
    lastCameraTaken = 0;
}

} // namespace qz
