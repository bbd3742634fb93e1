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
        // Answer mode holds the line: a dial is refused and the call below is answered all the same.
        ASSERT_EQ(server->dialCall(0, 'T', "999"), 0);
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
    static int16_t sendChat(ModemTransport& t, const std::string& text = "oi")
    {
        const Bytes chat = bytesOf(text);
        return t.sendData({ .command = CmdChat,
            .slot = 0,
            .data = chat.data(),
            .length = static_cast<uint32_t>(chat.size()) });
    }
    // The next chat text the server receives, as it fetches it.
    std::string serverChat()
    {
        if (!server.events->waitFor(7067)) return {};
        Bytes got(100);
        uint32_t length = 100;
        if (server->getData(CmdChat, 33, got.data(), &length) != 1) return {};
        return std::string(got.begin(), got.begin() + length);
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
    // One second after the port opened the modem got the auto-answer command, its 9 bytes and no NUL.
    EXPECT_TRUE(waitForDetail(*server.events, 7068, 9 - 14));
    EXPECT_EQ(sim.ringsSeen(1), 2);
    EXPECT_TRUE(server.events->waitFor(7027));
    // The status lines as the port first read them: a modem ready, not ringing.
    EXPECT_TRUE(waitForDetail(*server.events, 6000, 1));
    EXPECT_TRUE(waitForDetail(*server.events, 6001, 1));
    EXPECT_TRUE(waitForDetail(*server.events, 6002, 0));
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
    ASSERT_EQ(sendChat(*station, "bom dia"), 1);
    EXPECT_EQ(serverChat(), "bom dia");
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
    EXPECT_EQ(sendChat(*station), 0); // and takes nothing more
    EXPECT_TRUE(waitForDetail(*server.events, 6003, 0));
    EXPECT_TRUE(eventually([&] { return !station->linkUp() && !server->linkUp(); }));
    // The answering side stays armed for the next call.
    EXPECT_TRUE(server->workerRunning());
    EXPECT_EQ(station->hangupCall(0), 1);
    EXPECT_FALSE(station->callInProgress());
}

TEST_F(ModemLink, FailedCallsPostTheirEventAndReleaseTheCall)
{
    using O = SimulatedModems::Outcome;
    struct Case {
        O outcome;
        std::vector<uint16_t> events; // after 7014, in order; the last one ends the call
    };
    const Case cases[] = {
        { O::Busy, { 7017 } }, { O::NoAnswer, { 7022 } }, { O::NoDialtone, { 7025 } },
        { O::Delayed, { 7024 } }, { O::Blacklisted, { 7024 } },
        { O::RingbackThenBusy, { 7016, 7021 } }, // the far end rang, then was busy
        { O::RingThenNoAnswer, { 7027, 7022 } }, // the line rang meanwhile: a call for it, not this one
        { O::Idle, { 7018 } }, // back in command mode without a word why
    };
    ASSERT_EQ(station->initiate(station.events->handle(), 0, 3, ModemTransport::ModeDial, 0), 1);
    for (const Case& c : cases) {
        const uint16_t last = c.events.back();
        sim.setNextDialOutcome(0, c.outcome);
        ASSERT_EQ(station->dialCall(0, 'T', kServerNumber), 1);
        EXPECT_TRUE(station.events->waitFor(7014));
        for (uint16_t event : c.events) {
            const auto e
                = station.events->waitForAny({ 7012, 7016, 7017, 7018, 7021, 7022, 7024, 7025, 7027 });
            ASSERT_TRUE(e) << last;
            EXPECT_EQ(e->code, event) << last;
        }
        // From the event on, the call takes no messages: nothing would carry them.
        EXPECT_EQ(sendChat(*station), 0) << last;
        EXPECT_TRUE(eventually([&] { return !station->workerRunning(); }));
        EXPECT_FALSE(sim.dtr(0)); // the modem was hung up
        EXPECT_EQ(station->hangupCall(0), 1);
        EXPECT_FALSE(station->callInProgress());
        EXPECT_EQ(sendChat(*station), 1); // released: messages wait for the next call
    }
    // An unknown number: no carrier before the call connected.
    ASSERT_EQ(station->dialCall(0, 'T', "999"), 1);
    EXPECT_TRUE(station.events->waitFor(7022));
    EXPECT_TRUE(eventually([&] { return !station->workerRunning(); }));
    EXPECT_EQ(station->hangupCall(0), 1);
    // A modem that never says anything more of the dial: given up, the reason unknown.
    sim.setNextDialOutcome(0, O::Silent);
    ASSERT_EQ(station->dialCall(0, 'T', kServerNumber), 1);
    EXPECT_TRUE(advanceUntil(clock, 60000, [&] { return !station->workerRunning(); }));
    EXPECT_TRUE(station.events->waitFor(7020));
    EXPECT_FALSE(sim.dtr(0));
}

// The station's modem pulled out (its port hangs up and goes) at each phase of a dialled call. The
// clock never moves: the end comes from the port, not from a time-out. Each phase ends the call
// at once with its event, no failed read is posted for a port that is gone, and the operator's
// hang-up goes through.
class PulledOutModem : public ModemLink {
protected:
    void expectReleasedByHangup()
    {
        EXPECT_TRUE(eventually([&] { return !station->workerRunning(); }));
        EXPECT_EQ(station->hangupCall(0), 1);
        EXPECT_FALSE(station->callInProgress());
        EXPECT_EQ(station.count(7103, 0), 0);
    }
};

TEST_F(PulledOutModem, BeforeTheModemsFirstOk)
{
    sim.setMute(0, true);
    ASSERT_EQ(station->initiate(station.events->handle(), 0, 3, ModemTransport::ModeDial, 0), 1);
    std::atomic<bool> returned { false };
    std::atomic<bool> timedOut { false };
    std::thread puller([&] {
        if (eventually([&] { return !sim.commands(0).empty(); })) sim.unplug(0);
        // Unblocks a dial that waits for the modem's 30 s instead of seeing the port go.
        if (!eventually([&] { return returned.load(); }, 3000)) {
            timedOut.store(true);
            clock.advance(ModemTransport::kLineReplyLimitMs);
        }
    });
    EXPECT_EQ(station->dialCall(0, 'T', kServerNumber), 0);
    returned.store(true);
    puller.join();
    EXPECT_FALSE(timedOut.load());
    EXPECT_TRUE(station.events->waitFor(7003));
    expectReleasedByHangup();
}

TEST_F(PulledOutModem, WhileDialling)
{
    sim.setNextDialOutcome(0, SimulatedModems::Outcome::Silent);
    ASSERT_EQ(station->initiate(station.events->handle(), 0, 3, ModemTransport::ModeDial, 0), 1);
    ASSERT_EQ(station->dialCall(0, 'T', kServerNumber), 1);
    ASSERT_TRUE(eventually([&] { return !sim.dialled(0).empty(); }));
    sim.unplug(0);
    EXPECT_TRUE(station.events->waitFor(7020));
    EXPECT_FALSE(station.events->seen(6003)); // the call never connected
    expectReleasedByHangup();
}

TEST_F(PulledOutModem, DuringTheCall)
{
    connect();
    station.events->drain();
    sim.unplug(0);
    const auto end = station.events->waitForAny({ 6003, 7019 });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 6003);
    EXPECT_EQ(end->detail, 0);
    EXPECT_TRUE(station.events->waitFor(7019));
    EXPECT_EQ(sendChat(*station), 0);
    expectReleasedByHangup();
}

// The answering side's modem pulled out during a call: the link ends (6003 with 0) but the line
// stays armed, and when the modem is plugged back it is told to answer again and takes the next
// call.
TEST_F(PulledOutModem, AnsweringSideWaitsForItsModemToComeBack)
{
    connect();
    server.events->drain();
    sim.unplug(1);
    EXPECT_TRUE(waitForDetail(*server.events, 6003, 0));
    EXPECT_TRUE(eventually([&] { return !server->linkUp(); }));
    EXPECT_TRUE(station.events->waitFor(7019)); // the far end lost the call
    EXPECT_EQ(station->hangupCall(0), 1);
    ASSERT_TRUE(sim.plugBack(1));
    const auto answerCommands = [&] {
        int n = 0;
        for (const auto& command : sim.commands(1))
            n += command == "ATE0S0=2";
        return n;
    };
    ASSERT_TRUE(advanceUntil(clock, 1000, [&] { return answerCommands() == 2; }));
    EXPECT_TRUE(server->workerRunning());
    EXPECT_TRUE(server->callInProgress());
    ASSERT_EQ(station->dialCall(0, 'T', kServerNumber), 1);
    EXPECT_TRUE(station.events->waitFor(7026));
    EXPECT_TRUE(eventually([&] { return station->linkUp() && server->linkUp(); }));
    ASSERT_EQ(sendChat(*station, "de volta"), 1);
    EXPECT_EQ(serverChat(), "de volta");
    EXPECT_EQ(server.count(7103, 0), 0);
}

// An answering modem whose status lines cannot be read: its CONNECT brings the link up and its
// NO CARRIER takes it down, and it stays armed for the next call.
TEST_F(ModemLink, AnsweringLineWithoutStatusLinesFollowsTheModemsWords)
{
    sim.setStatusReadable(1, false);
    connect();
    EXPECT_TRUE(waitForDetail(*server.events, 6003, 1));
    ASSERT_EQ(sendChat(*station, "bom dia"), 1);
    EXPECT_EQ(serverChat(), "bom dia");
    server.events->drain();
    sim.dropLine();
    EXPECT_TRUE(waitForDetail(*server.events, 6003, 0));
    EXPECT_TRUE(eventually([&] { return !server->linkUp(); }));
    EXPECT_TRUE(server->workerRunning());
}

// The auto-answer command goes out as the modem is to read it: the command and its carriage
// return, and nothing after them.
TEST(ModemAnswerCommand, IsWrittenWithoutATrailingNul)
{
    const std::pair<int32_t, std::string> cases[] = { { 1, "ATE0S0=1\r" }, { 10, "ATE0S0=10\r" } };
    for (const auto& [rings, command] : cases) {
        SimulatedModems sim;
        ASSERT_TRUE(sim.ready());
        ManualClock clock;
        ModemSide server(sim, 1, clock);
        ASSERT_EQ(server->initiate(server.events->handle(), 0, rings, ModemTransport::ModeAnswer, 0), 1);
        ASSERT_TRUE(advanceUntil(clock, 1000, [&] { return !sim.commands(1).empty(); }));
        EXPECT_EQ(sim.commandBytes(1), bytesOf(command)) << rings;
    }
}

// A modem that reports the far end ringing: 7016 once, then the call connects.
TEST_F(ModemLink, RingbackIsPostedOnceBeforeTheCallConnects)
{
    sim.setReportsRingback(0, true);
    ASSERT_EQ(server->initiate(server.events->handle(), 0, 2, ModemTransport::ModeAnswer, 0), 1);
    ASSERT_TRUE(advanceUntil(clock, 1000, [&] { return hasCommand(1, "ATE0S0=2"); }));
    ASSERT_EQ(station->initiate(station.events->handle(), 0, 3, ModemTransport::ModeDial, 0), 1);
    ASSERT_EQ(station->dialCall(0, 'T', kServerNumber), 1);
    std::vector<uint16_t> progress;
    for (int i = 0; i < 3; ++i)
        if (const auto e = station.events->waitForAny({ 7014, 7016, 7026 })) progress.push_back(e->code);
    EXPECT_EQ(progress, (std::vector<uint16_t> { 7014, 7016, 7026 }));
    EXPECT_FALSE(station.events->seen(7016)); // two rings, one ring-back event
}

// Two cameras asked for are pulled in turn, one picture each time; after a stop for one, only the
// other is asked for.
TEST_F(ModemLink, TwoCamerasArePulledInTurnAndAStoppedOneIsAskedForNoMore)
{
    connect();
    server.codec.jpegBytes = 300;
    const Bytes bmp = tinyBitmap();
    // The server program: a picture of its camera for every request. Returns the camera asked
    // for, minus the camera of a stop, 0 when nothing came.
    auto serveNext = [&]() -> int {
        const auto e = server.events->waitForAny({ 7057, 7070 });
        if (!e) return 0;
        if (e->code == 7070) return -static_cast<int>(e->detail);
        const int camera = static_cast<int>(e->detail / 65536);
        const Bytes header = imagePayload(0, static_cast<uint8_t>(camera));
        server->sendData({ .command = CmdImage,
            .slot = static_cast<uint16_t>(camera),
            .header = header.data(),
            .data = bmp.data(),
            .length = static_cast<uint32_t>(bmp.size()) });
        return camera;
    };
    ASSERT_EQ(station->sendData({ .command = CmdImageRequest, .slot = 1, .quality = 20 }), 1);
    ASSERT_EQ(station->sendData({ .command = CmdImageRequest, .slot = 2, .quality = 20 }), 1);
    std::vector<int> asked;
    for (int i = 0; i < 6; ++i)
        asked.push_back(serveNext());
    EXPECT_EQ(asked, (std::vector<int> { 1, 2, 1, 2, 1, 2 }));
    EXPECT_TRUE(waitForDetail(*station.events, 7059, 1));
    EXPECT_TRUE(waitForDetail(*station.events, 7059, 2));

    ASSERT_EQ(station->sendData({ .command = CmdImageStop, .slot = 1 }), 1);
    int served = 0;
    while ((served = serveNext()) > 0) { } // what was asked before the stop
    ASSERT_EQ(served, -1);
    asked.clear();
    for (int i = 0; i < 4; ++i)
        asked.push_back(serveNext());
    EXPECT_EQ(asked, (std::vector<int> { 2, 2, 2, 2 }));
}

// A stop placed while the camera's picture is on its way: the picture still arrives and can be
// fetched, the stop follows it and no request for the camera comes after.
TEST_F(ModemLink, StopWhileAnImageIsOnItsWayLetsItArrive)
{
    connect();
    server.codec.jpegBytes = 3000;
    ASSERT_EQ(station->sendData({ .command = CmdImageRequest, .slot = 3, .quality = 20 }), 1);
    ASSERT_TRUE(waitForDetail(*server.events, 7057, 3 * 65536 + 20));
    ASSERT_EQ(station->sendData({ .command = CmdImageStop, .slot = 3 }), 1);
    const Bytes expected = imagePayload(3000, 7);
    const Bytes bmp = tinyBitmap();
    ASSERT_EQ(server->sendData({ .command = CmdImage,
                  .slot = 3,
                  .header = expected.data(),
                  .data = bmp.data(),
                  .length = static_cast<uint32_t>(bmp.size()) }),
        1);
    ASSERT_TRUE(waitForDetail(*station.events, 7059, 3));
    EXPECT_TRUE(waitForDetail(*server.events, 7070, 3));
    Bytes got(4000);
    uint32_t length = static_cast<uint32_t>(got.size());
    ASSERT_EQ(station->getData(CmdImage, 3, got.data(), &length), 1);
    got.resize(length);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(station->slots()[3].command, 0); // nothing left to ask for it again
}

// A write or a read that the port refuses is posted (7100, 7103) and the link goes on; the
// message whose frame could not be written is given up.
TEST_F(ModemLink, PortFailuresArePostedAndTheLinkGoesOn)
{
    connect();
    sim.failNextWrite(0);
    ASSERT_EQ(sendChat(*station, "perdida"), 1);
    EXPECT_TRUE(waitForDetail(*station.events, 7100, 0));
    sim.failNextRead(0);
    EXPECT_TRUE(waitForDetail(*station.events, 7103, 0));
    ASSERT_EQ(sendChat(*station, "chegou"), 1);
    EXPECT_EQ(serverChat(), "chegou");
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

// A frame that breaks off in the middle does not swallow the enquiry behind it: the enquiry is
// answered at once, not at the next one three seconds later.
TEST_F(RawPeerLink, EnquiryAfterAFrameThatBrokeOffIsAnsweredAtOnce)
{
    const Bytes chunk = frame(CmdImage, 45060, 2, imagePayload(20480 - 60, 1), false);
    Bytes wire(chunk.begin(), chunk.begin() + 5000);
    append(wire, linkFrame(CmdEnq, 0x05));
    peer.write(wire);
    EXPECT_TRUE(peer.readUntil(linkFrame(CmdAck, 0x06)));
    EXPECT_TRUE(station.events->waitFor(7055));
}

// Chunks 1, 1 and 3 of a picture whose chunk 2 was lost are not put together as a picture: the
// repeated chunk is answered and not added. The whole picture sent next arrives as it was sent.
TEST_F(RawPeerLink, RepeatedChunkDoesNotStandInForALostOne)
{
    const std::vector<Bytes> broken = imageChunks(imagePayload(45000, 1), 2);
    const Bytes image = imagePayload(45000, 2);
    const std::vector<Bytes> whole = imageChunks(image, 2);
    const Bytes ack = linkFrame(CmdAck, 0x06);
    int acks = 0;
    for (const Bytes* c : { &broken[0], &broken[0], &broken[2], &whole[0], &whole[1], &whole[2] }) {
        peer.write(*c);
        ASSERT_TRUE(eventually([&] {
            peer.readWaiting();
            return peer.occurrences(ack) > acks;
        }));
        ++acks;
    }
    ASSERT_TRUE(waitForDetail(*station.events, 7059, 2));
    EXPECT_FALSE(station.events->seen(7059)); // one picture, not two
    Bytes got(50000);
    uint32_t length = 50000;
    ASSERT_EQ(station->getData(CmdImage, 2, got.data(), &length), 1);
    got.resize(length);
    EXPECT_EQ(got, image);
}

// A picture given up is asked for again a moment later, so that it costs one picture and not the
// camera: the request for camera 3 goes out again after each way a picture is given up.
class GivenUpPicture : public RawPeerLink {
protected:
    const Bytes request = frame(CmdImageRequest, 1, 3, Bytes { 20 }, false);
    const Bytes firstChunk = [] {
        const Bytes image = imagePayload(45000, 3);
        return frame(CmdImage, 45060, 3, Bytes(image.begin(), image.begin() + 20480), false);
    }();

    int requests()
    {
        peer.readWaiting();
        return peer.occurrences(request);
    }
    // The station asks for camera 3 and gets its first chunk; it answers and asks for the next.
    void firstChunkArrives()
    {
        ASSERT_EQ(station->sendData({ .command = CmdImageRequest, .slot = 3, .quality = 20 }), 1);
        ASSERT_TRUE(peer.readUntil(request));
        peer.write(firstChunk);
        ASSERT_TRUE(eventually([&] { return requests() == 2; }));
    }
    // After the station has the reply it waited for, the request comes again within a few
    // seconds of the link's clock.
    void askedAgain(int before)
    {
        ASSERT_TRUE(station.events->waitFor(7051)); // the answer to what the station sent last
        EXPECT_TRUE(advanceUntil(clock, 500, [&] { return requests() > before; }));
    }
};

TEST_F(GivenUpPicture, WhenTheRestNeverCame)
{
    firstChunkArrives();
    // The rest never comes: the station asks the peer, which answers.
    ASSERT_TRUE(advanceUntil(clock, 10000, [&] { return peer.readUntil(linkFrame(CmdEnq, 0x05), 0); }));
    peer.write(linkFrame(CmdAck, 0x06));
    askedAgain(2);
}

TEST_F(GivenUpPicture, WhenThePeerRefusedTheRequest)
{
    ASSERT_EQ(station->sendData({ .command = CmdImageRequest, .slot = 3, .quality = 20 }), 1);
    ASSERT_TRUE(peer.readUntil(request));
    peer.write(linkFrame(CmdNack, 0x15));
    ASSERT_TRUE(station.events->waitFor(7053));
    EXPECT_TRUE(advanceUntil(clock, 500, [&] { return requests() > 1; }));
}

TEST_F(GivenUpPicture, WhenThePeerAskedInTheMiddleOfIt)
{
    firstChunkArrives();
    peer.write(linkFrame(CmdEnq, 0x05)); // the peer gave up its picture
    ASSERT_TRUE(station.events->waitFor(7055));
    EXPECT_TRUE(advanceUntil(clock, 500, [&] { return requests() > 2; }));
}

// Chunks that answer no request of the station's: one still on its way when the station gave up
// waiting and enquired, and a picture sent twice. Neither is joined to the next picture nor shown
// again.
class UnaskedChunks : public RawPeerLink {
protected:
    const Bytes request = frame(CmdImageRequest, 1, 3, Bytes { 20 }, false);

    int requests()
    {
        peer.readWaiting();
        return peer.occurrences(request);
    }
    void ask()
    {
        ASSERT_EQ(station->sendData({ .command = CmdImageRequest, .slot = 3, .quality = 20 }), 1);
        ASSERT_TRUE(peer.readUntil(request));
    }
    // Each chunk answers the request before it; the station asks again after each.
    void sendAsked(const std::vector<Bytes>& chunks)
    {
        for (const Bytes& c : chunks) {
            const int before = requests();
            peer.write(c);
            if (&c != &chunks.back()) {
                ASSERT_TRUE(eventually([&] { return requests() > before; }));
            }
        }
    }
    Bytes fetched()
    {
        Bytes got(70000);
        uint32_t length = 70000;
        if (station->getData(CmdImage, 3, got.data(), &length) != 1) return {};
        got.resize(length);
        return got;
    }
};

// Pictures of one length, a whole number of chunks: a late third chunk taken as the first of the
// next picture would make a whole-looking picture of two.
TEST_F(UnaskedChunks, LateChunkIsNotJoinedToTheNextPicture)
{
    const std::vector<Bytes> a = imageChunks(imagePayload(3 * 20480 - 60, 1), 3);
    const Bytes b = imagePayload(3 * 20480 - 60, 2);
    ask();
    sendAsked({ a[0], a[1] });
    ASSERT_TRUE(advanceUntil(clock, 10000, [&] { return peer.readUntil(linkFrame(CmdEnq, 0x05), 0); }));
    Bytes late = a[2];
    append(late, linkFrame(CmdAck, 0x06)); // the answer to the enquiry comes behind it
    const int before = requests();
    peer.write(late);
    ASSERT_TRUE(station.events->waitFor(7051));
    ASSERT_TRUE(advanceUntil(clock, 500, [&] { return requests() > before; })); // asked again
    sendAsked(imageChunks(b, 3));
    ASSERT_TRUE(waitForDetail(*station.events, 7059, 3));
    EXPECT_EQ(fetched(), b);
    EXPECT_FALSE(station.events->seen(7059));
}

TEST_F(UnaskedChunks, PictureSentTwiceIsShownOnce)
{
    const Bytes p = frame(CmdImage, 360, 3, imagePayload(300, 4), false);
    const Bytes q = imagePayload(300, 5);
    ask();
    Bytes twice = p;
    append(twice, p);
    peer.write(twice);
    ASSERT_TRUE(waitForDetail(*station.events, 7059, 3));
    ASSERT_TRUE(eventually([&] { return requests() == 2; }));
    peer.write(frame(CmdImage, 360, 3, q, false));
    ASSERT_TRUE(waitForDetail(*station.events, 7059, 3));
    EXPECT_EQ(fetched(), q);
    EXPECT_FALSE(station.events->seen(7059));
}

// A line whose status lines cannot be read (a pseudo-terminal, some USB modems) never shows the
// carrier: the end of its calls must come through all the same.
class DeafLineLink : public RawPeerLink {
protected:
    void SetUp() override
    {
        sim.setStatusReadable(0, false);
        RawPeerLink::SetUp();
    }
};

// A silent peer: the link is given up after its enquiries, and that ends the link for the caller.
TEST_F(DeafLineLink, GivenUpLinkPostsTheCarrierGone)
{
    ASSERT_EQ(sendChat(*station, "alguem?"), 1);
    ASSERT_TRUE(peer.readUntil(bytesOf("alguem?")));
    EXPECT_TRUE(advanceUntil(
        clock, 1000, [&] { return !station->workerRunning(); }, 40));
    EXPECT_TRUE(waitForDetail(*station.events, 6003, 0));
    EXPECT_EQ(sendChat(*station), 0);
    EXPECT_FALSE(station->linkUp());
}

// The far end hangs up an idle call: the modem's NO CARRIER ends it at once, and the call takes
// no more messages.
TEST_F(DeafLineLink, NoCarrierFromTheModemEndsTheCall)
{
    sim.dropLine();
    EXPECT_TRUE(waitForDetail(*station.events, 6003, 0));
    EXPECT_TRUE(station.events->waitFor(7019));
    EXPECT_EQ(sendChat(*station), 0);
    EXPECT_TRUE(eventually([&] { return !station->workerRunning(); }));
    EXPECT_EQ(station->hangupCall(0), 1);
}

// The modem's words are read between frames only: chats whose text spells the modem's NO CARRIER
// are chats, and the call goes on.
TEST_F(DeafLineLink, NoCarrierInsideAFrameIsData)
{
    for (const std::string text : { "NO CARRIER\r\n", "\r\nNO CARRIER\r\n", "oi\rNO CARRIER\r" }) {
        peer.write(frame(CmdChat, static_cast<uint32_t>(text.size()), 34, bytesOf(text), false));
        ASSERT_TRUE(station.events->waitFor(7067));
        Bytes got(100);
        uint32_t length = 100;
        ASSERT_EQ(station->getData(CmdChat, 33, got.data(), &length), 1);
        EXPECT_EQ(std::string(got.begin(), got.begin() + length), text);
    }
    EXPECT_FALSE(station.events->seen(6003));
    EXPECT_FALSE(station.events->seen(7019));
    EXPECT_TRUE(station->linkUp());
    ASSERT_EQ(sendChat(*station, "ainda aqui"), 1);
    EXPECT_TRUE(peer.readUntil(bytesOf("ainda aqui")));
}

} // namespace
} // namespace qz::test
