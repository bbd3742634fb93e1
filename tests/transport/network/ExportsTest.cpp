// The C exports of libqzNTW32.so, as the station calls them, against a server of the engine.
#include "transport/network/NetKit.h"
#include "transport/network/NetTransport.h"
#include "transport/network/qzNTW32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qz {
namespace {

using test::Bytes;
using test::bytesOf;

TEST(NetworkExports, TextsAndMacro)
{
    char text[80];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(_qzGetMessage_Network(7107, text), 1);
    EXPECT_STREQ(text, "Erro de checksum (rede).");
    EXPECT_EQ(_qzGetMessage_Network(7030, text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(_qzGetMessage_Network(7108, text), 0);
    EXPECT_EQ(_qzExecMacro_Network(0, 0x00050007), 5);
    EXPECT_EQ(_qzExecMacro_Network(1, 0x00050007), 7);
    EXPECT_EQ(_qzExecMacro_Network(2, 0x00050007), 0);
    EXPECT_EQ(_qzFinish_Network(), 1); // not started
}

TEST(NetworkExports, RefusedPort)
{
    test::EventWindow events(qzRegisterWindowMessage("Message_qzNTW32"));
    ASSERT_EQ(_qzInitiate_Network(events.handle(), 0, "127.0.0.1", test::closedPort(), 2, 0), 1);
    EXPECT_EQ(events.waitFor(7000), 10061);
    EXPECT_EQ(_qzFinish_Network(), 1);
}

// The station's side of a connection: identification, a chat received and fetched with the
// buffer's capacity, and a 65th ring message refused while nothing was sent.
TEST(NetworkExports, StationTalksToServer)
{
    NetTransport server({ .tickMs = 0, .lowPriority = false });
    test::EventWindow serverEvents(server.eventMessage());
    ASSERT_EQ(server.initiate(serverEvents.handle(), "", 0, 1, 0), 1);
    while (server.listeningPort() == 0)
        std::this_thread::yield();

    test::EventWindow events(qzRegisterWindowMessage("Message_qzNTW32"));
    ASSERT_EQ(events.handle() != 0, true);
    ASSERT_EQ(_qzInitiate_Network(events.handle(), 0, "localhost", server.listeningPort(), 2, 1), 1);
    const auto socket = events.waitFor(7026);
    ASSERT_TRUE(socket);
    const auto peer = serverEvents.waitFor(7026);
    ASSERT_TRUE(peer);

    const char ident[] = "<Vespra 7.40.0110>";
    ASSERT_EQ(_qzSendData_Network(32, 0, nullptr, ident, 18, 0, 0, 0, static_cast<uint32_t>(*socket)), 1);
    EXPECT_EQ(events.waitFor(7060), 18); // the 40 ms tick sent it
    EXPECT_EQ(serverEvents.waitFor(7061), *peer);

    const Bytes chat = bytesOf("mensagem do servidor");
    ASSERT_EQ(
        server.sendData(
            { .command = 35, .slot = 0, .data = chat.data(), .length = static_cast<uint32_t>(chat.size()) }),
        1);
    server.runTicks(1);
    EXPECT_EQ(events.waitFor(7067), *socket);
    char small[8];
    uint32_t length = sizeof small;
    EXPECT_EQ(_qzGetData_Network(35, 33, 0, small, &length), 0);
    EXPECT_EQ(length, sizeof small);
    char buffer[128];
    length = sizeof buffer;
    EXPECT_EQ(_qzGetData_Network(64, 33, 0, buffer, &length), 0);
    EXPECT_EQ(_qzGetData_Network(35, 33, 0, buffer, &length), 1);
    EXPECT_EQ(Bytes(buffer, buffer + length), chat);

    EXPECT_EQ(_qzFinish_Network(), 1);
    EXPECT_EQ(serverEvents.waitFor(7019), *peer);
    // Not started: nothing is sent, so the ring fills.
    int placed = 0;
    while (_qzSendData_Network(35, 0, nullptr, "x", 1, 0, 0, 0, 0) == 1 && placed < 100)
        ++placed;
    EXPECT_EQ(placed, 64);
    EXPECT_EQ(_qzFinish_Network(), 1);
}

} // namespace
} // namespace qz
