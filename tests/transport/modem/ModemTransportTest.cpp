// Two modem transports talking over the simulated modems and line: calls, the link layer and the
// pull model of images.
#include "transport/modem/ModemKit.h"

namespace qz::test {
namespace {

class ModemLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ready());
        sim.setNumber(1, kServerNumber);
    }

    // Answer mode on the server after two rings; the station dials it.
    void connect()
    {
        ASSERT_EQ(server->initiate(server.events->handle(), 0, 2, ModemTransport::ModeAnswer, 1), 1);
        ASSERT_TRUE(advanceUntil(clock, 1000, [&] { return hasCommand(1, "ATE0S0=2"); }));
        ASSERT_EQ(station->initiate(station.events->handle(), 0, 3, ModemTransport::ModeDial, 1), 1);
        ASSERT_EQ(station->dialCall(0, 'T', kServerNumber), 1);
        ASSERT_TRUE(station.events->waitFor(7026));
        ASSERT_TRUE(eventually([&] { return station->linkUp() && server->linkUp(); }));
    }
    bool hasCommand(int modem, const std::string& text) const
    {
        for (const auto& c : sim.commands(modem))
            if (c == text) return true;
        return false;
    }
    // The next event of this code with this detail; others of the code are passed over.
    static bool waitForDetail(EventWindow& w, uint16_t code, intptr_t detail)
    {
        for (;;) {
            const auto d = w.waitFor(code);
            if (!d) return false;
            if (*d == detail) return true;
        }
    }

    SimulatedModems sim;
    ManualClock clock;
    ModemSide station { sim, 0, clock };
    ModemSide server { sim, 1, clock };
};

TEST_F(ModemLink, DialledCallIsAnsweredAfterTheRingCountAndCarrierBringsTheLinkUp)
{
    connect();
    // One second after the port opened the modem got the auto-answer command, 10 bytes with its NUL.
    EXPECT_TRUE(waitForDetail(*server.events, 7068, 10 - 14));
    EXPECT_EQ(sim.ringsSeen(1), 2);
    EXPECT_TRUE(server.events->waitFor(7027));
    EXPECT_TRUE(waitForDetail(*server.events, 6003, 1));
    EXPECT_TRUE(waitForDetail(*station.events, 6003, 1));
    EXPECT_EQ(sim.dialled(0), std::vector<std::string> { kServerNumber });
    // A second dial while the call is up is refused.
    EXPECT_EQ(station->dialCall(0, 'T', kServerNumber), 0);
}

TEST_F(ModemLink, ImageIsPulledChunkByChunkWithOneAckEach)
{
    connect();
    server.codec.jpegBytes = 45000;
    ASSERT_EQ(station->sendData({ .command = CmdImageRequest, .slot = 3, .quality = 20 }), 1);
    ASSERT_TRUE(waitForDetail(*server.events, 7057, 3 * 65536 + 20));
    const Bytes expected = imagePayload(45000, 7); // with its header: 45,060 bytes
    const Bytes bmp = tinyBitmap();
    ASSERT_EQ(server->sendData({ .command = CmdImage, .slot = 3, .header = expected.data(), .data = bmp.data(),
                  .length = static_cast<uint32_t>(bmp.size()) }),
        1);
    ASSERT_TRUE(waitForDetail(*station.events, 7059, 3));
    Bytes got(60000);
    uint32_t length = static_cast<uint32_t>(got.size());
    ASSERT_EQ(station->getData(CmdImage, 3, got.data(), &length), 1);
    got.resize(length);
    EXPECT_EQ(got, expected);

    for (intptr_t chunk : { 20480, 20480, 4100 })
        EXPECT_TRUE(waitForDetail(*server.events, 7058, chunk));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(station.events->waitFor(7050)); // TX-ACK
        EXPECT_TRUE(server.events->waitFor(7051)); // RX-ACK
    }
    // The station placed one request; its library asked for the second and third chunks and,
    // after the image, for the next one.
    EXPECT_TRUE(waitForDetail(*server.events, 7057, 3 * 65536 + 20));
    EXPECT_TRUE(waitForDetail(*server.events, 7057, 3 * 65536 + 20));
    EXPECT_TRUE(waitForDetail(*server.events, 7057, 3 * 65536 + 20));
    // The image stays fetchable while the next request goes out.
    length = 60000;
    got.assign(60000, 0);
    EXPECT_EQ(station->getData(CmdImage, 3, got.data(), &length), 1);
    EXPECT_EQ(length, 45060u);
}

TEST_F(ModemLink, MessagesTravelBothWaysWithTheirValues)
{
    connect();
    const Bytes chat = bytesOf("bom dia");
    ASSERT_EQ(station->sendData({ .command = CmdChat, .slot = 0, .data = chat.data(),
                  .length = static_cast<uint32_t>(chat.size()) }),
        1);
    ASSERT_TRUE(server.events->waitFor(7067));
    Bytes got(100);
    uint32_t length = 100;
    ASSERT_EQ(server->getData(CmdChat, 33, got.data(), &length), 1);
    got.resize(length);
    EXPECT_EQ(got, chat);
    ASSERT_EQ(server->sendData({ .command = CmdErrorMessage, .slot = 0, .heightOrValue = 7105 }), 1);
    EXPECT_TRUE(waitForDetail(*station.events, 7065, 7105));
}

TEST_F(ModemLink, CarrierLossPostsItsEventOnBothSides)
{
    connect();
    station.events->drain();
    server.events->drain();
    sim.dropLine();
    EXPECT_TRUE(waitForDetail(*station.events, 6003, 0));
    EXPECT_TRUE(station.events->waitFor(7019)); // the dialled call is over
    EXPECT_TRUE(waitForDetail(*server.events, 6003, 0));
    EXPECT_TRUE(eventually([&] { return !station->linkUp() && !server->linkUp(); }));
    // The answering side stays armed for the next call.
    EXPECT_TRUE(server->workerRunning());
    EXPECT_EQ(station->hangupCall(0), 1);
    EXPECT_FALSE(station->callInProgress());
}

TEST_F(ModemLink, FailedCallsPostTheirEventAndReleaseTheCall)
{
    struct Case {
        SimulatedModems::Outcome outcome;
        uint16_t event;
    };
    const Case cases[] = {
        { SimulatedModems::Outcome::Busy, 7017 },
        { SimulatedModems::Outcome::NoAnswer, 7022 },
        { SimulatedModems::Outcome::NoDialtone, 7025 },
    };
    ASSERT_EQ(station->initiate(station.events->handle(), 0, 3, ModemTransport::ModeDial, 0), 1);
    for (const Case& c : cases) {
        sim.setNextDialOutcome(0, c.outcome);
        ASSERT_EQ(station->dialCall(0, 'T', kServerNumber), 1);
        EXPECT_TRUE(station.events->waitFor(7014));
        EXPECT_TRUE(station.events->waitFor(c.event)) << c.event;
        EXPECT_TRUE(eventually([&] { return !station->workerRunning(); }));
        EXPECT_FALSE(sim.dtr(0)); // the modem was hung up
        EXPECT_EQ(station->hangupCall(0), 1);
        EXPECT_FALSE(station->callInProgress());
    }
    // An unknown number: no carrier before the call connected.
    ASSERT_EQ(station->dialCall(0, 'T', "999"), 1);
    EXPECT_TRUE(station.events->waitFor(7022));
}

TEST_F(ModemLink, NumberIsDialledInSegmentsAtCharactersTheModemCannotDial)
{
    ModemSide plain { sim, 0, clock, CapAll & ~CapDialDialtone };
    sim.setNumber(1, "05551234");
    ASSERT_EQ(server->initiate(server.events->handle(), 0, 1, ModemTransport::ModeAnswer, 0), 1);
    ASSERT_TRUE(advanceUntil(clock, 1000, [&] { return hasCommand(1, "ATE0S0=1"); }));
    ASSERT_EQ(plain->initiate(plain.events->handle(), 0, 3, ModemTransport::ModeDial, 0), 1);
    ASSERT_EQ(plain->dialCall(0, 'T', "0,555W1234"), 1);
    EXPECT_TRUE(plain.events->waitFor(7014));
    EXPECT_TRUE(plain.events->waitFor(7011));
    EXPECT_TRUE(plain.events->waitFor(7026));
    EXPECT_TRUE(hasCommand(0, "ATDT0,555;"));
    EXPECT_TRUE(hasCommand(0, "ATD1234"));
    EXPECT_EQ(sim.dialled(0), std::vector<std::string> { "05551234" });
}

// The number as the operator wrote it in the address book, with hyphens, parentheses and blanks:
// the modem gets the digits alone and the call connects.
TEST_F(ModemLink, SeparatorsOfAWrittenNumberAreLeftOutOfTheDialCommand)
{
    sim.setNumber(1, "01155551234");
    ASSERT_EQ(server->initiate(server.events->handle(), 0, 1, ModemTransport::ModeAnswer, 0), 1);
    ASSERT_TRUE(advanceUntil(clock, 1000, [&] { return hasCommand(1, "ATE0S0=1"); }));
    ASSERT_EQ(station->initiate(station.events->handle(), 0, 3, ModemTransport::ModeDial, 0), 1);
    ASSERT_EQ(station->dialCall(0, 'T', "(011) 5555-1234"), 1);
    EXPECT_TRUE(station.events->waitFor(7026));
    EXPECT_TRUE(hasCommand(0, "ATDT01155551234"));
    EXPECT_EQ(sim.dialled(0), std::vector<std::string> { "01155551234" });
}

TEST_F(ModemLink, QuestionMarkOnALineWithoutPartialDiallingFails)
{
    ModemSide plain { sim, 0, clock, 0 };
    ASSERT_EQ(plain->initiate(plain.events->handle(), 0, 3, ModemTransport::ModeDial, 0), 1);
    EXPECT_EQ(plain->dialCall(0, 'T', "0?5551234"), 0);
    EXPECT_TRUE(plain.events->waitFor(7010));
    EXPECT_FALSE(plain->callInProgress());
}

// The server's end is the test's own: it answers the call and then says what the test wants.
class RawPeerLink : public ModemLink {
protected:
    void SetUp() override
    {
        ModemLink::SetUp();
        ASSERT_TRUE(peer.ok());
        peer.say("ATS0=1\r");
        ASSERT_TRUE(peer.readUntil(bytesOf("OK")));
        ASSERT_EQ(station->initiate(station.events->handle(), 0, 3, ModemTransport::ModeDial, 1), 1);
        ASSERT_EQ(station->dialCall(0, 'T', kServerNumber), 1);
        ASSERT_TRUE(station.events->waitFor(7026));
        ASSERT_TRUE(peer.readUntil(bytesOf("CONNECT")));
        ASSERT_TRUE(eventually([&] { return station->linkUp(); }));
    }
    RawModem peer { sim, 1 };
};

TEST_F(RawPeerLink, SilentPeerGetsThreeEnquiriesThenTheCallIsReleased)
{
    const Bytes chat = bytesOf("alguem?");
    ASSERT_EQ(station->sendData({ .command = CmdChat, .slot = 0, .data = chat.data(),
                  .length = static_cast<uint32_t>(chat.size()) }),
        1);
    ASSERT_TRUE(peer.readUntil(frame(CmdChat, static_cast<uint32_t>(chat.size()), 34, chat, false)));
    const Bytes enq = linkFrame(CmdEnq, 0x05);
    EXPECT_TRUE(advanceUntil(clock, 10000, [&] { return peer.readUntil(enq, 0); }));
    EXPECT_TRUE(advanceUntil(clock, 3000, [&] {
        peer.readWaiting();
        return peer.occurrences(enq) >= 2;
    }));
    EXPECT_TRUE(advanceUntil(clock, 3000, [&] {
        peer.readWaiting();
        return peer.occurrences(enq) >= 3;
    }));
    EXPECT_TRUE(advanceUntil(clock, 3000, [&] { return !station->workerRunning(); }));
    EXPECT_TRUE(waitForDetail(*station.events, 6003, 0));
    EXPECT_TRUE(peer.readUntil(bytesOf("NO CARRIER")));
    EXPECT_EQ(peer.occurrences(enq), 3);
    EXPECT_FALSE(sim.connected());
}

TEST_F(RawPeerLink, EnquiryIsAnsweredWithOneAckAndAnUnknownCommandWithANack)
{
    peer.write(linkFrame(CmdEnq, 0x05));
    EXPECT_TRUE(peer.readUntil(linkFrame(CmdAck, 0x06)));
    peer.write(frame(CmdKeepAlive, 2, 0, Bytes { 0, 0 }, false));
    EXPECT_TRUE(peer.readUntil(linkFrame(CmdNack, 0x15)));
    EXPECT_EQ(peer.occurrences(linkFrame(CmdAck, 0x06)), 1);
    EXPECT_TRUE(station.events->waitFor(7055)); // RX-ENQ
}

TEST_F(RawPeerLink, AckBetweenTwoChunksOfAnArrivingImageKeepsItWhole)
{
    const Bytes image = imagePayload(30000 - 60, 3);
    const Bytes first(image.begin(), image.begin() + 20480);
    const Bytes rest(image.begin() + 20480, image.end());
    peer.write(frame(CmdImage, 30000, 2, first, false));
    ASSERT_TRUE(peer.readUntil(linkFrame(CmdAck, 0x06)));
    peer.write(linkFrame(CmdAck, 0x06)); // the reply to something the station sent
    peer.write(frame(CmdImage, 30000, 2, rest, false));
    ASSERT_TRUE(waitForDetail(*station.events, 7059, 2));
    Bytes got(40000);
    uint32_t length = 40000;
    ASSERT_EQ(station->getData(CmdImage, 2, got.data(), &length), 1);
    got.resize(length);
    EXPECT_EQ(got, image);
}

} // namespace
} // namespace qz::test
