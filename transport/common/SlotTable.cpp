#include "transport/common/SlotTable.h"

#include "transport/common/Frame.h"

#include <cstdio>
#include <cstring>
#include <thread>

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

bool Inbox::allocate(uint32_t capacity)
{
    capacity_ = capacity;
    if (mode_ == Mode::Queue) {
        // The entries get their buffers as messages arrive; they go round between the entries
        // and the assembly buffer from then on.
        assembly_ = allocateZeroed(capacity);
        return assembly_ != nullptr;
    }
    buffers_[0] = allocateZeroed(capacity);
    buffers_[1] = allocateZeroed(capacity);
    return buffers_[0] && buffers_[1];
}

uint8_t* Inbox::assembly()
{
    if (mode_ == Mode::NewestWins) return buffers_[front_ ^ 1].get();
    if (!assembly_) assembly_ = allocateZeroed(capacity_);
    return assembly_.get();
}

uint8_t Inbox::hold()
{
    for (;;) {
        uint8_t s = hold_.load(std::memory_order_relaxed);
        if (s != Held && hold_.compare_exchange_weak(s, Held, std::memory_order_acquire)) return s;
        std::this_thread::yield();
    }
}

bool Inbox::publish(uint16_t command, uint32_t length)
{
    if (mode_ == Mode::NewestWins) {
        hold(); // waits only while the caller copies the previous picture out
        front_ ^= 1;
        command_ = command;
        length_ = length;
        hold_.store(Published, std::memory_order_release);
        return true;
    }
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) >= kQueueDepth) {
        refused_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Entry& e = entries_[tail % kQueueDepth];
    std::swap(e.buffer, assembly_); // the next message is assembled in what the entry held
    e.command = command;
    e.length = length;
    e.taken = false;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

void Inbox::resetReassembly()
{
    rxActive = false;
    rxOffset = 0;
    rxTotal = 0;
    rxCommand = 0;
}

void Inbox::clear()
{
    if (mode_ == Mode::Queue) {
        resetReassembly();
        clearTo_.store(tail_.load(std::memory_order_relaxed), std::memory_order_release);
        clears_.fetch_add(1, std::memory_order_release);
        return;
    }
    hold();
    command_ = 0;
    length_ = 0;
    resetReassembly();
    hold_.store(Empty, std::memory_order_release);
}

bool Inbox::fetch(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length)
{
    return mode_ == Mode::Queue ? fetchQueued(command, compareCommand, out, length)
                                : fetchNewest(command, compareCommand, out, length);
}

bool Inbox::fetchNewest(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length)
{
    if (hold() != Published) {
        hold_.store(Empty, std::memory_order_release);
        return false;
    }
    const bool ok = (!compareCommand || command_ == command) && length_ <= *length;
    if (ok) {
        if (length_ > 0) std::memcpy(out, buffers_[front_].get(), length_);
        *length = length_;
    }
    hold_.store(Published, std::memory_order_release);
    return ok;
}

bool Inbox::fetchQueued(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length)
{
    uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t clears = clears_.load(std::memory_order_acquire);
    if (clears != clearsSeen_) {
        clearsSeen_ = clears;
        const uint32_t to = clearTo_.load(std::memory_order_acquire);
        if (static_cast<int32_t>(to - head) > 0) head = to;
        head_.store(head, std::memory_order_release);
        lastValid_ = false;
    }
    const uint32_t tail = tail_.load(std::memory_order_acquire);
    auto copyOut = [out, length](const Entry& e) {
        if (e.length > *length) return false;
        if (e.length > 0) std::memcpy(out, e.buffer.get(), e.length);
        *length = e.length;
        return true;
    };
    for (uint32_t i = head; i != tail; ++i) {
        Entry& e = entries_[i % kQueueDepth];
        if (e.taken || (compareCommand && e.command != command)) continue;
        // It becomes the message fetched last, also when it is longer than the caller's buffer:
        // it then gives way to the next message of its command rather than hold them all back,
        // and can be fetched again with a buffer that holds it while nothing newer came.
        const bool copied = copyOut(e);
        e.taken = true;
        std::swap(e.buffer, last_.buffer);
        last_.command = e.command;
        last_.length = e.length;
        lastValid_ = true;
        while (head != tail && entries_[head % kQueueDepth].taken) ++head;
        head_.store(head, std::memory_order_release);
        return copied;
    }
    // Nothing of that command waits. As long as nothing newer came, the message fetched last is
    // still the slot's message.
    if (head != tail || !lastValid_ || (compareCommand && last_.command != command)) return false;
    return copyOut(last_);
}

SlotTable::SlotTable(const TransportParams& params)
    : ringWrite(params.ringFirst)
    , ringRead(params.ringFirst)
    , params_(params)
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

int16_t SlotTable::placeInRing(const OutgoingMessage& m)
{
    const bool value = params_.hasValue(m.command);
    const uint64_t length = uint64_t { m.length } + (value ? 2 : 0);
    uint16_t w = 0;
    for (;;) {
        w = ringWrite.load(std::memory_order_acquire);
        if (slots_[w].state.load(std::memory_order_acquire) != SlotFree) return 0; // ring full
        if (length > slots_[w].capacity) return 0;
        if (ringWrite.compare_exchange_weak(w, params_.nextRing(w), std::memory_order_acq_rel)) break;
    }
    TransportSlot& s = slots_[w];
    uint8_t expected = SlotFree;
    if (!s.state.compare_exchange_strong(expected, SlotBusy, std::memory_order_acquire)) return 0;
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

void SlotTable::takeForced(TransportSlot& s)
{
    // A request or stop always replaces what the slot holds; when the worker has the slot in hand
    // it is waited for (it gives back a request or stop as soon as its frame is built).
    for (;;) {
        uint8_t st = s.state.load(std::memory_order_relaxed);
        if (st != SlotBusy && s.state.compare_exchange_weak(st, SlotBusy, std::memory_order_acquire)) return;
        std::this_thread::yield();
    }
}

int16_t SlotTable::placeCamera(
    const OutgoingMessage& m, ImageCodec* codec, const std::function<bool(uint8_t)>& imageWanted)
{
    TransportSlot& s = slots_[m.slot];
    if (params_.forcesCameraSlot(m.command)) {
        takeForced(s);
    } else {
        uint8_t expected = SlotFree;
        if (!s.state.compare_exchange_strong(expected, SlotBusy, std::memory_order_acquire))
            return 1; // the slot still holds the previous message: this one is dropped
        if (m.command == CmdImage && imageWanted && !imageWanted(static_cast<uint8_t>(m.slot))) {
            s.state.store(SlotFree, std::memory_order_release);
            return 4;
        }
    }
    auto refuse = [&s] {
        s.state.store(SlotFree, std::memory_order_release);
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
    s.state.store(SlotReady, std::memory_order_release);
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
    const uint16_t r = ringRead.load(std::memory_order_relaxed);
    if (!takeSlot(r)) return 0;
    ringRead.store(params_.nextRing(r), std::memory_order_relaxed);
    return r;
}

uint16_t SlotTable::takeCameraSlot(bool needCommand)
{
    uint16_t i = lastCameraTaken;
    for (int n = 0; n < kCameraCount; ++n) {
        i = i >= kCameraCount ? 1 : i + 1;
        if (!takeSlot(i)) continue;
        if (needCommand && slots_[i].command == 0) {
            slots_[i].state.store(SlotReady, std::memory_order_release);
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
    s.state.store(SlotFree, std::memory_order_release);
}

void SlotTable::dropTaken(uint16_t i)
{
    TransportSlot& s = slots_[i];
    s.length = 0;
    s.parameter.store(0, std::memory_order_relaxed);
    s.state.store(SlotFree, std::memory_order_release);
}

void SlotTable::clearCameraSlot(uint16_t i)
{
    TransportSlot& s = slots_[i];
    uint8_t st = s.state.load(std::memory_order_relaxed);
    if (st == SlotBusy || !s.state.compare_exchange_strong(st, SlotBusy, std::memory_order_acquire)) return;
    s.command = 0;
    s.length = 0;
    if (params_.clearParameterOnStop) s.parameter.store(0, std::memory_order_relaxed);
    s.state.store(SlotFree, std::memory_order_release);
}

void SlotTable::markReceived(uint16_t i)
{
    uint8_t expected = SlotFree;
    slots_[i].state.compare_exchange_strong(expected, SlotReady, std::memory_order_release);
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
        if (s.inbox) s.inbox->clear();
    }
    ringWrite.store(params_.ringFirst);
    ringRead.store(params_.ringFirst);
    lastCameraTaken = 0;
}

} // namespace qz
