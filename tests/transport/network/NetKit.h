// Loopback helpers for the network transport's tests: a window that collects events, and a raw
// peer that writes and reads exact bytes.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "platform/net/Net.h"
#include "transport/FrameKit.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>

namespace qz::test {

constexpr int kEventWaitMs = 10000; // how long a test waits for an event that must come

// The caller's window: a queue window read with qzGetMessage.
class EventWindow {
public:
    explicit EventWindow(uint32_t eventMessage)
        : message_(eventMessage)
        , window_(qzCreateQueueWindow())
    {
    }
    ~EventWindow() { qzDestroyWindow(window_); }
    QZ_HWND handle() const { return window_; }

    // The detail of the next event with this code; other events are kept for later.
    std::optional<intptr_t> waitFor(uint16_t code, int timeoutMs = kEventWaitMs)
    {
        const auto e = waitForAny({ code }, timeoutMs);
        return e ? std::optional<intptr_t>(e->detail) : std::nullopt;
    }
    // The next event with one of these codes, in the order they came; others are kept for later.
    std::optional<Event> waitForAny(std::initializer_list<uint16_t> codes, int timeoutMs = kEventWaitMs)
    {
        auto wanted
            = [&codes](uint16_t c) { return std::find(codes.begin(), codes.end(), c) != codes.end(); };
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (wanted(it->code)) {
                const Event e = *it;
                kept_.erase(it);
                return e;
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left < 0) return std::nullopt;
            uint32_t msg = 0;
            uintptr_t wp = 0;
            intptr_t lp = 0;
            if (!qzGetMessage(window_, &msg, &wp, &lp, static_cast<int>(left))) continue;
            if (msg != message_) continue;
            const Event e { static_cast<uint16_t>(wp), lp };
            if (wanted(e.code)) return e;
            kept_.push_back(e);
        }
    }
    // Every event that arrived so far, including those kept.
    std::deque<Event> drain()
    {
        uint32_t msg = 0;
        uintptr_t wp = 0;
        intptr_t lp = 0;
        while (qzGetMessage(window_, &msg, &wp, &lp, 0))
            if (msg == message_) kept_.push_back({ static_cast<uint16_t>(wp), lp });
        auto out = kept_;
        kept_.clear();
        return out;
    }
    bool seen(uint16_t code)
    {
        const auto all = drain();
        bool found = false;
        for (const auto& e : all)
            found = found || e.code == code;
        kept_ = all;
        return found;
    }

private:
    uint32_t message_;
    QZ_HWND window_;
    std::deque<Event> kept_;
};

inline uint16_t portOf(int fd)
{
    sockaddr_in a {};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A blocking loopback socket of the test's own.
class RawPeer {
public:
    RawPeer() = default;
    explicit RawPeer(int fd)
        : fd_(fd)
    {
    }
    RawPeer(RawPeer&& o) noexcept
        : fd_(o.fd_)
    {
        o.fd_ = -1;
    }
    ~RawPeer()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

    static RawPeer connectTo(uint16_t port, int receiveBuffer = 0)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return RawPeer();
        }
        return RawPeer(fd);
    }

    void write(const Bytes& b) const
    {
        size_t at = 0;
        while (at < b.size()) {
            const ssize_t n = ::send(fd_, b.data() + at, b.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    }
    // Exactly n bytes, or fewer when the connection closes or nothing comes in time.
    Bytes read(size_t n, int timeoutMs = kEventWaitMs) const
    {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p { fd_, POLLIN, 0 };
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            uint8_t buf[65536];
            const ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // True when the peer closed the connection.
    bool closedByPeer(int timeoutMs = kEventWaitMs) const
    {
        pollfd p { fd_, POLLIN, 0 };
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        uint8_t b;
        return ::recv(fd_, &b, 1, MSG_PEEK) == 0;
    }
    // True when the connection ends, after whatever was still on its way, before the timeout.
    bool endsAfterReading(int timeoutMs = kEventWaitMs) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p { fd_, POLLIN, 0 };
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            uint8_t buf[65536];
            const ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
            if (got <= 0) return true; // the end, or the connection reset
        }
    }
    // Sends now the acknowledgement of what was read, which the system may hold back for 40 ms
    // or more: a test whose clock runs faster than that needs it at once.
    void acknowledgeNow() const
    {
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }
    // Nothing waits to be read.
    bool quiet() const
    {
        pollfd p { fd_, POLLIN, 0 };
        return ::poll(&p, 1, 0) == 0;
    }

private:
    int fd_ = -1;
};

// A listening socket of the test's own, on a free loopback port.
class RawListener {
public:
    RawListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 64);
        port_ = portOf(fd_);
    }
    ~RawListener() { ::close(fd_); }
    uint16_t port() const { return port_; }
    RawPeer accept(int timeoutMs = kEventWaitMs) const
    {
        pollfd p { fd_, POLLIN, 0 };
        if (::poll(&p, 1, timeoutMs) <= 0) return RawPeer();
        return RawPeer(::accept(fd_, nullptr, nullptr));
    }

private:
    int fd_;
    uint16_t port_;
};

// A port nothing listens on.
inline uint16_t closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const uint16_t port = portOf(fd);
    ::close(fd);
    return port;
}

} // namespace qz::test
