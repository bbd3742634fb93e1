/*
 * Thin wrappers over Linux IPv4 TCP sockets that report failures as Winsock-style numbers:
 * winsockError maps errno values and resolverError maps getaddrinfo results, with 0 meaning
 * success. Created and accepted sockets are nonblocking and close-on-exec, held by Socket, which
 * closes its descriptor unless released. connectTcp waits for a pending connect in polled slices
 * so a caller can cancel it; the send and receive helpers retry interrupted calls and return
 * partial counts as they are.
 */
#include "platform/net/Net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace qz::net {

// On Linux EWOULDBLOCK equals EAGAIN, so both give the same number.
int winsockError(int e)
{
    switch (e) {
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    case EWOULDBLOCK:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    default:
        return 10107; // a system call failed for a reason Winsock has no number for
    }
}

// savedErrno matters only for EAI_SYSTEM, where the cause lies in errno; without one, as for any
// code not listed, the host counts as not found.
int resolverError(int eai, int savedErrno)
{
    switch (eai) {
    case 0:
        return 0;
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return kHostNotFound;
    case EAI_AGAIN:
        return kTryAgain;
    case EAI_FAIL:
        return 11003;
    case EAI_MEMORY:
        return 10055;
    case EAI_FAMILY:
        return 10047;
    case EAI_SOCKTYPE:
        return 10044;
    case EAI_SERVICE:
        return 10109;
    case EAI_BADFLAGS:
        return 10022;
    case EAI_SYSTEM:
        return savedErrno ? winsockError(savedErrno) : kHostNotFound;
    default:
        return kHostNotFound;
    }
}

Socket& Socket::operator=(Socket&& o) noexcept
{
    if (this != &o) {
        close();
        fd_ = o.release();
    }
    return *this;
}

int Socket::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Socket::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

class SystemResolver : public Resolver {
public:
    // Only the first IPv4 address in the list is used; with no service given, the port is set
    // afterwards from the caller's value, in network order.
    int resolve(const std::string& host, uint16_t port, sockaddr_in& out) override
    {
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        // errno is cleared first and saved at once, so EAI_SYSTEM is read against this call's
        // errno only.
        errno = 0;
        const int r = getaddrinfo(host.c_str(), nullptr, &hints, &list);
        const int saved = errno;
        if (r != 0) return resolverError(r, saved);
        // An empty list, or an entry too short for an IPv4 address, counts as not found.
        if (list == nullptr || list->ai_addrlen < sizeof(sockaddr_in)) {
            if (list) freeaddrinfo(list);
            return kHostNotFound;
        }
        std::memcpy(&out, list->ai_addr, sizeof(sockaddr_in));
        out.sin_port = htons(port);
        freeaddrinfo(list);
        return 0;
    }
};

int lastError()
{
    return winsockError(errno);
}

} // namespace

Resolver& systemResolver()
{
    static SystemResolver resolver;
    return resolver;
}

int createTcpSocket(Socket& out)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return lastError();
    out = Socket(fd);
    return 0;
}

int listenTcp(Socket& s, uint16_t port, uint32_t address)
{
    // SO_REUSEADDR lets a listener bind a port still held by connections in TIME_WAIT; its failure
    // is ignored.
    const int one = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    // address and port come in host order and are converted here; port 0 lets the system pick one,
    // which localPort reads back.
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return lastError();
    if (::listen(s.fd(), SOMAXCONN) != 0) return lastError();
    return 0;
}

int acceptTcp(const Socket& listener, Socket& out)
{
    // accept4 sets nonblocking and close-on-exec on the new descriptor in the same call.
    const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return lastError();
    out = Socket(fd);
    return 0;
}

int connectTcp(Socket& s, const sockaddr_in& to, int timeoutMs, const std::function<bool()>& stop)
{
    // On a nonblocking socket a connect that cannot finish at once fails with EINPROGRESS and goes
    // on in the background.
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return 0;
    if (errno != EINPROGRESS) return lastError();
    // Waits in 50 ms polls so stop is checked between them; time is counted in whole slices, e.g.
    // timeoutMs 120 polls at 0, 50 and 100 and gives up after about 150 ms. A timeoutMs of 0 or
    // less returns kTimedOut without polling.
    for (int waited = 0; waited < timeoutMs;) {
        // A stop request returns the same number winsockError gives for EINTR.
        if (stop && stop()) return 10004;
        pollfd p { s.fd(), POLLOUT, 0 };
        const int slice = 50;
        const int r = ::poll(&p, 1, slice);
        if (r < 0 && errno != EINTR) return lastError();
        if (r > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            // Writability or an error both end the wait; SO_ERROR then holds the connect's result,
            // 0 on success.
            if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return lastError();
            return winsockError(err);
        }
        waited += slice;
    }
    return kTimedOut;
}

uint16_t localPort(const Socket& s)
{
    sockaddr_in a {};
    socklen_t len = sizeof a;
    if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

long sendSome(int fd, const void* data, size_t size, int* err)
{
    for (;;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE; a
        // full buffer on a nonblocking socket fails with EWOULDBLOCK.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        *err = lastError();
        return -1;
    }
}

long sendParts(int fd, const struct iovec* parts, int count, int* err)
{
    msghdr m {};
    m.msg_iov = const_cast<iovec*>(parts);
    m.msg_iovlen = static_cast<size_t>(count);
    for (;;) {
        const ssize_t n = ::sendmsg(fd, &m, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        *err = lastError();
        return -1;
    }
}

long receiveSome(int fd, void* data, size_t size, int* err)
{
    for (;;) {
        // 0 means the peer shut down its side; -1 with err set covers every other failure,
        // including no data yet on a nonblocking socket.
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        *err = lastError();
        return -1;
    }
}

long unsentBytes(int fd)
{
    int n = 0;
    // SIOCOUTQ counts queued bytes the peer has not yet acknowledged, while SIOCOUTQNSD below
    // counts those not yet sent at all; each gives -1 when the ioctl fails.
    if (::ioctl(fd, SIOCOUTQ, &n) != 0) return -1;
    return n;
}

long notYetSentBytes(int fd)
{
    int n = 0;
    if (::ioctl(fd, SIOCOUTQNSD, &n) != 0) return -1;
    return n;
}

bool peerState(int fd, PeerState& out)
{
    tcp_info info {};
    socklen_t len = sizeof info;
    // Older kernels fill a shorter tcp_info; the length check refuses one that ends before
    // tcpi_snd_wnd.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0
        || len < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
        return false;
    out.segmentsIn = info.tcpi_segs_in;
    out.window = info.tcpi_snd_wnd;
    // silentMs is the time since the last acknowledgement arrived; inFlight counts unacknowledged
    // segments, not bytes.
    out.silentMs = info.tcpi_last_ack_recv;
    out.inFlight = info.tcpi_unacked;
    return true;
}

void enlargeSendBuffer(int fd, int bytes)
{
    int now = 0;
    socklen_t len = sizeof now;
    // The system reports twice what was asked for (its own bookkeeping): never shrink it.
    if (::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &now, &len) == 0 && now / 2 >= bytes) return;
    setSendBuffer(fd, bytes);
}

void setSendBuffer(int fd, int bytes)
{
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

std::string localIpv4Address()
{
    // The first interface in getifaddrs order that is up, not loopback and has an IPv4 address
    // wins; with none, or when the list cannot be read, the loopback text is returned.
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) {
            found = text;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

} // namespace qz::net
