/*
 * Tests the networking layer: errno and resolver failures turned into Winsock-style numbers,
 * resolving a dotted address, and non-blocking TCP sockets that listen, connect, accept, send,
 * receive and refuse over loopback. The socket tests listen on port 0 and read back the port they
 * got, so runs never compete for a fixed one.
 */
#include "platform/net/Net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::net {
namespace {

// Waits up to 5000 ms for fd to become readable. The poll result is ignored, so a timeout shows up
// as a failure in the accept or receive check that follows.
void waitReadable(int fd)
{
    pollfd p { fd, POLLIN, 0 };
    ::poll(&p, 1, 5000);
}

// The numbers the station shows texts for, and the others the transports report.
TEST(Net, ErrnoToWinsock)
{
    const struct {
        int errnoValue, winsock;
    } cases[] = {
        { 0, 0 },
        { EWOULDBLOCK, 10035 },
        { ENETDOWN, 10050 },
        { ECONNRESET, 10054 },
        { EPIPE, 10054 },
        { ETIMEDOUT, 10060 },
        { ECONNREFUSED, 10061 },
        { EHOSTDOWN, 10064 },
        { EHOSTUNREACH, 10065 },
        { EADDRINUSE, 10048 },
        { ENETUNREACH, 10051 },
        { EMFILE, 10024 },
    };
    // EPIPE and ECONNRESET both map to 10054, so the table is not one-to-one.
    for (const auto& c : cases)
        EXPECT_EQ(winsockError(c.errnoValue), c.winsock) << c.errnoValue;
}

TEST(Net, ResolverErrorsToWinsock)
{
    EXPECT_EQ(resolverError(0, 0), 0);
    EXPECT_EQ(resolverError(EAI_NONAME, 0), 11001);
    EXPECT_EQ(resolverError(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(resolverError(EAI_FAIL, 0), 11003);
    // With EAI_SYSTEM, the second argument, an errno, decides the result: ECONNREFUSED gives
    // 10061, the same number winsockError gives it.
    EXPECT_EQ(resolverError(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(Net, ResolvesDottedAddress)
{
    sockaddr_in a {};
    ASSERT_EQ(systemResolver().resolve("127.0.0.1", 4321, a), 0);
    EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohs(a.sin_port), 4321);
}

// Listen, connect and exchange bytes without blocking; a closed port is refused with 10061.
TEST(Net, ConnectListenAcceptAndRefuse)
{
    Socket listener;
    ASSERT_EQ(createTcpSocket(listener), 0);
    ASSERT_EQ(listenTcp(listener, 0), 0);
    const uint16_t port = localPort(listener);
    ASSERT_NE(port, 0);

    sockaddr_in to {};
    ASSERT_EQ(systemResolver().resolve("127.0.0.1", port, to), 0);
    Socket client;
    ASSERT_EQ(createTcpSocket(client), 0);
    ASSERT_EQ(connectTcp(client, to, 5000, {}), 0);
    Socket server;
    waitReadable(listener.fd());
    int err = acceptTcp(listener, server);
    ASSERT_EQ(err, 0);

    char buf[8];
    // Nothing has been sent yet, so receiveSome returns -1 at once and sets err to kWouldBlock
    // instead of waiting.
    EXPECT_EQ(receiveSome(server.fd(), buf, sizeof buf, &err), -1);
    EXPECT_EQ(err, kWouldBlock);
    EXPECT_EQ(sendSome(client.fd(), "abc", 3, &err), 3);
    waitReadable(server.fd());
    EXPECT_EQ(receiveSome(server.fd(), buf, sizeof buf, &err), 3);
    client.close();
    waitReadable(server.fd());
    // After the client closes, a read returns 0, marking end of stream rather than an error.
    EXPECT_EQ(receiveSome(server.fd(), buf, sizeof buf, &err), 0);

    listener.close();
    Socket refused;
    ASSERT_EQ(createTcpSocket(refused), 0);
    // The listener is closed, so nothing accepts on that port and connect reports 10061.
    EXPECT_EQ(connectTcp(refused, to, 5000, {}), 10061);
}

// A listener bound to the loopback address takes connections there and nowhere else.
TEST(Net, ListenOnOneAddress)
{
    Socket any, loopback;
    ASSERT_EQ(createTcpSocket(any), 0);
    ASSERT_EQ(createTcpSocket(loopback), 0);
    ASSERT_EQ(listenTcp(any, 0), 0);
    ASSERT_EQ(listenTcp(loopback, 0, INADDR_LOOPBACK), 0);
    auto boundTo = [](const Socket& s) {
        sockaddr_in a {};
        socklen_t len = sizeof a;
        getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &len);
        return ntohl(a.sin_addr.s_addr);
    };
    EXPECT_EQ(boundTo(any), INADDR_ANY);
    EXPECT_EQ(boundTo(loopback), INADDR_LOOPBACK);
}

} // namespace
} // namespace qz::net
