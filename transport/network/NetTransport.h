// The TCP transport: the common frame, slot and event model over sockets, run by a worker thread
// with its own message loop (the hidden window "Net Process"), a 40 ms tick, a client table with
// per-camera subscriptions and, as a client, a keep-alive. The exports of libqzNTW32.so drive one
// instance; tests make their own.
#pragma once

#include "platform/messaging/MessageLoop.h"
#include "platform/net/Net.h"
#include "transport/common/EventTexts.h"
#include "transport/common/Frame.h"
#include "transport/common/FrameReceiver.h"
#include "transport/common/SlotTable.h"
#include "transport/network/ClientTable.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace qz {

class NetTransport : private EventSink, private FrameObserver {
public:
    // The largest picture on the line, frames and all.
    static constexpr uint32_t kPictureWireMax = kNetworkParams.cameraSlotSize
        + (kNetworkParams.cameraSlotSize + kNetworkParams.chunkLimit - 1) / kNetworkParams.chunkLimit
            * kNetworkParams.frameOverhead();
    struct Options {
        const Clock* clock = &steadyClock();
        uint32_t tickMs = 40; // 0: no timer; ticks come only through runTicks()
        // A look-up that a finish left behind still runs on it: it must outlive that look-up.
        net::Resolver* resolver = &net::systemResolver();
        ImageCodec* codec = nullptr;
        int connectTimeoutMs = 21000;
        bool lowPriority = true;
        uint32_t listenAddress = INADDR_ANY; // server mode; IPv4 in host order
        // Tests: stands in for a system whose net.core.wmem_max is this (0: this system's own),
        // for the send buffer each accepted socket is asked for.
        uint32_t sendBufferLimit = 0;
        // Tests: stands in for the system's accept (empty: net::acceptTcp), so that a system out of
        // descriptors can be played without taking every descriptor of the process.
        std::function<int(const net::Socket& listener, net::Socket& out)> acceptConnection = {};
    };
    static constexpr uint32_t kMaxClients = 32; // one message slot each, 33..64
    static constexpr uint16_t kKeepAliveTicks = 750;
    static constexpr uint64_t kSendGiveUpMs = 3000;
    // Server: how long a client's link may be silent while bytes sent to it are not acknowledged
    // (lost ones are sent again, each time after a longer wait) before the client is given up.
    static constexpr uint32_t kSilentLinkGiveUpMs = 20000;
    // Server: a client that has not sent its application identification this long after it was
    // accepted is closed, so that connections that say nothing cannot hold every place.
    static constexpr uint64_t kIdentifyWithinMs = 30000;

    NetTransport();
    explicit NetTransport(Options options);
    ~NetTransport() override;
    NetTransport(const NetTransport&) = delete;
    NetTransport& operator=(const NetTransport&) = delete;

    bool loaded() const { return slots_.allocated(); }
    uint32_t eventMessage() const { return eventMessage_; }

    // The exports. mode 1 server, otherwise client.
    int16_t initiate(QZ_HWND window, const char* host, uint32_t port, uint32_t mode, uint32_t txEvents);
    int16_t finish(); // CloseNetwork
    int16_t sendData(const OutgoingMessage& m);
    int16_t getData(uint16_t command, uint16_t slot, uint32_t socket, uint8_t* out, uint32_t* length);

    // For tests: runs the timer's step n times on the worker, after what was posted before;
    // ticksRun() counts the steps run so far.
    void runTicks(uint32_t n);
    uint64_t ticksRun() const { return ticksRun_.load(); }
    // For tests: returns once the worker has handled what it had in hand or waiting when called
    // (for instance the client table after an event that a received frame posted).
    void settle();
    // The port a server is listening on, once it listens (0 before).
    uint16_t listeningPort() const { return listeningPort_.load(); }
    bool workerRunning() const { return workerAlive_.load(); }
    // Sends that a peer refused (would block) at least once, and pictures a client was passed
    // over for.
    uint64_t refusedSends() const { return refusedSends_.load(); }
    const ReceiveStats& receiveStats() const { return receiver_.stats(); }
    const ClientTable& clientTable() const { return clients_; }
    // Look-ups the worker set out on, including those that waited for one left behind.
    uint64_t lookUpsAsked() const { return lookUpsAsked_.load(); }

private:
    struct Connection {
        uint32_t id = 0; // handed to the caller as the socket
        net::Socket socket;
        std::unique_ptr<ReceiveBuffer> rx;
        // Server: whole frames the socket has not taken yet, in order, from waitingAt on.
        std::vector<uint8_t> waiting;
        size_t waitingAt = 0;
        uint64_t written = 0; // bytes the socket took
        uint64_t delivered = 0; // of those, bytes the peer acknowledged, when last looked at
        uint64_t sent = 0; // of those, bytes the socket sent (into the peer's window), the same
        uint32_t segmentsIn = 0; // segments that came from the peer, the same
        // When the peer last acknowledged bytes, or had all it was sent: what the server writes
        // into the socket meanwhile is no sign of the peer.
        uint64_t progressAt = 0;
        bool watchingWrite = false; // the worker waits for room in the socket
        // A keep-alive came: one answer goes out at the next tick, however many came meanwhile,
        // unless the last one still waits beside the socket (it ends at answerEnd of the stream).
        bool keepAliveAnswer = false;
        uint64_t answerEnd = 0;
        uint64_t acceptedAt = 0;
        bool identified = false; // its application identification came whole
    };

    void PostTransportEvent(uint16_t code, intptr_t detail) override;
    void PostProgressEvent(uint16_t code, intptr_t detail) override;
    void onFrame(const FrameOutcome& outcome, const RxContext& ctx) override;

    void NetworkThread();
    intptr_t NetWindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    bool OpenSocket();
    // Looks the host up where a finish need not wait for it. 0 or the Winsock number; a look-up
    // that a finish leaves behind posts its failure (7000, timed out) here.
    int lookUp(sockaddr_in& to);
    struct LookUp;
    void onTick();
    void SendNextSlot();
    void sendSlot(uint16_t slot); // a slot the worker took
    // Client: sends parts_ to the connection in as few calls as the peer takes.
    bool writeParts(uint32_t id);
    // Server: hands a message (its frames, wireSize bytes in all) to one client without waiting
    // for it. A picture that the client cannot take whole now is passed over; every other message
    // is kept whole and in order.
    bool serveClient(int index, std::span<const iovec> frames, bool picture, size_t wireSize);
    // Server: answers the keep-alives that came since the last tick, one for each client, beside
    // the slot the tick sends.
    void answerKeepAlives();
    // Server: the bytes were handed to the client's socket.
    void wrote(Connection& c, size_t n);
    // Server: sends what waits for the client, as far as its socket takes it.
    bool flushWaiting(int index);
    // Server: a client whose peer neither acknowledged anything nor gave room for more for
    // kSendGiveUpMs while bytes waited for it (in its socket or beside it) is closed.
    void checkProgress(int index);
    size_t waitingBytes(const Connection& c) const { return c.waiting.size() - c.waitingAt; }
    void acceptClient();
    void ReceiveSocketData(int index);
    void closeConnection(int index);
    void closeAll();
    int connectionByFd(int fd) const;
    int connectionById(uint32_t id) const;
    uint32_t newConnectionId();

    Options options_;
    const uint32_t eventMessage_;
    SlotTable slots_;
    FrameReceiver receiver_;
    ClientTable clients_;

    // Set by initiate, read by the worker.
    QZ_HWND window_ = 0;
    char host_[128] = {};
    uint16_t port_ = 0;
    bool server_ = false;
    bool txEvents_ = false;

    std::thread worker_;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> workerAlive_ { false };
    std::atomic<QZ_HWND> netWindow_ { 0 };
    std::atomic<uint16_t> listeningPort_ { 0 };
    std::atomic<bool> connected_ { false };
    std::atomic<uint64_t> ticksRun_ { 0 };
    std::atomic<uint64_t> refusedSends_ { 0 };
    std::atomic<uint64_t> settleAsked_ { 0 };
    std::atomic<uint64_t> settled_ { 0 };
    std::atomic<uint64_t> lookUpsAsked_ { 0 };

    // Worker only.
    MessageLoop* loop_ = nullptr;
    net::Socket listener_;
    std::array<Connection, kMaxClients> connections_; // by client table index
    uint32_t clientCount_ = 0;
    int acceptFailure_ = 0; // of the last accept: told once until it changes
    uint64_t acceptResumeAt_ = 0; // accepting paused until then (0: not paused)
    uint32_t nextId_ = 1;
    bool senderBusy_ = false;
    uint16_t silenceTicks_ = 0;
    // The look-up a finish left behind, while its thread may still run: at most one at a time.
    std::shared_ptr<LookUp> leftBehind_;
    bool keepAlivePending_ = false;
    std::unique_ptr<uint8_t[]> tx_;
    std::vector<FrameEnvelope> envelopes_;
    std::vector<iovec> frameParts_; // the message being sent
    std::vector<iovec> parts_; // what is left of it for the target being written
};

} // namespace qz
