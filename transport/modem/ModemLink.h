// The state of the stop-and-wait link on the modem line: the message being sent in chunks, the
// reply awaited, the enquiries, the peer's pending request, and the receive side's buffers.
#pragma once

#include "transport/common/FrameReceiver.h"
#include "transport/common/SlotTable.h"
#include "transport/common/TransportParams.h"

#include <cstdint>
#include <memory>

namespace qz {

// Serial worker only (cleared while no worker runs).
struct ModemLinkState {
    ModemLinkState(SlotTable& slots, EventSink& events)
        : receiver(kModemParams, slots, events)
        , rx(kModemParams.rxBufferSize)
        , tx(new uint8_t[kModemParams.txBufferSize()])
    {
    }

    FrameReceiver receiver;
    ReceiveBuffer rx;
    std::unique_ptr<uint8_t[]> tx;

    uint16_t sending = 0; // slot of the message in progress
    bool moreChunks = false;
    uint32_t chunkOffset = 0;
    uint64_t deadline = 0;
    int enquiries = 0;
    uint16_t requested = 0; // camera of the pending request from the peer
    uint64_t heldSince = 0; // an image waits with its slot held for the peer's next request
    uint64_t askAgainAt = 0; // when cameras whose picture was given up are asked for again
    uint64_t askedCameras = 0; // bit n: camera n was asked for and not stopped since
    bool ackNeeded = false;
    // Chunks that answer nothing this side asked for: those still on their way when this side gave
    // up waiting and enquired (until the enquiry is answered), and those after a whole picture
    // before the next request (a resend). Joined to the next picture they would mix two.
    bool enquiring = false;
    bool pictureWhole = false;
    // What the receiver is told of the frames ahead; changed between the frames of a pass.
    RxContext context;
};

} // namespace qz
