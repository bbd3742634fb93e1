// The transports' receive path: finding, checking, handling and reassembling frames from bytes a
// peer chose. The first byte picks the parameter set (bit 0: modem) and seeds the cuts. A link
// reads what has arrived, so the same bytes must give the same frames, events and messages
// whether they come in one read, a byte at a time, cut in two at any point or in reads of any size.
#include "transport/common/FrameReceiver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// What the receiver delivered: each frame's outcome and each event but the progress reports
// (those tell how much is held, which depends on the reads), then what the slots hold.
struct Delivery {
    std::vector<uint64_t> items;
    bool operator==(const Delivery&) const = default;
};

class Recorder : public qz::EventSink, public qz::FrameObserver {
public:
    void PostTransportEvent(uint16_t code, intptr_t detail) override
    {
        to->items.push_back(0x1000000ull + code);
        to->items.push_back(static_cast<uint64_t>(detail));
    }
    void PostProgressEvent(uint16_t, intptr_t) override { }
    void onFrame(const qz::FrameOutcome& o, const qz::RxContext&) override
    {
        to->items.push_back(0x2000000ull + o.kind);
        to->items.push_back(uint64_t { o.command } << 48 | uint64_t { o.slot } << 40 | uint64_t { o.firstByte } << 32
            | uint64_t { o.value } << 16 | uint64_t { o.complete } << 8 | uint64_t { o.repeated });
        to->items.push_back(uint64_t { o.lateEvent } << 48 ^ static_cast<uint64_t>(o.lateDetail));
    }
    Delivery* to = nullptr;
};

struct Link {
    explicit Link(const qz::TransportParams& p)
        : slots(p)
        , rx(p, slots, recorder)
        , buffer(p.rxBufferSize)
    {
    }
    Recorder recorder;
    qz::SlotTable slots;
    qz::FrameReceiver rx;
    qz::ReceiveBuffer buffer;
};

uint64_t fnv(const uint8_t* p, uint32_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Feeds bytes [0, size) to a fresh receiver in reads that end at the given points (and at size).
Delivery run(Link& link, const uint8_t* bytes, size_t size, const std::vector<size_t>& ends, uint8_t* out)
{
    Delivery d;
    link.recorder.to = &d;
    link.slots.reset();
    link.rx.resetReassembly();
    link.buffer.reset();
    const qz::ReceiveStats& stats = link.rx.stats();
    const uint64_t frames = stats.frames, refused = stats.refused, badChecksums = stats.badChecksums;
    const qz::RxContext ctx { .messageSlot = static_cast<uint16_t>(link.slots.params().messageSlotLast),
        .eventDetail = 5 };
    size_t at = 0;
    for (size_t k = 0; at < size; ++k) {
        const size_t end = k < ends.size() ? std::min(ends[k], size) : size;
        while (at < end) {
            auto space = link.buffer.space(static_cast<uint32_t>(end - at));
            const size_t n = std::min(space.size(), end - at);
            std::memcpy(space.data(), bytes + at, n);
            link.buffer.added(static_cast<uint32_t>(n));
            at += n;
            link.rx.receive(link.buffer, ctx, &link.recorder);
        }
    }
    d.items.push_back(stats.frames - frames);
    d.items.push_back(stats.refused - refused);
    d.items.push_back(stats.badChecksums - badChecksums);
    const uint32_t capacity = qz::kNetworkParams.cameraSlotSize;
    const auto kept = [&](uint32_t slot, uint16_t command) {
        uint32_t length = capacity;
        if (link.slots.fetch(command, slot, out, &length) != 1) return;
            if (length > link.slots[slot].capacity) __builtin_trap(); // more than the slot holds
        d.items.push_back(uint64_t { slot } << 48 | uint64_t { command } << 32 | length);
        d.items.push_back(fnv(out, length));
    };
    for (uint32_t slot = 1; slot <= qz::kCameraCount; ++slot)
        kept(slot, qz::CmdImage);
    for (uint16_t command :
        { qz::CmdAppIdent, qz::CmdPeerIdent, qz::CmdChat, qz::CmdConfigData, qz::CmdDeviceCommand })
        kept(ctx.messageSlot, command);
    link.recorder.to = nullptr;
    return d;
}

void mustMatch(const Delivery& whole, const Delivery& cut, const char* how, size_t detail)
{
    if (whole == cut) return;
    std::fprintf(stderr, "receive: %s (%zu) delivers otherwise than one read\n", how, detail);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Link network(qz::kNetworkParams);
    static Link modem(qz::kModemParams);
    static std::unique_ptr<uint8_t[]> out(new uint8_t[qz::kNetworkParams.cameraSlotSize]);
    if (size < 1) return 0;
    Link& link = (data[0] & 1) ? modem : network;
    const uint8_t* bytes = data + 1;
    const size_t n = size - 1;
    if (n > link.slots.params().rxBufferSize) return 0; // more than one read can bring
    const Delivery whole = run(link, bytes, n, {}, out.get());

    std::minstd_rand random(data[0] * 65537u + static_cast<uint32_t>(n));
    // Cut in two: at every point of a short input, at points picked at random in a long one.
    if (n <= 512) {
        for (size_t cut = 1; cut < n; ++cut)
            mustMatch(whole, run(link, bytes, n, { cut }, out.get()), "cut in two at", cut);
    } else {
        for (int k = 0; k < 32; ++k) {
            const size_t cut = 1 + random() % (n - 1);
            mustMatch(whole, run(link, bytes, n, { cut }, out.get()), "cut in two at", cut);
        }
    }
    // A byte a read.
    if (n <= 4096) {
        std::vector<size_t> ends(n);
        for (size_t i = 0; i < n; ++i)
            ends[i] = i + 1;
        mustMatch(whole, run(link, bytes, n, ends, out.get()), "a byte a read", n);
    }
    // Reads of sizes picked at random, short ones more often.
    for (int k = 0; k < 4; ++k) {
        std::vector<size_t> ends;
        const size_t most = size_t { 1 } << (2 + random() % 14);
        for (size_t at = 0; at < n;)
            ends.push_back(at += 1 + random() % most);
        mustMatch(whole, run(link, bytes, n, ends, out.get()), "reads of random sizes", most);
    }
    return 0;
}
