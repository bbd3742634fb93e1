// Receiving: finding frames in the bytes a link delivered, checking them, and reassembling their
// payloads into slots. Frames from a peer are outside input: every field is checked before it is
// used, and a frame that does not fit is refused (and counted) without writing anything.
#pragma once

#include "transport/common/EventSink.h"
#include "transport/common/Frame.h"
#include "transport/common/SlotTable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qz {

// The receive buffer of one link. Handled bytes are let go after every pass; what is left (at
// most one partial frame) moves to the front when a read would not fit behind it, so the buffer
// never grows past its size.
class ReceiveBuffer {
public:
    explicit ReceiveBuffer(uint32_t capacity);
    bool allocated() const { return data_ != nullptr; }
    uint32_t capacity() const { return capacity_; }
    // Bytes held and not yet handled.
    uint32_t fill() const { return end_ - begin_; }
    const uint8_t* data() const { return data_.get() + begin_; }

    // Room for the next read of at most want bytes. When the buffer is full of one incomplete
    // frame, that frame is dropped and the bytes counted in dropped.
    std::span<uint8_t> space(uint32_t want, uint32_t* dropped = nullptr);
    void added(uint32_t n) { end_ += n; }
    void reset()
    {
        begin_ = end_ = 0;
        searched = 0;
    }
    // Lets go of the first bytes, up to keepFrom.
    void keepFrom(uint32_t keepFrom);

    // How far the partial frame at the front was searched for an end marker.
    uint32_t searched = 0;

private:
    SlotBuffer data_;
    uint32_t capacity_;
    uint32_t begin_ = 0;
    uint32_t end_ = 0;
};

enum class FindResult { Discard = 0, Frame = 1, Partial = 2, Waiting = 3 };

struct FrameSpot {
    uint32_t start = 0; // where the frame (or the partial frame, or the kept tail) starts
    uint32_t length = 0; // frame length, for Frame
    bool verified = false; // end marker and check sum found where the header said
    uint32_t searched = 0; // a partial frame holds no end marker before this offset
};

// What a frame turned out to be, for the library's own actions after the common ones.
struct FrameOutcome {
    enum Kind : uint8_t { Refused, BadChecksum, Handled, LinkLayer, Unknown };
    Kind kind = Refused;
    uint16_t command = 0;
    uint8_t slot = 0; // the frame's slot byte
    uint8_t firstByte = 0; // first payload byte (quality, stop mark, link-layer byte)
    uint16_t value = 0; // leading 16-bit value of the payload, where the command has one
    bool complete = false; // a reassembled message is whole
    bool repeated = false; // the chunk was the one before it again, and was not added
    // An event posted only after the library's own actions on the frame, so the caller never
    // sees it before they took effect (a subscription must hold when its request is reported).
    uint16_t lateEvent = 0;
    intptr_t lateDetail = 0;
};

// Who the bytes came from.
struct RxContext {
    uint16_t messageSlot = kFirstMessageSlot; // slot that receives this peer's messages
    intptr_t eventDetail = 0; // detail of the completion events: the socket, or 0
    // A server's clients ask for pictures and never send any: its camera slots hold what it sends.
    bool acceptsPictures = true;
};

class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void onFrame(const FrameOutcome& outcome, const RxContext& ctx) = 0;
};

struct ReceiveStats {
    std::atomic<uint64_t> frames { 0 }; // frames handled
    std::atomic<uint64_t> refused { 0 }; // frames refused for their fields
    std::atomic<uint64_t> badChecksums { 0 };
    std::atomic<uint64_t> skippedBytes { 0 }; // bytes passed over outside frames
};

class FrameReceiver {
public:
    FrameReceiver(const TransportParams& params, SlotTable& slots, EventSink& events);

    // FindFrame over bytes[0, count): a frame, a partial frame, bytes to keep, or nothing.
    // resumeAt: how far a partial frame at bytes[0] was already searched.
    FindResult FindFrame(const uint8_t* bytes, uint32_t count, const RxContext& ctx, FrameSpot& spot,
        uint32_t resumeAt = 0) const;

    // One receive pass over what the buffer holds (Algorithm G), handling every whole frame.
    // Returns the last FindFrame result of the pass.
    FindResult receive(ReceiveBuffer& buffer, const RxContext& ctx, FrameObserver* observer);

    // Handles one whole frame (Algorithms H and I). buffered: bytes in the receive buffer.
    FrameOutcome handle(const uint8_t* frame, uint32_t length, bool checksumVerified, uint32_t buffered,
        const RxContext& ctx);

    // Drops every reassembly in progress.
    void resetReassembly();

    const ReceiveStats& stats() const { return stats_; }

private:
    std::optional<uint32_t> expectedChunk(const FrameHeader& h, const RxContext& ctx) const;
    bool endsAt(const uint8_t* frame, uint32_t payload, uint16_t command) const;
    uint32_t frameLengths(const FrameHeader& h, const RxContext& ctx, uint32_t (&lengths)[3]) const;
    uint32_t endByHeader(const uint8_t* frame, uint32_t avail, const RxContext& ctx, uint32_t before) const;
    FrameOutcome refuse(FrameOutcome o, intptr_t progress);
    bool reassemble(uint16_t slot, const FrameHeader& h, const uint8_t* payload, uint32_t n,
        intptr_t progress, FrameOutcome& o);

    const TransportParams& params_;
    SlotTable& slots_;
    EventSink& events_;
    mutable ReceiveStats stats_;
};

} // namespace qz
