#include "transport/common/FrameReceiver.h"

#include <algorithm>
#include <cstring>

namespace qz {

namespace {

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool isReassembled(uint16_t command)
{
    return command == CmdAppIdent || command == CmdPeerIdent || command == CmdChat
        || command == CmdDeviceCommand || command == CmdConfigData;
}

uint16_t completionEvent(uint16_t command)
{
    switch (command) {
    case CmdAppIdent:
        return 7061;
    case CmdPeerIdent:
        return 7063;
    case CmdChat:
        return 7067;
    case CmdDeviceCommand:
        return 7076;
    case CmdConfigData:
        return 7074;
    default:
        return 0;
    }
}

} // namespace

ReceiveBuffer::ReceiveBuffer(uint32_t capacity)
    : data_(static_cast<uint8_t*>(std::calloc(capacity, 1)))
    , capacity_(capacity)
{
}

std::span<uint8_t> ReceiveBuffer::space(uint32_t want, uint32_t* dropped)
{
    if (dropped) *dropped = 0;
    // Moving the tail to the front only now and then keeps the buffer small and warm in cache.
    if (begin_ > 0 && (capacity_ - end_ < want || end_ + want > 4 * want)) {
        std::memmove(data_.get(), data_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ >= capacity_) {
        // One incomplete frame fills the whole buffer: it can never end here. Drop it and pick
        // up again at the next start marker.
        if (dropped) *dropped = end_;
        begin_ = end_ = 0;
    }
    return { data_.get() + end_, std::min(want, capacity_ - end_) };
}

void ReceiveBuffer::keepFrom(uint32_t from)
{
    begin_ += std::min(from, end_ - begin_);
    if (begin_ == end_) begin_ = end_ = 0;
}

FrameReceiver::FrameReceiver(const TransportParams& params, SlotTable& slots, EventSink& events)
    : params_(params)
    , slots_(slots)
    , events_(events)
{
}

std::optional<uint32_t> FrameReceiver::expectedChunk(const FrameHeader& h, const RxContext& ctx) const
{
    uint16_t slot = 0;
    if (h.command == CmdImage) {
        if (h.slot >= 1 && h.slot <= kCameraCount) slot = h.slot;
    } else if (isReassembled(h.command)) {
        slot = ctx.messageSlot;
    }
    if (slot == 0 || slot >= slots_.size() || !slots_[slot].inbox) return std::nullopt;
    const Inbox& in = *slots_[slot].inbox;
    if (in.rxActive && in.rxCommand == h.command && in.rxTotal == h.totalLength && in.rxOffset < in.rxTotal)
        return std::min(in.rxChunk, in.rxTotal - in.rxOffset);
    return std::nullopt;
}

bool FrameReceiver::endsAt(const uint8_t* f, uint32_t payload, uint16_t command) const
{
    const uint8_t* end = f + kHeaderEnd + payload + params_.trailerSize() - 2;
    if (end[0] != kEndMarker[0] || end[1] != kEndMarker[1]) return false;
    return !params_.checksum || le16(end - 2) == FrameChecksum({ f, kHeaderEnd + payload }, command);
}

// The lengths a frame with this header can have, shortest first (at most three): a chunk is
// either the chunk limit or what is left of the message, or what the message in progress in its
// slot lacks.
uint32_t FrameReceiver::frameLengths(const FrameHeader& h, const RxContext& ctx, uint32_t (&lengths)[3]) const
{
    const uint32_t full = std::min(params_.chunkLimit, h.totalLength);
    const uint32_t last = h.totalLength == 0 ? 0 : (h.totalLength - 1) % params_.chunkLimit + 1;
    uint32_t count = 0;
    lengths[count++] = full;
    lengths[count++] = last;
    if (auto e = expectedChunk(h, ctx)) lengths[count++] = *e;
    std::sort(lengths, lengths + count);
    count = static_cast<uint32_t>(std::unique(lengths, lengths + count) - lengths);
    for (uint32_t k = 0; k < count; ++k)
        lengths[k] += kHeaderEnd + params_.trailerSize();
    return count;
}

// The shortest length at which the frame at f, of which avail bytes are in, ends as its header
// says (end marker and check sum where that length puts them), if less than before; 0 otherwise.
uint32_t FrameReceiver::endByHeader(const uint8_t* f, uint32_t avail, const RxContext& ctx, uint32_t before) const
{
    if (avail < kHeaderEnd) return 0;
    const FrameHeader h = readFrameHeader(f);
    uint32_t lengths[3];
    const uint32_t count = frameLengths(h, ctx, lengths);
    for (uint32_t k = 0; k < count && lengths[k] < before && lengths[k] <= avail; ++k)
        if (endsAt(f, lengths[k] - kHeaderEnd - params_.trailerSize(), h.command)) return lengths[k];
    return 0;
}

namespace {

// The length of a frame starting at f that ends at the first "-~" in f[from - 1, window); 0 when
// there is none.
uint32_t findEndMarker(const uint8_t* f, uint32_t from, uint32_t window)
{
    for (uint32_t k = from; k < window;) {
        const void* hit = std::memchr(f + k, kEndMarker[1], window - k);
        if (hit == nullptr) return 0;
        const auto at = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - f);
        if (at > kStartMarkerSize && f[at - 1] == kEndMarker[0]) return at + 1;
        k = at + 1;
    }
    return 0;
}

// Where the first whole start marker beginning in f[from, to) is, of the count bytes at f; 0 when
// there is none.
uint32_t findStartMarker(const uint8_t* f, uint32_t from, uint32_t to, uint32_t count)
{
    for (uint32_t k = from; k < to;) {
        const void* hit = std::memchr(f + k, kStartMarker[0], to - k);
        if (hit == nullptr) return 0;
        const auto at = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - f);
        if (count - at >= kStartMarkerSize && std::memcmp(f + at, kStartMarker, kStartMarkerSize) == 0)
            return at;
        k = at + 1;
    }
    return 0;
}

} // namespace

FindResult FrameReceiver::FindFrame(
    const uint8_t* b, uint32_t n, const RxContext& ctx, FrameSpot& spot, uint32_t resumeAt) const
{
    const uint32_t maxFrame = params_.maxFrameSize();
    uint32_t i = 0;
    for (;;) {
        const void* hit = i < n ? std::memchr(b + i, '~', n - i) : nullptr;
        if (hit == nullptr) {
            spot.start = n;
            return FindResult::Discard;
        }
        const uint32_t t = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - b);
        const uint32_t avail = n - t;
        if (avail < kStartMarkerSize) {
            if (std::memcmp(b + t, kStartMarker, avail) == 0) {
                spot.start = t; // perhaps the start of a marker: keep it for the next read
                return FindResult::Waiting;
            }
            i = t + 1;
            continue;
        }
        if (std::memcmp(b + t, kStartMarker, kStartMarkerSize) != 0) {
            i = t + 1;
            continue;
        }
        spot.start = t;
        spot.searched = 0; // what was searched belongs to a frame let go before this one
        if (avail < kHeaderEnd) return FindResult::Partial;
        const uint8_t* f = b + t;

        // Every choice below rests only on bytes that have arrived and holds whatever comes after
        // them, so the frames found are the same however the bytes were cut into reads. Any text
        // can sit in a payload (a chat, a JPEG comment), markers included.
        //
        // The frame ends where its header says, unless a frame that starts inside it before its
        // first end marker (or right after it) ends by its own header sooner: then this one broke
        // off (its sender stopped short) and the end is the other one's. Nothing but that
        // evidence cuts a frame short while its own end is still to come.
        // A partial frame at the front was searched up to resumeAt in the pass before.
        const uint32_t window = std::min(avail, maxFrame);
        const uint32_t from = t == 0 ? std::max<uint32_t>(kStartMarkerSize, resumeAt) : kStartMarkerSize;
        const uint32_t end = findEndMarker(f, from, window);
        spot.searched = end != 0 ? end - 1 : (window > 0 ? window - 1 : 0);
        const uint32_t byHeader = end != 0 ? endByHeader(f, avail, ctx, UINT32_MAX) : 0;
        uint32_t inner = 0; // where a frame inside ends
        if (end != 0 && (byHeader == 0 || end < byHeader)) {
            const uint32_t before = byHeader != 0 ? byHeader : UINT32_MAX;
            for (uint32_t p = findStartMarker(f, kStartMarkerSize, end + 1, avail); p != 0;
                 p = findStartMarker(f, p + 1, end + 1, avail)) {
                if (p + kHeaderEnd + 2 >= (inner != 0 ? inner : before)) break;
                if (const uint32_t e = endByHeader(f + p, avail - p, ctx, (inner != 0 ? inner : before) - p))
                    inner = p + e;
            }
        }
        if (byHeader != 0 && inner == 0) {
            spot.length = byHeader;
            spot.verified = true;
            return FindResult::Frame;
        }
        if (inner == 0) {
            uint32_t lengths[3];
            const uint32_t count = frameLengths(readFrameHeader(f), ctx, lengths);
            if (lengths[count - 1] > avail) return FindResult::Partial; // its end may still come
            if (end == 0) {
                if (avail < maxFrame) return FindResult::Partial;
                stats_.refused.fetch_add(1, std::memory_order_relaxed);
                i = t + 1; // no frame can start here: look for the next start marker
                continue;
            }
        }
        // The frame ends at its first end marker. Another frame starting before it (or with the
        // marker's "~") shows that this one broke off: it is let go, and the search goes on at
        // the later start.
        if (const uint32_t next = findStartMarker(f, kStartMarkerSize, end, avail)) {
            stats_.refused.fetch_add(1, std::memory_order_relaxed);
            i = t + next;
            continue;
        }
        // The end marker's "~" may begin a start marker whose rest is still to come.
        if (avail - end < kStartMarkerSize - 1 && std::memcmp(f + end - 1, kStartMarker, avail - end + 1) == 0)
            return FindResult::Partial;
        spot.length = end;
        spot.verified = false;
        return FindResult::Frame;
    }
}

FindResult FrameReceiver::receive(ReceiveBuffer& rb, const RxContext& ctx, FrameObserver* observer)
{
    uint32_t scan = 0;
    FrameSpot spot;
    FindResult r;
    for (;;) {
        spot = FrameSpot {};
        r = FindFrame(rb.data() + scan, rb.fill() - scan, ctx, spot, scan == 0 ? rb.searched : 0);
        if (spot.start > 0) stats_.skippedBytes.fetch_add(spot.start, std::memory_order_relaxed);
        if (r != FindResult::Frame) break;
        const FrameOutcome o
            = handle(rb.data() + scan + spot.start, spot.length, spot.verified, rb.fill(), ctx);
        if (observer) observer->onFrame(o, ctx);
        if (o.lateEvent) events_.PostTransportEvent(o.lateEvent, o.lateDetail);
        scan += spot.start + spot.length;
    }
    switch (r) {
    case FindResult::Partial:
        events_.PostProgressEvent(7099, static_cast<intptr_t>(rb.fill()));
        rb.keepFrom(scan + spot.start);
        rb.searched = spot.searched;
        return r;
    case FindResult::Waiting:
        rb.keepFrom(scan + spot.start);
        break;
    default:
        rb.reset();
        break;
    }
    rb.searched = 0;
    return r;
}

FrameOutcome FrameReceiver::refuse(FrameOutcome o, intptr_t progress)
{
    // A refused frame was received all the same: it is reported like any frame handled.
    events_.PostProgressEvent(7099, progress);
    o.kind = FrameOutcome::Refused;
    stats_.refused.fetch_add(1, std::memory_order_relaxed);
    return o;
}

bool FrameReceiver::reassemble(uint16_t slot, const FrameHeader& h, const uint8_t* payload, uint32_t n,
    intptr_t progress, FrameOutcome& o)
{
    if (slot >= slots_.size() || !slots_[slot].inbox) return false;
    Inbox& in = *slots_[slot].inbox;
    const uint32_t total = h.totalLength;
    const bool valued = h.command == CmdConfigData; // the slot keeps what follows the value
    if (valued && total < 2) return false;
    const uint32_t stored = valued ? total - 2 : total;
    if (stored > in.capacity()) return false;

    // The sender chooses where to cut a message, but cuts it evenly: the first chunk sets the
    // size of every chunk but the last, which is no larger. A chunk of the message in progress
    // that breaks this (shorter without ending it, or running past its end) shows a lost chunk:
    // the message is dropped, and the chunk may be the first of the next one. A chunk of another
    // command or length starts a new message as well.
    const bool inProgress
        = in.rxActive && in.rxCommand == h.command && in.rxTotal == total && in.rxOffset < total;
    // A frame carries no offset. A stop-and-wait sender that missed the answer to a chunk sends
    // that chunk again, so a chunk equal to the one before it is that one, never the next: taken
    // for the next, it would stand in for a lost one and make a whole-looking message of the
    // wrong bytes. It is received (and answered) without being added.
    if (params_.hasLinkLayer && inProgress && !valued && n == in.rxChunk && in.rxOffset >= n) {
        const uint8_t* into = in.assembly();
        if (into != nullptr && std::memcmp(into + in.rxOffset - n, payload, n) == 0) {
            events_.PostProgressEvent(7099, progress);
            slots_.markReceived(slot);
            o.repeated = true;
            return true;
        }
    }
    uint32_t offset = 0;
    const uint32_t lacking = inProgress ? total - in.rxOffset : 0;
    if (inProgress && (n == lacking ? n <= in.rxChunk : n == in.rxChunk && n < lacking)) {
        offset = in.rxOffset;
    } else {
        if (inProgress) stats_.refused.fetch_add(1, std::memory_order_relaxed);
        in.rxActive = false;
        if (n > total) return false;
    }

    uint8_t* into = in.assembly();
    if (into == nullptr) return false;
    events_.PostProgressEvent(7099, progress);
    const uint8_t* src = payload;
    uint32_t len = n;
    uint32_t at = offset;
    if (valued) {
        // The leading value may itself be cut between chunks.
        if (offset == 0) in.rxValue = 0;
        const uint32_t valueBytes = offset < 2 ? std::min<uint32_t>(2 - offset, n) : 0;
        for (uint32_t k = 0; k < valueBytes; ++k)
            in.rxValue = static_cast<uint16_t>(in.rxValue | (payload[k] << (8 * (offset + k))));
        src += valueBytes;
        len -= valueBytes;
        at = offset + valueBytes - 2;
        o.value = in.rxValue;
    }
    if (len > 0) std::memcpy(into + at, src, len);
    if (offset == 0) in.rxChunk = n;
    in.rxActive = true;
    in.rxCommand = h.command;
    in.rxTotal = total;
    in.rxOffset = offset + n;
    slots_.markReceived(slot);
    if (in.rxOffset >= total) {
        in.publish(h.command, stored);
        o.complete = true;
        in.rxActive = false;
        in.rxOffset = 0;
    }
    return true;
}

FrameOutcome FrameReceiver::handle(
    const uint8_t* f, uint32_t length, bool checksumVerified, uint32_t buffered, const RxContext& ctx)
{
    FrameOutcome o;
    const uint32_t trailer = params_.trailerSize();
    const intptr_t progress = buffered >= params_.frameOverhead() ? buffered - params_.frameOverhead() : 0;
    if (length < kHeaderEnd + trailer) return refuse(o, progress);
    const FrameHeader h = readFrameHeader(f);
    o.command = h.command;
    o.slot = h.slot;
    const uint32_t n = length - kHeaderEnd - trailer;
    const uint8_t* payload = f + kHeaderEnd;
    if (n > params_.chunkLimit) return refuse(o, progress);
    if (params_.checksum && !checksumVerified && !endsAt(f, n, h.command)) {
        stats_.badChecksums.fetch_add(1, std::memory_order_relaxed);
        events_.PostTransportEvent(7107, h.command);
        o.kind = FrameOutcome::BadChecksum;
        return o;
    }
    if (n > 0) o.firstByte = payload[0];
    const bool cameraOk = h.slot >= 1 && h.slot <= kCameraCount;
    const uint16_t s = h.slot;
    o.kind = FrameOutcome::Handled;

    switch (h.command) {
    case CmdImageRequest:
    case CmdImageQuality:
        if (h.command == CmdImageQuality && !params_.hasQualityCommand) break;
        if (!cameraOk || n < 1) return refuse(o, progress);
        events_.PostProgressEvent(7099, progress);
        slots_[s].parameter.store(payload[0], std::memory_order_relaxed);
        o.lateEvent = h.command == CmdImageRequest ? 7057 : 7078;
        o.lateDetail = static_cast<intptr_t>(s) * 65536 + payload[0];
        stats_.frames.fetch_add(1, std::memory_order_relaxed);
        return o;
    case CmdImage:
        if (!cameraOk || !ctx.acceptsPictures || !reassemble(s, h, payload, n, progress, o))
            return refuse(o, progress);
        if (o.complete) events_.PostTransportEvent(7059, s);
        stats_.frames.fetch_add(1, std::memory_order_relaxed);
        return o;
    case CmdImageStop:
        if (!cameraOk || n < 1) return refuse(o, progress);
        events_.PostProgressEvent(7099, progress);
        if (payload[0] == kStopPayload) {
            slots_.clearCameraSlot(s);
            o.lateEvent = 7070;
            o.lateDetail = s;
        }
        stats_.frames.fetch_add(1, std::memory_order_relaxed);
        return o;
    case CmdErrorMessage:
    case CmdConfigRequest:
        if (n < 2) return refuse(o, progress);
        o.value = le16(payload);
        events_.PostTransportEvent(h.command == CmdErrorMessage ? 7065 : 7072, o.value);
        stats_.frames.fetch_add(1, std::memory_order_relaxed);
        return o;
    case CmdKeepAlive:
        if (!params_.hasKeepAlive) break;
        if (n < 2) return refuse(o, progress);
        o.value = le16(payload);
        events_.PostTransportEvent(7051, 0);
        stats_.frames.fetch_add(1, std::memory_order_relaxed);
        return o;
    case CmdAck:
    case CmdNack:
    case CmdEnq:
        if (!params_.hasLinkLayer) break;
        o.kind = FrameOutcome::LinkLayer;
        stats_.frames.fetch_add(1, std::memory_order_relaxed);
        return o;
    default:
        if (!isReassembled(h.command)) break;
        if (!reassemble(ctx.messageSlot, h, payload, n, progress, o)) return refuse(o, progress);
        if (o.complete)
            events_.PostTransportEvent(
                completionEvent(h.command), h.command == CmdConfigData ? o.value : ctx.eventDetail);
        stats_.frames.fetch_add(1, std::memory_order_relaxed);
        return o;
    }
    o.kind = FrameOutcome::Unknown;
    stats_.frames.fetch_add(1, std::memory_order_relaxed);
    return o;
}

void FrameReceiver::resetReassembly()
{
    for (size_t i = 1; i < slots_.size(); ++i) {
        Inbox* in = slots_[i].inbox.get();
        if (!in) continue;
        in->rxActive = false;
        in->rxOffset = 0;
        in->rxTotal = 0;
        in->rxChunk = 0;
        in->rxCommand = 0;
    }
}

} // namespace qz
