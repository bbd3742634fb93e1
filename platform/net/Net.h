// TCP sockets for the transports and the station: non-blocking POSIX sockets, name lookup, and
// failures reported with the Winsock numbers the system shows (10035 would block, 10054 reset,
// 10061 refused, 11001 host not found, ...).
#pragma once

#include <netinet/in.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qz::net {

constexpr int kWouldBlock = 10035;
constexpr int kTimedOut = 10060;
constexpr int kHostNotFound = 11001;
constexpr int kTryAgain = 11002;

// The Winsock number of an errno value; 0 stays 0.
int winsockError(int errnoValue);
// The Winsock number of a getaddrinfo result (savedErrno for EAI_SYSTEM).
int resolverError(int eaiCode, int savedErrno);

// Owns one descriptor.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd)
        : fd_(fd)
    {
    }
    ~Socket() { close(); }
    Socket(Socket&& o) noexcept
        : fd_(o.release())
    {
    }
    Socket& operator=(Socket&& o) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void close();

private:
    int fd_ = -1;
};

// Looks a host name or dotted address up; the first IPv4 address, as the system's sockets use.
class Resolver {
public:
    virtual ~Resolver() = default;
    // 0, or the Winsock number of the failure.
    virtual int resolve(const std::string& host, uint16_t port, sockaddr_in& out) = 0;
};
Resolver& systemResolver();

// Each returns 0 or a Winsock number.
int createTcpSocket(Socket& out);
// address: IPv4 in host order; every local address unless told otherwise.
int listenTcp(Socket& s, uint16_t port, uint32_t address = INADDR_ANY);
int acceptTcp(const Socket& listener, Socket& out);
// Connects, waiting at most timeoutMs; stop() is asked now and then and ends the wait with 10004.
int connectTcp(Socket& s, const sockaddr_in& to, int timeoutMs, const std::function<bool()>& stop);
// The local port a socket is bound to (0 when unknown).
uint16_t localPort(const Socket& s);

// The computer's own IPv4 address in dotted form: the first interface that is up and not the
// loopback; "127.0.0.1" when there is none.
std::string localIpv4Address();

// Bytes sent or received; -1 with err set (kWouldBlock when nothing can move now). receive()
// returns 0 when the peer closed the connection.
long sendSome(int fd, const void* data, size_t size, int* err);
// The parts in one call, in order, as one stream of bytes.
long sendParts(int fd, const struct iovec* parts, int count, int* err);
long receiveSome(int fd, void* data, size_t size, int* err);

// Bytes the socket took and the peer has not acknowledged yet (-1 when unknown).
long unsentBytes(int fd);
// Of those, the bytes the socket has not sent even once yet (-1 when unknown): they wait for room
// in the peer's window.
long notYetSentBytes(int fd);
// What the system knows of the peer's TCP.
struct PeerState {
    // Segments that came from the peer so far: acknowledgements, window updates and answers to
    // window probes included.
    uint32_t segmentsIn = 0;
    uint32_t window = 0; // the receive window it offered last
    uint32_t silentMs = 0; // since it last acknowledged anything
    uint32_t inFlight = 0; // segments sent and not acknowledged yet
};
// False when the system does not tell.
bool peerState(int fd, PeerState& out);
// Asks for a send buffer of at least this many bytes; the system may hold it to its own limit.
void enlargeSendBuffer(int fd, int bytes);
// Asks for this send buffer also where the system's own sizing gave more (which it turns off).
void setSendBuffer(int fd, int bytes);

} // namespace qz::net
