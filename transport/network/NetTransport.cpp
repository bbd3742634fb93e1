#include "transport/network/NetTransport.h"

#include "platform/messaging/qzmsg.h"
#include "transport/common/Frame.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace qz {

namespace {

// Private messages of the hidden window.
constexpr uint32_t kMsgAccept = 1024; // the listening socket is readable
constexpr uint32_t kMsgSocket = 1025; // a connected socket is readable, closed or writable
constexpr uint32_t kMsgRunTicks = 1026; // tests: wParam timer steps
constexpr uint32_t kMsgSettle = 1027; // tests: lParam the caller's ticket
constexpr uintptr_t kTickTimer = 1;
constexpr int kWriteWaitSliceMs = 20;
constexpr int kLookUpWaitSliceMs = 10;
constexpr size_t kPartsPerCall = 1024; // IOV_MAX
// How long a server stops accepting when it has no descriptor or memory for a new connection: the
// connection waits in the queue meanwhile, where it would otherwise keep the worker turning.
constexpr uint64_t kAcceptPauseMs = 250;
constexpr int kNoDescriptor = 10024; // EMFILE, ENFILE
constexpr int kNoBuffers = 10055; // ENOBUFS, ENOMEM
// Reads of one socket in one turn of the worker.
constexpr int kReadsPerTurn = 4;
// What may wait for one client beyond its socket: a picture and the messages of a few seconds.
constexpr size_t kWaitingLimit = 2 * size_t { NetTransport::kPictureWireMax };

// Sends from parts[first] on as much as the socket takes now, moving first and the parts on.
// The bytes taken, or -1 with err set for a failure other than would-block.
long sendWhatFits(int fd, std::vector<iovec>& parts, size_t& first, int& err)
{
    long total = 0;
    for (;;) {
        while (first < parts.size() && parts[first].iov_len == 0)
            ++first;
        if (first == parts.size()) return total;
        int e = 0;
        const long n = net::sendParts(
            fd, parts.data() + first, static_cast<int>(std::min(parts.size() - first, kPartsPerCall)), &e);
        if (n < 0 && e != net::kWouldBlock) {
            err = e;
            return -1;
        }
        if (n <= 0) return total;
        total += n;
        for (auto left = static_cast<size_t>(n); left > 0;) {
            iovec& part = parts[first];
            const size_t taken = std::min(left, part.iov_len);
            part.iov_base = static_cast<uint8_t*>(part.iov_base) + taken;
            part.iov_len -= taken;
            left -= taken;
            if (part.iov_len == 0) ++first;
        }
    }
}

uint16_t txEventOf(uint16_t command)
{
    switch (command) {
    case CmdImage:
        return 7058;
    case CmdAppIdent:
        return 7060;
    case CmdPeerIdent:
        return 7062;
    case CmdErrorMessage:
        return 7064;
    case CmdChat:
        return 7066;
    case CmdConfigRequest:
        return 7071;
    case CmdConfigData:
        return 7073;
    case CmdDeviceCommand:
        return 7075;
    case CmdKeepAlive:
        return 7050;
    default:
        return 0;
    }
}

} // namespace

NetTransport::NetTransport()
    : NetTransport(Options {})
{
}

NetTransport::NetTransport(Options options)
    : options_(options)
    , eventMessage_(qzRegisterWindowMessage(kNetworkParams.eventMessageName))
    , slots_(kNetworkParams)
    , receiver_(kNetworkParams, slots_, *this)
    , tx_(new uint8_t[kNetworkParams.txBufferSize()])
{
    for (auto& c : connections_)
        c.rx = std::make_unique<ReceiveBuffer>(kNetworkParams.rxBufferSize);
}

NetTransport::~NetTransport()
{
    finish();
}

void NetTransport::PostTransportEvent(uint16_t code, intptr_t detail)
{
    // A keep-alive's event says no more than that one came (its detail is 0): while one waits for
    // the program, those after it are the same event, so a flood of them queues nothing.
    if (code == 7051)
        postCoalesced(window_, eventMessage_, code, detail);
    else
        qzPostMessage(window_, eventMessage_, code, detail);
}

void NetTransport::PostProgressEvent(uint16_t code, intptr_t detail)
{
    postCoalesced(window_, eventMessage_, code, detail);
}

uint32_t NetTransport::newConnectionId()
{
    // Never 0 (every peer), never 99999 (the station's mark of the modem link), never reused.
    uint32_t id = nextId_++;
    if (id == 99999) id = nextId_++;
    return id;
}

int16_t NetTransport::initiate(
    QZ_HWND window, const char* host, uint32_t port, uint32_t mode, uint32_t txEvents)
{
    if (!loaded()) return 0;
    if (worker_.joinable()) finish();
    window_ = window;
    std::memset(host_, 0, sizeof host_);
    if (host) std::strncpy(host_, host, sizeof host_ - 1);
    port_ = static_cast<uint16_t>(port);
    server_ = (mode & 0xFF) == 1;
    txEvents_ = (txEvents & 0xFF) == 1;
    stop_.store(false);
    listeningPort_.store(0);
    workerAlive_.store(true);
    try {
        worker_ = std::thread([this] { NetworkThread(); });
    } catch (...) {
        workerAlive_.store(false);
        return 0;
    }
    return 1;
}

int16_t NetTransport::finish()
{
    if (!worker_.joinable()) return 1;
    stop_.store(true);
    if (QZ_HWND w = netWindow_.load()) qzPostMessage(w, kMsgQuit, 0, 0);
    worker_.join();
    clients_.UpdateClientTable(ClientTable::Clear, 0);
    clientCount_ = 0;
    connected_.store(false);
    receiver_.resetReassembly();
    for (auto& c : connections_)
        c.rx->reset();
    slots_.reset();
    return 1;
}

int16_t NetTransport::sendData(const OutgoingMessage& m)
{
    if (!loaded()) return 0;
    return slots_.place(m, options_.codec, [this](uint8_t camera) { return clients_.anySubscribed(camera); });
}

int16_t NetTransport::getData(
    uint16_t command, uint16_t slot, uint32_t socket, uint8_t* out, uint32_t* length)
{
    if (!loaded()) return 0;
    if (server_ && slot == kFirstMessageSlot) {
        const int i = clients_.indexOf(socket);
        if (i >= 0) slot = static_cast<uint16_t>(kFirstMessageSlot + i);
    }
    return slots_.fetch(command, slot, out, length);
}

void NetTransport::runTicks(uint32_t n)
{
    if (QZ_HWND w = netWindow_.load()) qzPostMessage(w, kMsgRunTicks, n, 0);
}

void NetTransport::settle()
{
    const QZ_HWND w = netWindow_.load();
    if (w == 0) return;
    const uint64_t ticket = settleAsked_.fetch_add(1) + 1;
    if (!qzPostMessage(w, kMsgSettle, 0, static_cast<intptr_t>(ticket))) return;
    while (settled_.load() < ticket && workerAlive_.load() && netWindow_.load() == w)
        std::this_thread::yield();
}

void NetTransport::NetworkThread()
{
    if (options_.lowPriority) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    {
        MessageLoop loop(*options_.clock);
        loop_ = &loop;
        const QZ_HWND w = loop.createWindow(
            [this](QZ_HWND, uint32_t msg, uintptr_t wp, intptr_t lp) { return NetWindowProc(msg, wp, lp); });
        if (w == 0) {
            PostTransportEvent(7000, 0);
        } else {
            netWindow_.store(w);
            if (options_.tickMs > 0) loop.setTimer(w, kTickTimer, options_.tickMs);
            if (!stop_.load() && OpenSocket()) loop.run();
        }
        closeAll();
        netWindow_.store(0);
        loop_ = nullptr;
    }
    workerAlive_.store(false);
}

bool NetTransport::OpenSocket()
{
    slots_.lastCameraTaken = 0;
    acceptFailure_ = 0;
    acceptResumeAt_ = 0;
    for (auto& c : connections_)
        c.rx->reset();
    receiver_.resetReassembly();
    net::Socket s;
    int err = net::createTcpSocket(s);
    if (err != 0) {
        PostTransportEvent(7000, err);
        return false;
    }
    const QZ_HWND w = netWindow_.load();
    if (server_) {
        err = net::listenTcp(s, port_, options_.listenAddress);
        if (err != 0) {
            PostTransportEvent(7000, err);
            return false;
        }
        listener_ = std::move(s);
        listeningPort_.store(net::localPort(listener_));
        loop_->watchFd(w, listener_.fd(), FdRead, kMsgAccept);
        return true;
    }
    sockaddr_in to {};
    err = lookUp(to);
    if (err == 0) err = net::connectTcp(s, to, options_.connectTimeoutMs, [this] { return stop_.load(); });
    if (err != 0) {
        if (!stop_.load()) PostTransportEvent(7000, err);
        return false;
    }
    const uint32_t id = newConnectionId();
    const int index = clients_.UpdateClientTable(ClientTable::Add, id);
    Connection& c = connections_[index];
    c.id = id;
    c.socket = std::move(s);
    loop_->watchFd(w, c.socket.fd(), FdRead, kMsgSocket);
    connected_.store(true);
    silenceTicks_ = 0;
    keepAlivePending_ = false;
    PostTransportEvent(7026, id);
    return true;
}

struct NetTransport::LookUp {
    std::string host;
    uint16_t port = 0;
    net::Resolver* resolver = nullptr;
    sockaddr_in address {};
    int error = 0;
    std::atomic<bool> done { false };
};

int NetTransport::lookUp(sockaddr_in& to)
{
    // The resolver may take half a minute (an unreachable name server) and cannot be cut short, so
    // it runs on a thread of its own that the worker leaves behind when the library is finished;
    // its late answer is dropped there. A connect while one is left behind waits for it to end
    // before it sets out on its own, so that finishes during slow look-ups never pile threads up.
    lookUpsAsked_.fetch_add(1);
    auto waitFor = [this](const LookUp& l) {
        while (!l.done.load(std::memory_order_acquire)) {
            // The look-up did not end before the finish: it counts as one that took too long.
            if (stop_.load()) {
                PostTransportEvent(7000, net::kTimedOut);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookUpWaitSliceMs));
        }
        return true;
    };
    if (leftBehind_) {
        if (!waitFor(*leftBehind_)) return net::kTimedOut;
        leftBehind_.reset(); // its answer was for a connection that is gone
    }
    auto l = std::make_shared<LookUp>();
    l->host = host_;
    l->port = port_;
    l->resolver = options_.resolver;
    try {
        std::thread([l] {
            l->error = l->resolver->resolve(l->host, l->port, l->address);
            l->done.store(true, std::memory_order_release);
        }).detach();
    } catch (...) {
        return options_.resolver->resolve(host_, port_, to); // no thread to be had: here, then
    }
    if (!waitFor(*l)) {
        leftBehind_ = std::move(l);
        return net::kTimedOut;
    }
    if (l->error == 0) to = l->address;
    return l->error;
}

intptr_t NetTransport::NetWindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case kMsgTimer:
        if (wParam == kTickTimer) onTick();
        return 0;
    case kMsgSettle: {
        const auto ticket = static_cast<uint64_t>(lParam);
        uint64_t seen = settled_.load();
        while (seen < ticket && !settled_.compare_exchange_weak(seen, ticket)) { }
        return 0;
    }
    case kMsgRunTicks:
        for (uintptr_t i = 0; i < wParam && !stop_.load(); ++i)
            onTick();
        return 0;
    case kMsgAccept:
        if (lParam & FdError) {
            PostTransportEvent(7000, 0);
            loop_->unwatchFd(listener_.fd());
            return 0;
        }
        acceptClient();
        return 0;
    case kMsgSocket: {
        const int index = connectionByFd(static_cast<int>(wParam));
        if (index < 0) {
            loop_->unwatchFd(static_cast<int>(wParam));
            return 0;
        }
        const int fd = connections_[index].socket.fd();
        if (lParam & (FdRead | FdHangup | FdError)) ReceiveSocketData(index);
        if (server_ && (lParam & FdWrite) && connections_[index].id != 0
            && connections_[index].socket.fd() == fd)
            flushWaiting(index);
        return 0;
    }
    default:
        return 0;
    }
}

void NetTransport::acceptClient()
{
    net::Socket s;
    const int err = options_.acceptConnection ? options_.acceptConnection(listener_, s) : net::acceptTcp(listener_, s);
    if (err == net::kWouldBlock) return;
    if (err == kNoDescriptor || err == kNoBuffers) {
        // Told once until it changes; tried again after a pause.
        if (err != acceptFailure_) PostTransportEvent(7000, err);
        acceptFailure_ = err;
        loop_->unwatchFd(listener_.fd());
        acceptResumeAt_ = options_.clock->nowMs() + kAcceptPauseMs;
        return;
    }
    acceptFailure_ = err;
    if (err != 0) {
        PostTransportEvent(7000, err);
        return;
    }
    const uint32_t id = newConnectionId();
    if (clientCount_ >= kMaxClients) {
        // Every message slot serves a client already.
        PostTransportEvent(7001, id);
        return; // s closes here
    }
    const int index = clients_.UpdateClientTable(ClientTable::Add, id);
    if (index < 0 || index >= static_cast<int>(kMaxClients)) {
        clients_.UpdateClientTable(ClientTable::Remove, id);
        PostTransportEvent(7001, id);
        return;
    }
    Connection& c = connections_[index];
    c.id = id;
    c.socket = std::move(s);
    c.rx->reset();
    // One largest picture, so that a client's socket takes the common picture whole in one call.
    // It is asked only where the system's own sizing gives less (over loopback that gives
    // megabytes at once). Asking turns that sizing off, and a stock system holds the figure to
    // net.core.wmem_max: the socket gets about 416 KB, and a larger picture goes out partly, its
    // rest waiting beside the socket until the peer acknowledges more. Nothing else relies on the
    // figure: pictures are paced by the bytes the peer has not acknowledged, and a client is given
    // up by what its peer acknowledged, whatever the buffer. 416 KB still carry 4 MB a second to a
    // client 100 ms away.
    if (options_.sendBufferLimit != 0)
        net::setSendBuffer(
            c.socket.fd(), static_cast<int>(std::min(kPictureWireMax, options_.sendBufferLimit)));
    else
        net::enlargeSendBuffer(c.socket.fd(), static_cast<int>(kPictureWireMax));
    c.waiting.clear();
    c.waitingAt = 0;
    c.written = 0;
    c.delivered = 0;
    c.sent = 0;
    c.segmentsIn = 0;
    c.progressAt = options_.clock->nowMs();
    c.watchingWrite = false;
    c.keepAliveAnswer = false;
    c.answerEnd = 0;
    c.acceptedAt = options_.clock->nowMs();
    c.identified = false;
    if (Inbox* in = slots_[kFirstMessageSlot + index].inbox.get()) in->clear();
    loop_->watchFd(netWindow_.load(), c.socket.fd(), FdRead, kMsgSocket);
    ++clientCount_;
    connected_.store(true);
    PostTransportEvent(7026, id);
}

int NetTransport::connectionByFd(int fd) const
{
    for (int i = 0; i < static_cast<int>(kMaxClients); ++i)
        if (connections_[i].id != 0 && connections_[i].socket.fd() == fd) return i;
    return -1;
}

int NetTransport::connectionById(uint32_t id) const
{
    if (id == 0) return -1;
    for (int i = 0; i < static_cast<int>(kMaxClients); ++i)
        if (connections_[i].id == id) return i;
    return -1;
}

void NetTransport::ReceiveSocketData(int index)
{
    Connection& c = connections_[index];
    keepAlivePending_ = false;
    silenceTicks_ = 0;
    const uint32_t readLimit = kNetworkParams.readLimit;
    // A read that filled its space is followed at once by the next, a few at most (so that other
    // clients and the ticks wait little), and the frames are taken from all of them in one pass:
    // a picture larger than one read arrives in one turn.
    bool received = false;
    bool ended = false;
    int err = 0;
    for (int reads = 0; reads < kReadsPerTurn; ++reads) {
        if (reads > 0 && c.rx->fill() + readLimit > c.rx->capacity()) break; // take the frames first
        uint32_t dropped = 0;
        const auto space = c.rx->space(readLimit, &dropped);
        const long n = net::receiveSome(c.socket.fd(), space.data(), space.size(), &err);
        if (n > 0) {
            c.rx->added(static_cast<uint32_t>(n));
            received = true;
            if (static_cast<size_t>(n) < space.size()) break;
            continue;
        }
        ended = n == 0 || err != net::kWouldBlock;
        break;
    }
    if (received) {
        const RxContext ctx { .messageSlot
            = static_cast<uint16_t>(server_ ? kFirstMessageSlot + index : kFirstMessageSlot),
            .eventDetail = static_cast<intptr_t>(c.id),
            .acceptsPictures = !server_ };
        receiver_.receive(*c.rx, ctx, this);
    }
    if (!ended) return;
    if (err != 0 && err != net::kWouldBlock) PostTransportEvent(7000, err);
    closeConnection(index);
}

void NetTransport::closeConnection(int index)
{
    Connection& c = connections_[index];
    const uint32_t id = c.id;
    PostTransportEvent(7019, id);
    loop_->unwatchFd(c.socket.fd());
    c.socket.close();
    c.id = 0;
    c.rx->reset();
    c.waiting.clear();
    c.waitingAt = 0;
    c.keepAliveAnswer = false;
    clients_.UpdateClientTable(ClientTable::Remove, id);
    if (server_) {
        if (clientCount_ > 0 && --clientCount_ == 0) connected_.store(false);
    } else {
        connected_.store(false);
    }
}

void NetTransport::closeAll()
{
    for (auto& c : connections_) {
        if (c.id == 0) continue;
        if (loop_) loop_->unwatchFd(c.socket.fd());
        c.socket.close();
        c.id = 0;
        c.waiting.clear();
        c.waitingAt = 0;
        c.keepAliveAnswer = false;
    }
    if (listener_.valid()) {
        if (loop_) loop_->unwatchFd(listener_.fd());
        listener_.close();
    }
    connected_.store(false);
    clientCount_ = 0;
}

void NetTransport::onFrame(const FrameOutcome& o, const RxContext& ctx)
{
    if (o.kind != FrameOutcome::Handled) return;
    const auto socket = static_cast<uint32_t>(ctx.eventDetail);
    switch (o.command) {
    case CmdImageRequest:
        clients_.UpdateClientTable(ClientTable::Subscribe, socket, o.slot, 1);
        break;
    case CmdImageStop:
        if (o.firstByte == kStopPayload)
            clients_.UpdateClientTable(ClientTable::Subscribe, socket, o.slot, 0);
        break;
    case CmdAppIdent:
        if (server_ && o.complete) {
            const int index = connectionById(socket);
            if (index >= 0) connections_[index].identified = true;
        }
        break;
    case CmdKeepAlive:
        // Answered beside the ring, not through it: a client that sends them fast must neither
        // fill the ring that the server program's own messages need nor take the pictures' turns.
        if (server_) {
            const int index = connectionById(socket);
            if (index >= 0) connections_[index].keepAliveAnswer = true;
        }
        break;
    default:
        break;
    }
}

void NetTransport::onTick()
{
    if (!senderBusy_) SendNextSlot();
    if (server_ && acceptResumeAt_ != 0 && options_.clock->nowMs() >= acceptResumeAt_ && listener_.valid()) {
        acceptResumeAt_ = 0;
        loop_->watchFd(netWindow_.load(), listener_.fd(), FdRead, kMsgAccept);
    }
    if (server_) {
        answerKeepAlives();
        const uint64_t now = options_.clock->nowMs();
        for (int i = 0; i < static_cast<int>(kMaxClients); ++i) {
            Connection& c = connections_[i];
            if (c.id != 0 && !c.identified && now - c.acceptedAt >= kIdentifyWithinMs) {
                PostTransportEvent(7000, net::kTimedOut);
                closeConnection(i);
            }
            if (c.id != 0) checkProgress(i);
        }
    }
    if (!server_ && connected_.load() && ++silenceTicks_ >= kKeepAliveTicks) {
        const uint32_t id = connections_[0].id;
        if (keepAlivePending_) {
            PostTransportEvent(7022, id);
            keepAlivePending_ = false;
            silenceTicks_ = 0;
        } else if (slots_.place(
                       { .command = CmdKeepAlive, .slot = 0, .heightOrValue = 0, .socket = id }, nullptr)
            == 1) {
            keepAlivePending_ = true;
            silenceTicks_ = 0;
        }
    }
    ticksRun_.fetch_add(1);
}

void NetTransport::SendNextSlot()
{
    senderBusy_ = true;
    // The ring's next message, then the next camera's: however fast a server program fills the
    // ring, the pictures keep every tick, and the ring still sends one message a tick.
    if (const uint16_t ring = slots_.takeRingSlot()) sendSlot(ring);
    if (const uint16_t camera = slots_.takeCameraSlot(true)) sendSlot(camera);
    senderBusy_ = false;
}

void NetTransport::sendSlot(uint16_t i)
{
    TransportSlot& s = slots_[i];
    const uint16_t command = s.command;
    const uint32_t length = s.length;
    const uint32_t socket = s.socket;
    if (command == 0) {
        slots_.dropTaken(i);
        return;
    }
    const bool single = command == CmdImageRequest || command == CmdImageStop || command == CmdImageQuality;
    const uint32_t txSize = kNetworkParams.txBufferSize();
    uint16_t event = 0;
    size_t singleSize = 0;
    if (single) {
        const uint8_t payload
            = command == CmdImageStop ? kStopPayload : s.parameter.load(std::memory_order_relaxed);
        singleSize = buildFrame(
            { tx_.get(), txSize }, { command, 1, static_cast<uint8_t>(i) }, { &payload, 1 }, true);
        if (txEvents_) event = command == CmdImageRequest ? 7056 : command == CmdImageStop ? 7069 : 7077;
        slots_.finishSent(i); // the frame is built: a new request or stop may take the slot
    } else {
        event = 7098;
    }

    // Destinations, in table order.
    uint32_t targets[ClientTable::kEntries];
    int count = 0;
    for (int k = 0; k < ClientTable::kEntries; ++k) {
        const uint32_t id = clients_.socketAt(k);
        if (id == 0 || (socket != 0 && id != socket)) continue;
        if (command == CmdImage && !clients_.subscribed(k, static_cast<uint8_t>(i))) continue;
        targets[count++] = id;
    }
    // A message's frames, built once for every target, each chunk sent from the slot where it lies.
    envelopes_.clear();
    frameParts_.clear();
    if (single) {
        frameParts_.push_back({ tx_.get(), singleSize });
    } else {
        const uint32_t chunk = kNetworkParams.chunkLimit;
        // Reserved whole: the parts point into it.
        envelopes_.reserve(std::max<size_t>(1, (size_t { length } + chunk - 1) / chunk));
        uint32_t at = 0;
        do {
            const uint32_t n = std::min(chunk, length - at);
            FrameEnvelope& e = envelopes_.emplace_back(frameEnvelope(
                { command, length, static_cast<uint8_t>(i) }, { s.buffer.get() + at, n }, true));
            frameParts_.push_back({ e.head, kHeaderEnd });
            frameParts_.push_back({ s.buffer.get() + at, n });
            frameParts_.push_back({ e.tail, e.tailSize });
            at += n;
        } while (at < length);
    }
    bool lastOk = true;
    // A camera picture is newest-wins: a client that cannot take one now gets a later one.
    const bool picture = command == CmdImage;
    size_t wireSize = 0;
    for (const iovec& part : frameParts_)
        wireSize += part.iov_len;
    for (int k = 0; k < count && connected_.load(); ++k) {
        if (server_) {
            // Each client at its own pace: none waits for another.
            const int index = connectionById(targets[k]);
            if (index >= 0) lastOk = serveClient(index, frameParts_, picture, wireSize);
            continue;
        }
        parts_ = frameParts_; // writeParts uses up its copy
        lastOk = writeParts(targets[k]);
    }
    if (!single) {
        if (txEvents_) event = txEventOf(command) ? txEventOf(command) : event;
        slots_.finishSent(i);
    }
    if (event != 0 && connected_.load() && lastOk) PostTransportEvent(event, length);
}

bool NetTransport::writeParts(uint32_t id)
{
    size_t first = 0;
    // The peer gets 3,000 ms from the last time it took anything: one that goes on reading keeps
    // its connection, however slowly.
    std::optional<uint64_t> refusedSince;
    bool watchingWrite = false;
    int index = -1;
    auto stopWatchingWrite = [&] {
        if (watchingWrite && (index = connectionById(id)) >= 0)
            loop_->watchFd(netWindow_.load(), connections_[index].socket.fd(), FdRead, kMsgSocket);
        watchingWrite = false;
    };
    for (;;) {
        index = connectionById(id);
        if (stop_.load() || loop_->quitRequested() || index < 0) return false;
        const int fd = connections_[index].socket.fd();
        int err = 0;
        const long n = sendWhatFits(fd, parts_, first, err);
        if (n < 0) {
            stopWatchingWrite();
            PostTransportEvent(7000, err);
            return false;
        }
        if (first == parts_.size()) break;
        // The peer takes nothing more now: the worker's own messages (reads, accepts, closes,
        // ticks) go on, and the frame is finished when the peer has room, unless it stays full.
        const uint64_t now = options_.clock->nowMs();
        if (n > 0 || !refusedSince) {
            if (!refusedSince) refusedSends_.fetch_add(1);
            refusedSince = now;
        }
        if (now - *refusedSince >= kSendGiveUpMs) {
            stopWatchingWrite();
            PostTransportEvent(7000, net::kWouldBlock);
            // A server that reads nothing for that long is given up as a server gives up a stuck
            // client: the caller sees the link close and connects again, instead of losing every
            // message after 3 s each on a link that never ends.
            closeConnection(index);
            return false;
        }
        if (!watchingWrite) {
            loop_->watchFd(netWindow_.load(), fd, FdRead | FdWrite, kMsgSocket);
            watchingWrite = true;
        }
        loop_->pumpOne(kWriteWaitSliceMs);
    }
    stopWatchingWrite();
    return true;
}

void NetTransport::answerKeepAlives()
{
    uint8_t frame[kHeaderEnd + 2 + 4];
    const uint8_t value[2] = { 0, 0 };
    size_t size = 0;
    for (int i = 0; i < static_cast<int>(kMaxClients); ++i) {
        Connection& c = connections_[i];
        if (c.id == 0 || !c.keepAliveAnswer) continue;
        c.keepAliveAnswer = false;
        if (c.answerEnd > c.written) continue; // a client that does not read gets no pile of them
        if (size == 0) size = buildFrame(frame, { CmdKeepAlive, 2, kNetworkParams.ringFirst }, value, true);
        const iovec part { frame, size };
        const bool ok = serveClient(i, { &part, 1 }, false, size);
        c.answerEnd = c.written + waitingBytes(c);
        if (ok && txEvents_) PostTransportEvent(txEventOf(CmdKeepAlive), 2);
    }
}

void NetTransport::wrote(Connection& c, size_t n)
{
    // A peer that had all it was sent starts its give-up time now; otherwise only what it
    // acknowledges counts (checkProgress).
    if (c.delivered == c.written && waitingBytes(c) == 0) c.progressAt = options_.clock->nowMs();
    c.written += n;
}

bool NetTransport::serveClient(int index, std::span<const iovec> frames, bool picture, size_t wireSize)
{
    Connection& c = connections_[index];
    const int fd = c.socket.fd();
    if (picture) {
        // Passed over when the client is a picture or more behind: a slow link gets pictures as
        // fast as it reads them, never older ones queued up.
        const long unsent = net::unsentBytes(fd);
        if (waitingBytes(c) > 0 || (unsent > 0 && static_cast<size_t>(unsent) >= wireSize)) {
            refusedSends_.fetch_add(1);
            return true;
        }
    }
    parts_.assign(frames.begin(), frames.end());
    size_t first = 0;
    if (waitingBytes(c) == 0) {
        int err = 0;
        const long n = sendWhatFits(fd, parts_, first, err);
        if (n < 0) {
            PostTransportEvent(7000, err);
            return false;
        }
        if (n > 0) wrote(c, static_cast<size_t>(n));
        if (first == parts_.size()) return true;
        refusedSends_.fetch_add(1);
    }
    // The rest waits whole, after what waits already.
    if (waitingBytes(c) + wireSize > kWaitingLimit) {
        PostTransportEvent(7000, net::kWouldBlock);
        closeConnection(index); // it cannot keep up even with what is not a picture
        return false;
    }
    if (c.waitingAt > 0) {
        c.waiting.erase(c.waiting.begin(), c.waiting.begin() + static_cast<std::ptrdiff_t>(c.waitingAt));
        c.waitingAt = 0;
    }
    for (; first < parts_.size(); ++first) {
        const auto* from = static_cast<const uint8_t*>(parts_[first].iov_base);
        c.waiting.insert(c.waiting.end(), from, from + parts_[first].iov_len);
    }
    return flushWaiting(index);
}

bool NetTransport::flushWaiting(int index)
{
    Connection& c = connections_[index];
    const int fd = c.socket.fd();
    bool ok = true;
    while (waitingBytes(c) > 0) {
        int err = 0;
        const long n = net::sendSome(fd, c.waiting.data() + c.waitingAt, waitingBytes(c), &err);
        if (n < 0 && err != net::kWouldBlock) {
            PostTransportEvent(7000, err);
            c.waitingAt = c.waiting.size(); // the stream is broken: its close follows
            ok = false;
            break;
        }
        if (n <= 0) break;
        c.waitingAt += static_cast<size_t>(n);
        c.written += static_cast<uint64_t>(n); // bytes waited already: the give-up time runs on
    }
    const bool more = waitingBytes(c) > 0;
    if (!more) {
        c.waiting.clear();
        c.waitingAt = 0;
    }
    if (more != c.watchingWrite) {
        loop_->watchFd(netWindow_.load(), fd, more ? FdRead | FdWrite : FdRead, kMsgSocket);
        c.watchingWrite = more;
    }
    return ok;
}

void NetTransport::checkProgress(int index)
{
    Connection& c = connections_[index];
    const uint64_t now = options_.clock->nowMs();
    if (c.delivered == c.written && waitingBytes(c) == 0) {
        c.progressAt = now; // the peer took all there was: nothing to ask the socket
        return;
    }
    // Progress is bytes the peer acknowledged. Not bytes the socket took: a socket of megabytes
    // takes minutes of messages for a peer that reads nothing. Nor the socket reported writable:
    // that comes only once a third of its buffer is free again, which a slow reader of a large
    // buffer reaches after minutes.
    const long unsent = net::unsentBytes(c.socket.fd());
    const uint64_t inSocket = unsent > 0 ? static_cast<uint64_t>(unsent) : 0;
    const uint64_t delivered = c.written - std::min(c.written, inSocket);
    // Bytes that went out are progress too: the socket sends only into room the peer's window
    // gave, so a window that opened again (a window update, or the answer to a probe) shows the
    // peer reading long before the acknowledgement of those bytes comes back over a slow link. A
    // peer that reads nothing gives no room, and a peer that is gone neither room nor
    // acknowledgements.
    const long notSent = net::notYetSentBytes(c.socket.fd());
    const uint64_t sent = c.written - std::min(c.written, notSent > 0 ? static_cast<uint64_t>(notSent) : 0);
    // So is any segment from a peer whose window is open: on a lossy link the acknowledgements
    // stand still while lost bytes are sent again, and the peer's answers meanwhile show it alive.
    // The answers of a peer that reads nothing offer no window.
    net::PeerState peer;
    const bool known = net::peerState(c.socket.fd(), peer);
    const bool answered = known && peer.segmentsIn != c.segmentsIn && peer.window > 0;
    if (known) c.segmentsIn = peer.segmentsIn;
    if ((inSocket == 0 && waitingBytes(c) == 0) || delivered > c.delivered || sent > c.sent || answered) {
        c.delivered = delivered;
        c.sent = std::max(c.sent, sent);
        c.progressAt = now;
        return;
    }
    if (now - c.progressAt < kSendGiveUpMs) return;
    // Bytes on their way that nothing at all answered for as long are lost, which is the link's
    // doing: the system sends them again at longer and longer waits, and the peer is given the
    // time of a few of those. A peer that answers without taking anything (its window closed, or
    // the bytes it was sent dropped for want of room) is stuck, and goes now.
    if (known && peer.inFlight > 0 && peer.silentMs >= kSendGiveUpMs && peer.silentMs < kSilentLinkGiveUpMs) return;
    PostTransportEvent(7000, net::kWouldBlock);
    // Gone, or as good as gone: every client goes on at its own pace meanwhile, and its stream
    // may end inside a frame.
    closeConnection(index);
}

} // namespace qz
