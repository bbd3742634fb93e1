// The slot table of a transport: what the caller hands over waits in a slot until the worker
// sends it, and what arrives is reassembled into a slot until the caller fetches it.
//
// Hand-overs between the caller's thread and the worker are the slot's state byte, a ring slot's
// turn, a camera slot's pending control message and, for received messages, the inbox's atomic
// exchanges; no lock exists and neither thread ever waits for the other.
#pragma once

#include "transport/common/ImageCodec.h"
#include "transport/common/TransportParams.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace qz {

enum SlotState : uint8_t { SlotFree = 0, SlotReady = 1, SlotBusy = 2 };

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using SlotBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// What a slot receives, until the caller fetches it.
//
// A camera slot keeps the newest picture in three buffers that change hands by one atomic
// exchange: the receiving thread assembles in one, the caller copies from another, and the third
// holds the newest whole picture between them (a newer picture replaces one that was not fetched).
// A message slot keeps the last kQueueDepth complete messages that were not fetched yet, in
// arrival order; when a newer one arrives the oldest gives way, so messages of a kind nobody
// fetches never hold back the others. Each waiting message sits in a cell that the receiving
// thread fills and the caller's thread empties with one atomic exchange, buffers changing hands
// with it. Neither side ever waits for the other, and a fetch never sees a half-written message;
// the slot's state byte stays free to mark every chunk.
class Inbox {
public:
    enum class Mode : uint8_t { NewestWins, Queue };
    static constexpr uint32_t kQueueDepth = 16;

    explicit Inbox(Mode mode = Mode::NewestWins);
    bool allocate(uint32_t capacity);
    uint32_t capacity() const { return capacity_; }
    Mode mode() const { return mode_; }

    // Receiving thread. assembly() is null only when no buffer could be had.
    uint8_t* assembly();
    // A message is whole and can be fetched. In a full queue the oldest waiting message gives
    // way (and is counted in dropped()).
    void publish(uint16_t command, uint32_t length);
    // Drops what waits and the message in progress (a new peer on the slot, or finishing).
    void clear();

    // Caller's thread. length carries the capacity of out in and the message length out.
    // A camera slot hands over its newest picture, again and again until a newer one replaces
    // it. A message slot hands over the oldest waiting message of the command asked for (of any
    // command when compareCommand is false) and lets it go; with nothing waiting, the message
    // fetched last can be fetched again. A message longer than length is neither copied nor let
    // go: it waits for a fetch with a larger buffer, and a message slot hands over the next one
    // of the command that fits instead.
    bool fetch(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length);

    // Messages that gave way, unfetched, to newer ones.
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

    // Reassembly of the message in progress (receiving thread only).
    uint16_t rxCommand = 0;
    uint32_t rxTotal = 0;
    uint32_t rxOffset = 0;
    uint32_t rxChunk = 0; // the size of the message's first chunk: every chunk but the last has it
    bool rxActive = false;
    uint16_t rxValue = 0; // leading value of a message that carries one

private:
    bool fetchNewest(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length);
    bool fetchQueued(uint16_t command, bool compareCommand, uint8_t* out, uint32_t* length);
    void resetReassembly();
    static bool copyOut(const uint8_t* from, uint32_t size, uint8_t* out, uint32_t* length);

    const Mode mode_;
    uint32_t capacity_ = 0;

    // Newest-wins. newest_ holds the index of the buffer between the two threads, with kFresh
    // while the caller has not taken it yet. A buffer's figures go with it.
    static constexpr uint8_t kFresh = 4;
    struct Picture {
        SlotBuffer buffer;
        uint16_t command = 0;
        uint32_t length = 0;
        bool whole = false;
    };
    Picture pictures_[3];
    std::atomic<uint8_t> newest_ { 2 };
    uint8_t back_ = 1; // receiving thread
    uint8_t front_ = 0; // caller's thread

    // Queue. Each of the kQueueDepth + 2 buffers is held by one hand at a time: a cell, the
    // receiving thread (assembling) or the caller's thread (the message fetched last). A cell
    // holds (position + 1) << 8 | buffer for the message that arrived at that position, or just
    // the buffer (a free one, handed back by the caller). Positions run on and are never reused,
    // so a cell that still shows a position still holds that message.
    static constexpr uint32_t kBuffers = kQueueDepth + 2;
    struct Held {
        SlotBuffer buffer;
        std::atomic<uint16_t> command { 0 }; // read by the caller before it takes the buffer
        std::atomic<uint32_t> length { 0 };
    };
    Held held_[kBuffers];
    std::atomic<uint64_t> cells_[kQueueDepth];
    std::atomic<uint64_t> published_ { 0 }; // positions published so far
    uint8_t assembling_ = kQueueDepth; // receiving thread
    uint8_t last_ = kQueueDepth + 1; // caller's thread: the message fetched last
    bool lastValid_ = false;
    // A clear lets go of every message before clearTo_; the caller's thread forgets the message
    // fetched last at its next fetch, when it sees clears_ moved.
    std::atomic<uint64_t> clearTo_ { 0 };
    std::atomic<uint32_t> clears_ { 0 };
    uint32_t clearsSeen_ = 0; // caller's thread
    std::atomic<uint64_t> dropped_ { 0 };
};

struct TransportSlot {
    std::atomic<uint8_t> state { SlotFree };
    uint16_t command = 0;
    uint32_t length = 0;
    std::atomic<uint8_t> parameter { 0 };
    uint32_t socket = 0;
    SlotBuffer buffer;
    uint32_t capacity = 0;
    std::unique_ptr<Inbox> inbox; // slots that receive: cameras and message slots
    // A request, stop or quality change offered while another hand holds a camera slot: whoever
    // lets go of the slot next places it (see SlotTable::settle).
    std::atomic<uint64_t> pending { 0 };
    // A ring slot: the ring position at which it may be placed into next. It moves one lap on
    // when the worker lets go of the slot, so a placer holding an older position never finds it
    // open.
    std::atomic<uint32_t> turn { 0 };
};

// What the caller hands to the send routine.
struct OutgoingMessage {
    uint16_t command = 0;
    uint16_t slot = 0; // 0 = the ring
    const uint8_t* header = nullptr; // 60 bytes or none
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint8_t quality = 0; // 0 = keep the slot's parameter
    uint16_t width = 0;
    uint16_t heightOrValue = 0;
    uint32_t socket = 0;
};

// The send exports' arguments as one message: each scalar gives its low bits.
inline OutgoingMessage outgoingMessage(int32_t command, int32_t slot, const void* header, const void* data,
    uint32_t length, int32_t quality, int32_t width, int32_t heightOrValue, uint32_t socket = 0)
{
    return { static_cast<uint16_t>(command), static_cast<uint16_t>(slot), static_cast<const uint8_t*>(header),
        static_cast<const uint8_t*>(data), length, static_cast<uint8_t>(quality),
        static_cast<uint16_t>(width), static_cast<uint16_t>(heightOrValue), socket };
}

class SlotTable {
public:
    explicit SlotTable(const TransportParams& params); // AllocateSlotBuffers
    ~SlotTable(); // FreeSlotBuffers
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;

    bool allocated() const { return allocated_; }
    const TransportParams& params() const { return params_; }
    TransportSlot& operator[](size_t i) { return slots_[i]; }
    size_t size() const { return count_; }

    // Caller's thread. Result 1 placed or dropped, 0 refused; 4 for an image that imageWanted
    // says nobody asked for.
    int16_t place(const OutgoingMessage& m, ImageCodec* codec,
        const std::function<bool(uint8_t camera)>& imageWanted = {});
    // length: capacity of out in, message length out. 1 copied, 0 not (a message that does not
    // fit stays for a fetch with a larger buffer, and length is left as it was).
    int16_t fetch(uint16_t command, uint32_t slot, uint8_t* out, uint32_t* length);

    // Worker. Each returns the slot taken and marked busy, or 0.
    uint16_t takeRingSlot();
    uint16_t takeCameraSlot(bool needCommand);
    bool takeSlot(uint16_t i);
    // A sent slot is free again.
    void finishSent(uint16_t i);
    // Command 0 in a taken slot: nothing to send.
    void dropTaken(uint16_t i);
    // A stop received for the camera: what waits in its slot is dropped. Left alone while
    // another hand is on the slot.
    void clearCameraSlot(uint16_t i);
    // A chunk arrived for the slot: it is ready again (the modem re-requests from it).
    void markReceived(uint16_t i);
    // The answer to the camera's request was given up: a camera slot whose request went out
    // (free, still holding it) is ready to send it again. True when it is.
    bool askAgain(uint16_t i);
    // Finish: every slot free and empty, ring indices back to the first ring slot.
    void reset();

    // The ring slots the next message is placed into and taken from.
    uint16_t ringWriteSlot() const { return ringSlotAt(ringWrite_.load(std::memory_order_relaxed)); }
    uint16_t ringReadSlot() const { return ringSlotAt(ringRead_.load(std::memory_order_relaxed)); }
    uint16_t lastCameraTaken = 0; // worker only

    // Tests: runs between a placer's claim of its ring position and the filling of its slot.
    void (*afterRingClaim)() = nullptr;
    // Ring positions run from 0 to ringPositions() - 1 and then start again at 0.
    uint32_t ringPositions() const;
    // Tests, on an empty ring: the next message goes to the given position.
    void startRingAt(uint32_t position);

private:
    int16_t placeInRing(const OutgoingMessage& m);
    int16_t placeCamera(
        const OutgoingMessage& m, ImageCodec* codec, const std::function<bool(uint8_t)>& imageWanted);
    // Places a pending message if the slot is not held; a hand that lets go of a slot calls it.
    void settle(TransportSlot& s);
    void release(TransportSlot& s, SlotState state);
    uint16_t ringSlotAt(uint32_t position) const;
    uint32_t ringAfter(uint32_t position, uint32_t n) const;
    // Positive when turn comes after position, negative when before.
    int32_t ringLag(uint32_t turn, uint32_t position) const;
    uint32_t ringSize() const { return uint32_t { params_.ringLast } - params_.ringFirst + 1u; }
    // The worker lets go of a ring slot: free, and open for the placer one lap on.
    void releaseRing(TransportSlot& s);

    // Ring positions run on, wrapping at ringPositions(); slot = first ring slot + position % ring
    // size.
    // A placer claims a position and its slot in one step: the slot's turn must show that very
    // position, so each message gets its own slot, the worker meets them in the order their
    // positions were claimed, and nothing is left behind.
    std::atomic<uint32_t> ringWrite_ { 0 };
    std::atomic<uint32_t> ringRead_ { 0 }; // worker only, read by tests

    const TransportParams& params_;
    std::unique_ptr<TransportSlot[]> slots_;
    size_t count_ = 0;
    bool allocated_ = false;
};

} // namespace qz
