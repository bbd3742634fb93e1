// The transports' receive path: finding, checking, handling and reassembling frames from bytes a
// peer chose. The first byte picks the parameter set (bit 0: modem) and the read size.
#include "transport/common/FrameReceiver.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

class NullSink : public qz::EventSink {
public:
    void PostTransportEvent(uint16_t, intptr_t) override { }
};

struct Link {
    explicit Link(const qz::TransportParams& p)
        : slots(p)
        , rx(p, slots, sink)
        , buffer(p.rxBufferSize)
    {
    }
    NullSink sink;
    qz::SlotTable slots;
    qz::FrameReceiver rx;
    qz::ReceiveBuffer buffer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Link network(qz::kNetworkParams);
    static Link modem(qz::kModemParams);
    static std::unique_ptr<uint8_t[]> out(new uint8_t[qz::kNetworkParams.cameraSlotSize]);
    if (size < 1) return 0;
    Link& link = (data[0] & 1) ? modem : network;
    const size_t readSize = std::min<size_t>(link.slots.params().readLimit, 1 + (data[0] >> 1) * 193);
    link.slots.reset();
    link.rx.resetReassembly();
    link.buffer.reset();
    const qz::RxContext ctx { .messageSlot = static_cast<uint16_t>(link.slots.params().messageSlotLast),
        .eventDetail = 5 };
    for (size_t at = 1; at < size;) {
        auto space = link.buffer.space(static_cast<uint32_t>(readSize));
        const size_t n = std::min(space.size(), size - at);
        std::memcpy(space.data(), data + at, n);
        link.buffer.added(static_cast<uint32_t>(n));
        at += n;
        link.rx.receive(link.buffer, ctx, nullptr);
    }
    for (uint32_t slot : { 1u, 2u, 32u, 33u, 34u }) {
        uint32_t length = qz::kNetworkParams.cameraSlotSize;
        if (slot < link.slots.size() && link.slots.fetch(qz::CmdChat, slot, out.get(), &length) == 1
            && length > link.slots[slot].capacity)
            __builtin_trap();
    }
    return 0;
}
