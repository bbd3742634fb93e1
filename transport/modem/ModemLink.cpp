// The stop-and-wait link on the modem line: one frame at a time and its reply (ACK, NACK, ENQ),
// reply time-outs and enquiries, images sent one chunk per request of the peer.
#include "transport/modem/ModemTransport.h"

#include "transport/common/Frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qz {

namespace {

const TransportParams& P = kModemParams;

uint16_t txEventOf(uint16_t command)
{
    switch (command) {
    case CmdImage: return 7058;
    case CmdAppIdent: return 7060;
    case CmdPeerIdent: return 7062;
    case CmdErrorMessage: return 7064;
    case CmdChat: return 7066;
    case CmdConfigRequest: return 7071;
    case CmdConfigData: return 7073;
    case CmdDeviceCommand: return 7075;
    default: return 0;
    }
}

} // namespace

void ModemTransport::clearLinkState()
{
    link_.sending = 0;
    link_.moreChunks = false;
    link_.chunkOffset = 0;
    link_.deadline = 0;
    link_.enquiries = 0;
    link_.requested = 0;
    link_.heldSince = 0;
    link_.askAgainAt = 0;
    link_.askedCameras = 0;
    call_.saidNoCarrier = false;
    link_.ackNeeded = false;
    link_.enquiring = false;
    link_.pictureWhole = false;
    gatePictures();
    link_.rx.reset();
    link_.receiver.resetReassembly();
}

void ModemTransport::askAgainSoon()
{
    // A picture given up (the answer to a request lost, refused or abandoned by the peer) would
    // stop its camera for good: nothing else asks for it again. Its request goes out again after
    // a pause, which keeps a peer that refuses every request from being asked without end.
    link_.askAgainAt = std::max<uint64_t>(1, options_.clock->nowMs() + kAskAgainMs);
}

void ModemTransport::dropMessageInProgress()
{
    if (link_.sending != 0) slots_.finishSent(link_.sending);
    link_.sending = 0;
    link_.moreChunks = false;
    link_.chunkOffset = 0;
    link_.heldSince = 0;
}

bool ModemTransport::writeFrame(size_t size)
{
    const long n = serial_.port->write({ link_.tx.get(), size });
    serial_.wrote = true;
    return n == static_cast<long>(size);
}

int ModemTransport::TransmitNextFrame(int kind)
{
    uint8_t* t = link_.tx.get();
    const size_t cap = P.txBufferSize();
    size_t size = 0;
    uint64_t wait = 0;
    uint16_t event = 0;
    uint16_t command = 0;
    uint16_t slot = 0; // a data slot being sent
    bool last = false; // the data slot's last chunk
    switch (kind) {
    case TxAck:
    case TxNack:
    case TxEnq: {
        static const uint8_t payloads[] = { 0, 0x06, 0x15, 0x05 };
        command = static_cast<uint16_t>(kind);
        size = buildFrame({ t, cap }, { command, 1, 0 }, { &payloads[kind], 1 }, false);
        wait = kind == TxEnq ? kEnquiryWaitMs : 0;
        if (txEvents_) event = kind == TxAck ? 7050 : kind == TxNack ? 7052 : 7054;
        break;
    }
    case TxAnswer: {
        char text[16] = {};
        const int n = std::snprintf(text, sizeof text, "ATE0S0=%d\r", rings_);
        size = std::clamp<size_t>(static_cast<size_t>(n), 0, sizeof text - 1); // the command, no NUL
        std::memcpy(t, text, size);
        if (txEvents_) event = 7068;
        break;
    }
    default: {
        if (link_.deadline != 0 || !serial_.linkUp.load())
            return 0; // a reply is awaited; or no link: data waits
        if (link_.askAgainAt != 0 && options_.clock->nowMs() >= link_.askAgainAt) {
            link_.askAgainAt = 0;
            for (uint16_t c = 1; c <= kCameraCount; ++c)
                if (link_.askedCameras & (uint64_t { 1 } << c)) slots_.askAgain(c);
        }
        uint16_t i = link_.sending;
        bool first = false;
        if (i == 0) {
            i = slots_.takeRingSlot();
            if (i == 0) {
                if (link_.requested == 0) {
                    i = slots_.takeCameraSlot(false);
                } else if (slots_.takeSlot(link_.requested)) {
                    i = link_.requested;
                    slots_.lastCameraTaken = i;
                }
            }
            if (i == 0) return 1;
            first = true;
            link_.chunkOffset = 0;
            link_.moreChunks = false;
        }
        TransportSlot& s = slots_[i];
        command = s.command;
        const uint32_t length = s.length;
        if (command == 0) {
            slots_.dropTaken(i);
            link_.sending = 0;
            return 1;
        }
        if (command == CmdImageRequest || command == CmdImageStop) {
            const uint8_t payload
                = command == CmdImageStop ? kStopPayload : s.parameter.load(std::memory_order_relaxed);
            size = buildFrame({ t, cap }, { command, 1, static_cast<uint8_t>(i) }, { &payload, 1 }, false);
            wait = kReplyWaitMs;
            if (txEvents_) event = command == CmdImageRequest ? 7056 : 7069;
            if (command == CmdImageRequest)
                link_.askedCameras |= uint64_t { 1 } << i;
            else
                link_.askedCameras &= ~(uint64_t { 1 } << i);
            slots_.finishSent(i); // the frame is built: a new request or stop may take the slot
            link_.sending = 0;
            break;
        }
        if (command == CmdImage) {
            // Image data goes out only against a request, one chunk each.
            if (link_.requested == 0) {
                if (first) {
                    slots_.finishSent(i);
                    link_.sending = 0;
                    return 1;
                }
                // The rest waits with its slot held for the next request, for as long as the
                // peer would wait for a reply; then it is given up, so the slot never stays busy.
                const uint64_t now = options_.clock->nowMs();
                if (link_.heldSince == 0) link_.heldSince = std::max<uint64_t>(1, now);
                if (now - link_.heldSince >= kReplyWaitMs) dropMessageInProgress();
                return 1;
            }
            link_.requested = 0;
            link_.heldSince = 0;
        }
        if (link_.chunkOffset >= length) link_.chunkOffset = 0;
        const uint32_t n = std::min(P.chunkLimit, length - link_.chunkOffset);
        size = buildFrame({ t, cap }, { command, length, static_cast<uint8_t>(i) },
            { s.buffer.get() + link_.chunkOffset, n }, false);
        link_.moreChunks = link_.chunkOffset + n < length;
        link_.chunkOffset = link_.moreChunks ? link_.chunkOffset + n : 0;
        link_.sending = link_.moreChunks ? i : 0;
        last = !link_.moreChunks;
        slot = i;
        wait = kReplyWaitMs;
        event = 7098;
        if (txEvents_ && txEventOf(command)) event = txEventOf(command);
        break;
    }
    }
    if (size == 0 || !serial_.port) return 0;
    if (!writeFrame(size)) {
        if (slot != 0) {
            link_.sending = slot;
            dropMessageInProgress();
        }
        PostTransportEvent(7100, 0);
        return 0;
    }
    if (slot != 0 && last) slots_.finishSent(slot);
    if (kind == TxData && command == CmdImageRequest) link_.pictureWhole = false; // a chunk may answer it
    if (event != 0) PostTransportEvent(event, static_cast<intptr_t>(size) - 14);
    link_.deadline = wait != 0 ? std::max<uint64_t>(1, options_.clock->nowMs() + wait) : 0;
    return 1;
}

int ModemTransport::ReceiveFrames(bool& readSome)
{
    readSome = false;
    const long waiting = serial_.port->bytesWaiting();
    long n = 0;
    if (waiting > 0) {
        auto space = link_.rx.space(static_cast<uint32_t>(std::min<long>(waiting, P.readLimit)));
        n = serial_.port->read(space);
        if (n > 0) {
            const auto bytes = space.first(static_cast<size_t>(n));
            const bool modemSpeaks = serial_.answerMode && !call_.answered;
            if (modemSpeaks) {
                // The modem's own words until it answers a call: each RING is the line ringing.
                for (HayesResult r : call_.words.feed(bytes)) {
                    if (r == HayesResult::Ring) PostTransportEvent(7027, 0);
                    if (r != HayesResult::Connect) continue;
                    call_.answered = true;
                    // On a line whose status lines cannot be read, the CONNECT is the carrier.
                    if (!serial_.statusRead && !serial_.carrier.exchange(true)) {
                        serial_.linkUp.store(true);
                        PostTransportEvent(6003, 1);
                    }
                }
            }
            link_.rx.added(static_cast<uint32_t>(n));
            readSome = true;
            if (!modemSpeaks && !serial_.statusRead && modemSaidNoCarrier()) {
                // The modem lost the call and said so. Where the status lines can be read, the
                // carrier line tells that (and words in the data are only data).
                linkDown();
                call_.saidNoCarrier = true;
            }
        }
    }
    if (waiting < 0 || n < 0) {
        link_.rx.reset();
        // A port that went away is no failed read: the worker ends the link on it.
        if (!serial_.port->gone()) PostTransportEvent(7103, 0);
        return 1;
    }
    if (!readSome) {
        if (link_.deadline == 0 || options_.clock->nowMs() < link_.deadline) return 1;
        // No reply in time: what was in progress both ways is dropped and the peer asked.
        link_.rx.reset();
        link_.receiver.resetReassembly();
        dropMessageInProgress();
        askAgainSoon();
        if (link_.enquiries < kEnquiries) {
            ++link_.enquiries;
            link_.enquiring = true;
            TransmitNextFrame(TxEnq);
            return 1;
        }
        link_.enquiries = 0;
        return 0;
    }
    link_.enquiries = 0;
    handleReceived();
    return 1;
}

bool ModemTransport::modemSaidNoCarrier()
{
    // The modem speaks between frames (when the call drops it is back in command mode): the bytes
    // of a frame are data, whatever they spell. The bytes outside frames are those the receive
    // pass lets go, each looked at once, when it does.
    const uint8_t* b = link_.rx.data();
    const uint32_t fill = link_.rx.fill();
    uint32_t scan = 0;
    bool lost = false;
    for (;;) {
        FrameSpot spot;
        const FindResult r = link_.receiver.FindFrame(
            b + scan, fill - scan, link_.context, spot, scan == 0 ? link_.rx.searched : 0);
        lost = call_.words.carrierLost({ b + scan, spot.start }) || lost;
        if (r != FindResult::Frame) return lost;
        scan += spot.start + spot.length;
    }
}

void ModemTransport::handleReceived()
{
    gatePictures();
    const FindResult r = link_.receiver.receive(link_.rx, link_.context, this);
    if (r != FindResult::Partial && link_.ackNeeded) {
        link_.ackNeeded = false;
        TransmitNextFrame(TxAck);
    }
}

void ModemTransport::gatePictures()
{
    link_.context.acceptsPictures = !link_.enquiring && !link_.pictureWhole;
}

void ModemTransport::onFrame(const FrameOutcome& o, const RxContext& ctx)
{
    const intptr_t progress = static_cast<intptr_t>(link_.rx.fill()) - 14;
    if (o.command == CmdImage && !ctx.acceptsPictures) {
        // Kept out of the picture in progress: a late chunk is answered by the answer to the
        // enquiry; a resend is answered, as the sender waits for that.
        if (!link_.enquiring) link_.ackNeeded = true;
        return;
    }
    switch (o.kind) {
    case FrameOutcome::Refused:
        // A frame that does not fit is refused: the peer gives up what it was sending, and a
        // camera whose image broke off asks again.
        if (o.command == CmdImage && o.slot >= 1 && o.slot <= kCameraCount) slots_.markReceived(o.slot);
        TransmitNextFrame(TxNack);
        return;
    case FrameOutcome::Unknown:
        TransmitNextFrame(TxNack);
        return;
    case FrameOutcome::LinkLayer:
        if ((o.command == CmdAck && o.firstByte == 0x06) || (o.command == CmdNack && o.firstByte == 0x15)
            || (o.command == CmdEnq && o.firstByte == 0x05)) {
            link_.enquiring = false;
            gatePictures();
        }
        if (o.command == CmdAck && o.firstByte == 0x06) {
            // The reply to what this side sent. An image arriving from the peer goes on.
            link_.deadline = 0;
            if (txEvents_) PostTransportEvent(7051, progress);
        } else if (o.command == CmdNack && o.firstByte == 0x15) {
            dropMessageInProgress();
            askAgainSoon();
            link_.deadline = 0;
            if (txEvents_) PostTransportEvent(7053, progress);
        } else if (o.command == CmdEnq && o.firstByte == 0x05) {
            // The peer waited in vain and dropped what it had in progress: so does this side.
            dropMessageInProgress();
            link_.deadline = 0;
            link_.receiver.resetReassembly();
            askAgainSoon();
            if (txEvents_) PostTransportEvent(7055, progress);
            link_.ackNeeded = true;
        }
        return;
    case FrameOutcome::Handled:
        break;
    default:
        return;
    }
    switch (o.command) {
    case CmdImageRequest:
        link_.requested = o.slot;
        link_.deadline = 0;
        break;
    case CmdImageStop:
        if (o.firstByte != kStopPayload) break;
        if (link_.sending == o.slot) dropMessageInProgress();
        link_.deadline = 0;
        link_.ackNeeded = true;
        break;
    case CmdErrorMessage:
    case CmdConfigRequest:
        link_.deadline = 0;
        link_.ackNeeded = true;
        break;
    default: // reassembled: images and messages
        if (o.complete) link_.deadline = 0;
        if (o.command == CmdImage && o.complete) {
            link_.pictureWhole = true;
            gatePictures();
        }
        link_.ackNeeded = true;
        break;
    }
}

} // namespace qz
