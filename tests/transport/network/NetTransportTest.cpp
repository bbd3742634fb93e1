#include "transport/network/NetTransport.h"
#include "transport/network/NetKit.h"
#include "transport/network/PreparedJpegCodec.h"
#include "transport/network/SlowLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <set>

namespace qz {
namespace {

using test::Bytes;
using test::bytesOf;
using test::EventWindow;
using test::RawListener;
using test::RawPeer;

using test::PreparedJpegCodec;
using test::bitmapFor;

// net.core.wmem_max of a stock system: a socket that asks for more gets about 416 KB, less than a
// large picture.
constexpr uint32_t kStockSendBufferLimit = 212'992;

// One transport with its caller's window; ticks are driven by the test.
struct Side {
    explicit Side(NetTransport::Options o = {})
        : net(withTestDefaults(o))
        , events(net.eventMessage())
    {
    }
    static NetTransport::Options withTestDefaults(NetTransport::Options o)
    {
        o.tickMs = 0;
        o.lowPriority = false;
        return o;
    }
    // Runs n timer steps and waits until the worker has run them.
    void tick(uint32_t n = 1)
    {
        const uint64_t target = net.ticksRun() + n;
        net.runTicks(n);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (net.ticksRun() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GE(net.ticksRun(), target);
    }
    bool startServer()
    {
        if (net.initiate(events.handle(), "", 0, 1, 1) != 1) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (net.listeningPort() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return net.listeningPort() != 0;
    }
    std::optional<intptr_t> startClient(uint16_t port, uint32_t txEvents = 1)
    {
        if (net.initiate(events.handle(), "127.0.0.1", port, 2, txEvents) != 1) return std::nullopt;
        return events.waitFor(7026);
    }
    Bytes fetch(uint16_t command, uint16_t slot, uint32_t socket = 0)
    {
        Bytes out(2'000'000);
        uint32_t length = static_cast<uint32_t>(out.size());
        if (net.getData(command, slot, socket, out.data(), &length) != 1) return {};
        out.resize(length);
        return out;
    }
    int16_t sendRing(uint16_t command, const Bytes& data, uint32_t socket = 0, uint16_t value = 0)
    {
        return net.sendData({ .command = command,
            .slot = 0,
            .data = data.data(),
            .length = static_cast<uint32_t>(data.size()),
            .heightOrValue = value,
            .socket = socket });
    }
    // A packed bitmap for a camera slot, turned into a picture by the codec.
    int16_t sendPicture(uint16_t slot, const Bytes& bmp)
    {
        return net.sendData({ .command = CmdImage,
            .slot = slot,
            .data = bmp.data(),
            .length = static_cast<uint32_t>(bmp.size()) });
    }
    int16_t request(uint8_t camera, uint8_t quality)
    {
        return net.sendData({ .command = CmdImageRequest, .slot = camera, .length = 1, .quality = quality });
    }

    NetTransport net;
    EventWindow events;
};

// Hands the server a picture of the given size for each of the first cameras, runs its worker
// through them and waits until a peer first refuses a send (a minute at most).
void sendUntilARefusal(Side& server, uint16_t cameras, size_t pictureBytes)
{
    const Bytes bmp = bitmapFor(pictureBytes);
    for (uint16_t cam = 1; cam <= cameras; ++cam)
        ASSERT_EQ(server.sendPicture(cam, bmp), 1);
    server.net.runTicks(cameras);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.net.refusedSends() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

// A client's bytes read back as its transport would: the pictures that arrived whole, in order,
// the other messages, and what the receiver had to refuse or skip.
struct Received {
    std::vector<Bytes> pictures;
    size_t chats = 0;
    size_t keepAlives = 0;
    uint64_t refused = 0;
    uint64_t badChecksums = 0;
    uint64_t skippedBytes = 0;
};

Received picturesIn(const Bytes& wire)
{
    Received r;
    test::RecordingSink sink;
    SlotTable slots(kNetworkParams);
    FrameReceiver rx(kNetworkParams, slots, sink);
    ReceiveBuffer buffer(kNetworkParams.rxBufferSize);
    for (size_t at = 0; at < wire.size();) {
        auto space = buffer.space(24576);
        const size_t n = std::min(space.size(), wire.size() - at);
        std::memcpy(space.data(), wire.data() + at, n);
        buffer.added(static_cast<uint32_t>(n));
        at += n;
        const size_t before = sink.with(7059).size();
        rx.receive(buffer, {}, nullptr);
        const auto done = sink.with(7059);
        for (size_t k = before; k < done.size(); ++k) {
            Bytes out(2'000'000);
            uint32_t length = static_cast<uint32_t>(out.size());
            if (slots.fetch(CmdImage, static_cast<uint32_t>(done[k].detail), out.data(), &length) != 1)
                continue;
            out.resize(length);
            r.pictures.push_back(std::move(out));
        }
    }
    r.chats = sink.with(7067).size();
    r.keepAlives = sink.with(7051).size();
    r.refused = rx.stats().refused.load();
    r.badChecksums = rx.stats().badChecksums.load();
    r.skippedBytes = rx.stats().skippedBytes.load();
    return r;
}

// What a station sends first: a server keeps only clients that sent it.
void identify(const RawPeer& peer, Side& server)
{
    const Bytes ident = bytesOf("<Vespra 7.40.0110>");
    peer.write(test::frame(CmdAppIdent, static_cast<uint32_t>(ident.size()), 65, ident));
    ASSERT_TRUE(server.events.waitFor(7061));
}

// Reads what a peer is sent on a thread of its own, at most bytesPerSecond (0: as it comes).
class Reader {
public:
    Reader(const RawPeer& peer, size_t bytesPerSecond)
        : thread_([this, fd = peer.fd(), bytesPerSecond] { run(fd, bytesPerSecond); })
    {
    }
    ~Reader() { stop(); }
    size_t size() const { return got_.load(); }
    bool closed() const { return closed_.load(); }
    // Waits until n bytes came; false when the connection closed before, or nothing came for a
    // time no machine however busy takes.
    bool waitFor(size_t n) const
    {
        return waitUntil([n](const Bytes& wire) { return wire.size() >= n; });
    }
    // Waits until the bytes read so far end with these.
    bool waitForEnd(const Bytes& last) const
    {
        return waitUntil([&last](const Bytes& wire) {
            return wire.size() >= last.size()
                && std::equal(last.begin(), last.end(), wire.end() - last.size());
        });
    }
    Bytes stop()
    {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        return wire_;
    }

private:
    template <class Done> bool waitUntil(Done done) const
    {
        std::unique_lock lock(m_);
        for (;;) {
            if (done(wire_)) return true;
            const size_t seen = wire_.size();
            if (closed_.load() || stop_.load()) return false;
            if (!grew_.wait_for(
                    lock, std::chrono::seconds(30), [&] { return wire_.size() != seen || closed_.load(); }))
                return false;
        }
    }
    void run(int fd, size_t rate)
    {
        const auto start = std::chrono::steady_clock::now();
        uint8_t buf[65536];
        size_t read = 0; // this thread's count: wire_ changes only here
        while (!stop_.load()) {
            size_t want = sizeof buf;
            if (rate > 0) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                                    .count();
                const size_t allowed = rate * static_cast<size_t>(ms) / 1000;
                if (allowed <= read) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                want = std::min<size_t>({ want, allowed - read, 4096 });
            }
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, want, 0);
            {
                std::lock_guard lock(m_);
                if (n <= 0) {
                    closed_.store(true);
                } else {
                    wire_.insert(wire_.end(), buf, buf + n);
                    read = wire_.size();
                    got_.store(read);
                }
            }
            grew_.notify_all();
            if (n <= 0) return;
        }
    }

    mutable std::mutex m_;
    mutable std::condition_variable grew_;
    Bytes wire_;
    std::atomic<size_t> got_ { 0 };
    std::atomic<bool> stop_ { false };
    std::atomic<bool> closed_ { false };
    std::thread thread_;
};

// A server-mode and a client-mode transport in one process: a request subscribes the client, an
// image of 60 + 50,000 bytes arrives whole with one 7059, and chat goes both ways.
TEST(NetTransport, ClientAndServerExchangeImagesAndChat)
{
    PreparedJpegCodec codec;
    Side server({ .codec = &codec });
    Side client;
    ASSERT_TRUE(server.startServer());
    const auto clientSocket = client.startClient(server.net.listeningPort());
    ASSERT_TRUE(clientSocket);
    const auto serverSocket = server.events.waitFor(7026);
    ASSERT_TRUE(serverSocket);
    EXPECT_NE(*clientSocket, 0);
    EXPECT_NE(*serverSocket, 0);

    ASSERT_EQ(client.request(3, 50), 1);
    client.tick();
    EXPECT_EQ(client.events.waitFor(7056), 1);
    EXPECT_EQ(server.events.waitFor(7057), 3 * 65536 + 50);
    EXPECT_EQ(server.net.clientTable().indexOf(static_cast<uint32_t>(*serverSocket)), 0);

    Bytes jpeg = test::imagePayload(50000 - 60);
    jpeg[100] = '-';
    jpeg[101] = '~';
    codec.jpeg = jpeg;
    const Bytes header(60, 'h');
    const Bytes bmp = bitmapFor(jpeg.size());
    ASSERT_EQ(server.net.sendData({ .command = CmdImage,
                  .slot = 3,
                  .header = header.data(),
                  .data = bmp.data(),
                  .length = static_cast<uint32_t>(bmp.size()),
                  .quality = 50 }),
        1);
    server.tick();
    EXPECT_EQ(server.events.waitFor(7058), 50060);
    EXPECT_EQ(client.events.waitFor(7059), 3);
    Bytes expected = header;
    jpeg[100] = ','; // escaped on the way out, not back
    expected.insert(expected.end(), jpeg.begin(), jpeg.end());
    EXPECT_EQ(client.fetch(CmdImage, 3), expected);
    EXPECT_FALSE(client.events.seen(7059)); // once, after the last frame

    ASSERT_EQ(client.sendRing(CmdChat, bytesOf("ola servidor")), 1);
    client.tick();
    EXPECT_EQ(server.events.waitFor(7067), *serverSocket);
    EXPECT_EQ(server.fetch(CmdChat, 33, static_cast<uint32_t>(*serverSocket)), bytesOf("ola servidor"));
    ASSERT_EQ(server.sendRing(CmdChat, bytesOf("ola estacao"), static_cast<uint32_t>(*serverSocket)), 1);
    server.tick();
    EXPECT_EQ(client.events.waitFor(7067), *clientSocket);
    EXPECT_EQ(client.fetch(CmdChat, 33), bytesOf("ola estacao"));

    ASSERT_EQ(client.net.sendData({ .command = CmdImageStop, .slot = 3, .length = 1 }), 1);
    client.tick();
    EXPECT_EQ(server.events.waitFor(7070), 3);
    EXPECT_FALSE(server.net.clientTable().anySubscribed(3));
    EXPECT_EQ(server.sendPicture(3, bmp), 4);

    EXPECT_EQ(client.net.finish(), 1);
    EXPECT_EQ(server.events.waitFor(7019), *serverSocket);
}

// An image goes only to the clients that asked for its camera; with nobody asking the send
// returns 4 and places nothing.
TEST(NetTransport, ImagesFollowSubscriptions)
{
    PreparedJpegCodec codec;
    codec.jpeg = test::imagePayload(1000);
    Side server({ .codec = &codec });
    Side wants, other;
    ASSERT_TRUE(server.startServer());
    ASSERT_TRUE(wants.startClient(server.net.listeningPort()));
    ASSERT_TRUE(other.startClient(server.net.listeningPort()));
    ASSERT_TRUE(server.events.waitFor(7026));
    ASSERT_TRUE(server.events.waitFor(7026));

    const Bytes bmp = bitmapFor(codec.jpeg.size());
    const OutgoingMessage image {
        .command = CmdImage, .slot = 5, .data = bmp.data(), .length = static_cast<uint32_t>(bmp.size())
    };
    EXPECT_EQ(server.net.sendData(image), 4);
    ASSERT_EQ(wants.request(5, 20), 1);
    wants.tick();
    ASSERT_TRUE(server.events.waitFor(7057));
    ASSERT_EQ(server.net.sendData(image), 1);
    server.tick();
    ASSERT_EQ(server.sendRing(CmdChat, bytesOf("all")), 1);
    server.tick();
    EXPECT_EQ(wants.events.waitFor(7059), 5);
    ASSERT_TRUE(other.events.waitFor(7067));
    EXPECT_FALSE(other.events.seen(7059));
    EXPECT_TRUE(wants.events.waitFor(7067));
}

// 750 silent ticks place a keep-alive (18 bytes on the line); 750 more without a byte received
// post 7022. Anything received restarts the count.
TEST(NetTransport, ClientKeepAlive)
{
    RawListener listener;
    Side client;
    ASSERT_EQ(client.net.initiate(client.events.handle(), "127.0.0.1", listener.port(), 2, 0), 1);
    RawPeer server = listener.accept();
    const auto socket = client.events.waitFor(7026);
    ASSERT_TRUE(socket);

    client.tick(749);
    client.tick(1); // the 750th places the keep-alive
    EXPECT_TRUE(server.quiet());
    client.tick(1); // the next sends it
    EXPECT_EQ(server.read(18), test::frame(CmdKeepAlive, 2, 65, test::valued(0)));
    client.tick(748);
    EXPECT_FALSE(client.events.seen(7022));
    client.tick(1);
    EXPECT_EQ(client.events.waitFor(7022), *socket);

    // Received data in between: no 7022 at the 750th tick, another keep-alive instead.
    client.tick(750);
    client.tick(1);
    EXPECT_EQ(server.read(18).size(), 18u);
    server.write(test::frame(CmdChat, 2, 0, bytesOf("hi")));
    ASSERT_TRUE(client.events.waitFor(7067));
    client.tick(750);
    EXPECT_FALSE(client.events.seen(7022));
    client.tick(1);
    EXPECT_EQ(server.read(18).size(), 18u);
}

// A server answers each keep-alive with one of its own to the same socket, and posts 7051.
TEST(NetTransport, ServerAnswersKeepAlive)
{
    Side server;
    ASSERT_TRUE(server.startServer());
    RawPeer peer = RawPeer::connectTo(server.net.listeningPort());
    ASSERT_TRUE(server.events.waitFor(7026));
    peer.write(test::frame(CmdKeepAlive, 2, 70, test::valued(0)));
    EXPECT_EQ(server.events.waitFor(7051), 0);
    server.tick();
    EXPECT_EQ(server.events.waitFor(7050), 2);
    const Bytes answer = peer.read(18);
    ASSERT_EQ(answer.size(), 18u);
    EXPECT_EQ(readFrameHeader(answer.data()).command, CmdKeepAlive);
}

// One client's keep-alives cost the others nothing. However many it sends between two ticks, it
// gets one answer at the next tick, beside the slot the tick sends; the ring keeps its room for
// the server program's own messages. Each round the client sends its keep-alives, then the server
// places a message for every client and a picture, one tick each: the two clients that asked for
// the camera get every picture and every message, and the one sending keep-alives every message
// and an answer a round.
TEST(NetTransport, KeepAlivesOfOneClientCostTheOthersNothing)
{
    for (const int perRound : { 1, 100 }) {
        SCOPED_TRACE(testing::Message() << perRound << " keep-alives a round");
        PreparedJpegCodec codec;
        codec.jpeg = test::imagePayload(20'000);
        const Bytes bmp = bitmapFor(codec.jpeg.size());
        Side server({ .codec = &codec });
        ASSERT_TRUE(server.startServer());
        RawPeer first = RawPeer::connectTo(server.net.listeningPort());
        RawPeer second = RawPeer::connectTo(server.net.listeningPort());
        RawPeer sender = RawPeer::connectTo(server.net.listeningPort());
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(server.events.waitFor(7026));
        for (const RawPeer* p : { &first, &second }) {
            p->write(test::frame(CmdImageRequest, 1, 1, { 50 }));
            ASSERT_TRUE(server.events.waitFor(7057));
        }
        Reader firstReader(first, 0), secondReader(second, 0), senderReader(sender, 0);
        Bytes keepAlives;
        for (int k = 0; k < perRound; ++k)
            test::append(keepAlives, test::frame(CmdKeepAlive, 2, 70, { 0, 0 }));
        const Bytes text = bytesOf("para todos");
        const size_t chatWire = kHeaderEnd + text.size() + 4;
        const size_t pictureWire = codec.jpeg.size() + kNetworkParams.frameOverhead();
        constexpr size_t kRounds = 10;
        for (size_t round = 1; round <= kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            const uint64_t handled = server.net.receiveStats().frames.load();
            sender.write(keepAlives);
            ASSERT_TRUE(server.events.waitFor(7051));
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (server.net.receiveStats().frames.load() < handled + perRound
                && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
            ASSERT_EQ(server.net.receiveStats().frames.load(), handled + perRound);
            ASSERT_EQ(server.sendRing(CmdChat, text), 1);
            server.tick();
            ASSERT_EQ(server.sendPicture(1, bmp), 1);
            server.tick();
            ASSERT_TRUE(server.events.waitFor(7058));
            // The clients read what they were sent before the next picture comes.
            for (const Reader* r : { &firstReader, &secondReader })
                ASSERT_TRUE(r->waitFor(round * (chatWire + pictureWire))) << r->size();
        }
        for (Reader* r : { &firstReader, &secondReader }) {
            const Received got = picturesIn(r->stop());
            EXPECT_EQ(got.pictures, std::vector<Bytes>(kRounds, codec.jpeg));
            EXPECT_EQ(got.chats, kRounds);
            EXPECT_EQ(got.keepAlives, 0u);
            EXPECT_EQ(got.skippedBytes, 0u);
        }
        ASSERT_TRUE(senderReader.waitFor(kRounds * (chatWire + 18)));
        const Received answers = picturesIn(senderReader.stop());
        EXPECT_EQ(answers.chats, kRounds);
        EXPECT_EQ(answers.keepAlives, kRounds);
        EXPECT_TRUE(answers.pictures.empty());
        EXPECT_FALSE(server.events.seen(7000));
    }
}

// However fast the server program fills the ring, each tick still sends a picture beside the
// ring's message, and every message the ring took goes out, in turn. The ring is full from the
// start and is filled again after every tick: the client gets a picture each tick, and once the
// ring is left alone, every message.
TEST(NetTransport, AFullRingLeavesThePicturesTheirTicks)
{
    PreparedJpegCodec codec;
    codec.jpeg = test::imagePayload(20'000);
    const Bytes bmp = bitmapFor(codec.jpeg.size());
    Side server({ .codec = &codec });
    ASSERT_TRUE(server.startServer());
    RawPeer client = RawPeer::connectTo(server.net.listeningPort());
    ASSERT_TRUE(server.events.waitFor(7026));
    client.write(test::frame(CmdImageRequest, 1, 1, { 50 }));
    ASSERT_TRUE(server.events.waitFor(7057));
    Reader reader(client, 0);
    const Bytes text = bytesOf("mensagem");
    size_t placed = 0;
    while (server.sendRing(CmdChat, text) == 1)
        ++placed;
    ASSERT_EQ(placed, 64u);
    const size_t chatWire = kHeaderEnd + text.size() + 4;
    const size_t pictureWire = codec.jpeg.size() + kNetworkParams.frameOverhead();
    constexpr size_t kTicks = 10;
    for (size_t k = 1; k <= kTicks; ++k) {
        SCOPED_TRACE(testing::Message() << "tick " << k);
        ASSERT_EQ(server.sendPicture(1, bmp), 1);
        server.tick();
        ASSERT_EQ(server.sendRing(CmdChat, text), 1);
        ++placed;
        // The client reads what the tick sent before the next picture comes.
        ASSERT_TRUE(reader.waitFor(k * (chatWire + pictureWire))) << reader.size();
        client.acknowledgeNow();
    }
    server.tick(static_cast<uint32_t>(placed));
    ASSERT_TRUE(reader.waitFor(placed * chatWire + kTicks * pictureWire)) << reader.size();
    const Received got = picturesIn(reader.stop());
    EXPECT_EQ(got.pictures, std::vector<Bytes>(kTicks, codec.jpeg));
    EXPECT_EQ(got.chats, placed);
    EXPECT_EQ(got.skippedBytes, 0u);
}

// A flood of keep-alives leaves one event waiting for the server program, not one each: the event
// says only that one came. The client still gets its one answer at the next tick, and an event
// after the flood comes on its own.
TEST(NetTransport, AFloodOfKeepAlivesQueuesOneEvent)
{
    Side server;
    ASSERT_TRUE(server.startServer());
    RawPeer sender = RawPeer::connectTo(server.net.listeningPort());
    const auto socket = server.events.waitFor(7026);
    ASSERT_TRUE(socket);
    constexpr size_t kFlood = 5000;
    Bytes flood;
    for (size_t k = 0; k < kFlood; ++k)
        test::append(flood, test::frame(CmdKeepAlive, 2, 70, { 0, 0 }));
    sender.write(flood);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.net.receiveStats().frames.load() < kFlood && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(server.net.receiveStats().frames.load(), kFlood);
    sender.write(test::frame(CmdChat, 2, 70, bytesOf("oi")));
    EXPECT_EQ(server.events.waitFor(7067), *socket);
    const auto events = server.events.drain();
    EXPECT_EQ(std::count(events.begin(), events.end(), test::Event { 7051, 0 }), 1);
    server.tick();
    const Received answers = picturesIn(sender.read(18));
    EXPECT_EQ(answers.keepAlives, 1u);
    EXPECT_TRUE(sender.quiet());
}

// A client that reads nothing while it sends keep-alives gets no pile of answers: while one still
// waits beside its socket (behind a large picture, with the send buffer of a stock system), the
// keep-alives that come are answered by it. Once the client reads, it finds the picture and one
// answer.
TEST(NetTransport, KeepAliveAnswersDoNotPileUpForAClientThatDoesNotRead)
{
    PreparedJpegCodec codec;
    codec.jpeg = test::imagePayload(1'200'000);
    ManualClock clock; // stands still: the client is not given up
    Side server({ .clock = &clock, .codec = &codec, .sendBufferLimit = kStockSendBufferLimit });
    ASSERT_TRUE(server.startServer());
    RawPeer peer = RawPeer::connectTo(server.net.listeningPort(), 4096);
    ASSERT_TRUE(server.events.waitFor(7026));
    peer.write(test::frame(CmdImageRequest, 1, 1, { 50 }));
    ASSERT_TRUE(server.events.waitFor(7057));
    ASSERT_EQ(server.sendPicture(1, bitmapFor(codec.jpeg.size())), 1);
    server.tick();
    ASSERT_TRUE(server.events.waitFor(7058));
    for (int round = 0; round < 10; ++round) {
        peer.write(test::frame(CmdKeepAlive, 2, 70, { 0, 0 }));
        ASSERT_TRUE(server.events.waitFor(7051));
        server.tick();
    }
    // A message after all that comes last.
    const Bytes last = bytesOf("por fim");
    ASSERT_EQ(server.sendRing(CmdChat, last), 1);
    server.tick();
    Reader reader(peer, 0);
    ASSERT_TRUE(reader.waitForEnd(test::frame(
        CmdChat, static_cast<uint32_t>(last.size()), static_cast<uint8_t>(kNetworkParams.ringFirst), last)));
    const Received got = picturesIn(reader.stop());
    EXPECT_EQ(got.pictures, std::vector<Bytes> { codec.jpeg });
    EXPECT_EQ(got.keepAlives, 1u);
    EXPECT_EQ(got.chats, 1u);
}

class FixedResolver : public net::Resolver {
public:
    explicit FixedResolver(int error)
        : error_(error)
    {
    }
    int resolve(const std::string&, uint16_t, sockaddr_in&) override { return error_; }

private:
    int error_;
};

// A resolver that answers only when the test lets it.
class HeldResolver : public net::Resolver {
public:
    explicit HeldResolver(uint16_t port)
        : port_(port)
    {
    }
    int resolve(const std::string&, uint16_t, sockaddr_in& out) override
    {
        entered.store(true);
        while (!released.load())
            std::this_thread::yield();
        out = {};
        out.sin_family = AF_INET;
        out.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        out.sin_port = htons(port_);
        answered.store(true);
        return 0;
    }
    std::atomic<bool> entered { false };
    std::atomic<bool> released { false };
    std::atomic<bool> answered { false };

private:
    uint16_t port_;
};

// A finish while the host name is still being looked up returns without waiting for the answer;
// the attempt ends with 7000 (10060, the look-up took too long) and the late answer connects
// nowhere.
TEST(NetTransport, FinishDuringLookUpDoesNotWaitForIt)
{
    RawListener listener;
    HeldResolver resolver(listener.port());
    Side client({ .resolver = &resolver });
    ASSERT_EQ(client.net.initiate(client.events.handle(), "slow.example", listener.port(), 2, 0), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!resolver.entered.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(resolver.entered.load());

    auto finished = std::async(std::launch::async, [&client] { return client.net.finish(); });
    const bool returned
        = finished.wait_for(std::chrono::milliseconds(test::kEventWaitMs)) == std::future_status::ready;
    resolver.released.store(true);
    EXPECT_TRUE(returned) << "the finish waited for the look-up";
    EXPECT_EQ(finished.get(), 1);
    EXPECT_EQ(client.events.waitFor(7000), net::kTimedOut);
    while (!resolver.answered.load())
        std::this_thread::yield();
    EXPECT_FALSE(client.events.seen(7026));
    EXPECT_FALSE(client.net.workerRunning());
}

size_t threadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Fifty finishes during slow look-ups leave one look-up behind, not fifty: each connect while it
// runs waits for it. None of the attempts connects, not even once the resolver answers.
TEST(NetTransport, FinishesDuringLookUpsLeaveOneBehind)
{
    RawListener listener;
    HeldResolver resolver(listener.port());
    Side client({ .resolver = &resolver });
    const size_t before = threadCount();
    for (uint64_t i = 1; i <= 50; ++i) {
        ASSERT_EQ(client.net.initiate(client.events.handle(), "slow.example", listener.port(), 2, 0), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client.net.lookUpsAsked() < i && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(client.net.lookUpsAsked(), i);
        EXPECT_EQ(client.net.finish(), 1);
        EXPECT_EQ(client.events.waitFor(7000), net::kTimedOut);
    }
    const size_t after = threadCount();
    resolver.released.store(true);
    EXPECT_LE(after, before + 2) << "threads before: " << before;
    while (!resolver.answered.load())
        std::this_thread::yield();
    EXPECT_FALSE(client.events.seen(7026));
    EXPECT_FALSE(listener.accept(200).fd() >= 0);
}

// A refused port and a name that does not resolve: 7000 with the Winsock number, the worker
// ends, and Finish still returns 1.
TEST(NetTransport, ConnectFailures)
{
    FixedResolver unknown(net::kHostNotFound);
    const struct {
        const char* name;
        net::Resolver* resolver;
        intptr_t error;
    } cases[] = {
        { "refused", &net::systemResolver(), 10061 },
        { "unknown host", &unknown, 11001 },
    };
    for (const auto& c : cases) {
        Side client({ .resolver = c.resolver });
        ASSERT_EQ(client.net.initiate(client.events.handle(), "127.0.0.1", test::closedPort(), 2, 1), 1);
        EXPECT_EQ(client.events.waitFor(7000), c.error) << c.name;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client.net.workerRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_FALSE(client.net.workerRunning()) << c.name;
        EXPECT_EQ(client.net.finish(), 1);
        EXPECT_FALSE(client.events.seen(7026));
    }
    Side idle;
    EXPECT_EQ(idle.net.finish(), 1);
}

// Hostile frames from the peer are refused without effect, and the next good frame is handled.
TEST(NetTransport, HostileFramesLeaveTheLinkWorking)
{
    RawListener listener;
    Side client;
    ASSERT_EQ(client.net.initiate(client.events.handle(), "127.0.0.1", listener.port(), 2, 0), 1);
    RawPeer server = listener.accept();
    ASSERT_TRUE(client.events.waitFor(7026));
    const Bytes hostile[] = {
        test::frame(CmdImage, 10, 0, Bytes(10, 'x')), // camera 0
        test::frame(CmdImageRequest, 1, 77, { 50 }), // camera 77
        test::frame(CmdImage, 5'000'000, 2, Bytes(24576, 'x')), // beyond the slot
        test::frame(CmdChat, 100000, 0, Bytes(24577, 'x')), // chunk over the limit
        test::frame(CmdErrorMessage, 1, 0, { 1 }), // no room for the value
        Bytes { '~', '-', 'q', 'z', 'C', '-', '~' }, // shorter than a header
        [] {
            Bytes b = bytesOf("~-qzC"); // never ends
            b.resize(30005, 'n');
            return b;
        }(),
    };
    int round = 0;
    for (const Bytes& h : hostile) {
        Bytes wire = h;
        const Bytes text = bytesOf("good " + std::to_string(round++));
        test::append(wire, test::frame(CmdChat, static_cast<uint32_t>(text.size()), 0, text));
        server.write(wire);
        ASSERT_TRUE(client.events.waitFor(7067)) << round;
        EXPECT_EQ(client.fetch(CmdChat, 33), text);
    }
    EXPECT_GE(client.net.receiveStats().refused.load(), 7u);
    EXPECT_FALSE(client.events.seen(7059));
    EXPECT_FALSE(client.events.seen(7057));
}

// A changed byte: 7107 with the command, and the frame is dropped. The report comes with the next
// bytes: until they show whether the end marker's "~" begins a frame, the damaged frame may be
// one that broke off.
TEST(NetTransport, ChecksumErrorIsReported)
{
    RawListener listener;
    Side client;
    ASSERT_EQ(client.net.initiate(client.events.handle(), "127.0.0.1", listener.port(), 2, 0), 1);
    RawPeer server = listener.accept();
    ASSERT_TRUE(client.events.waitFor(7026));
    Bytes bad = test::frame(CmdChat, 3, 0, bytesOf("abc"));
    bad[13] ^= 0x20;
    server.write(bad);
    server.write(test::frame(CmdChat, 3, 0, bytesOf("xyz")));
    EXPECT_EQ(client.events.waitFor(7107), CmdChat);
    EXPECT_TRUE(client.events.waitFor(7067));
    EXPECT_EQ(client.fetch(CmdChat, 33), bytesOf("xyz"));
}

// A command record and a chat written back to back both complete before the caller fetches;
// each is fetched after its event, by its own command.
TEST(NetTransport, MessagesBackToBackAreBothFetched)
{
    RawListener listener;
    Side client;
    ASSERT_EQ(client.net.initiate(client.events.handle(), "127.0.0.1", listener.port(), 2, 0), 1);
    RawPeer server = listener.accept();
    ASSERT_TRUE(client.events.waitFor(7026));
    const Bytes record(80, 0x5A);
    Bytes wire = test::frame(CmdDeviceCommand, 80, 0, record);
    test::append(wire, test::frame(CmdChat, 6, 0, bytesOf("depois")));
    server.write(wire);
    ASSERT_TRUE(client.events.waitFor(7076));
    ASSERT_TRUE(client.events.waitFor(7067));
    EXPECT_EQ(client.fetch(CmdDeviceCommand, 33), record);
    EXPECT_EQ(client.fetch(CmdChat, 33), bytesOf("depois"));
}

// A reader that takes its bytes slowly (8 KB a read, through a small receive buffer) gets every
// image whole and in order when each is placed once it has read the one before: none is passed
// over and no frame is cut.
TEST(NetTransport, PartlySentFramesAreCompleted)
{
    PreparedJpegCodec codec;
    Side server({ .codec = &codec });
    ASSERT_TRUE(server.startServer());
    RawPeer peer = RawPeer::connectTo(server.net.listeningPort(), 4096);
    const auto socket = server.events.waitFor(7026);
    ASSERT_TRUE(socket);
    peer.write(test::frame(CmdImageRequest, 1, 1, { 50 }));
    ASSERT_TRUE(server.events.waitFor(7057));

    constexpr int kImages = 6;
    constexpr size_t kOnTheLine = 60 + 300000 + 13 * 16;
    std::vector<Bytes> sent;
    Reader reader(peer, 8'000'000);
    for (int i = 0; i < kImages; ++i) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (reader.size() < i * kOnTheLine && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(reader.size(), i * kOnTheLine);
        codec.jpeg = test::imagePayload(300000 - 60, static_cast<uint8_t>(i)); // 300,000 bytes
        const Bytes bmp = bitmapFor(codec.jpeg.size() + 60);
        const Bytes header(60, static_cast<uint8_t>('A' + i));
        ASSERT_EQ(server.net.sendData({ .command = CmdImage,
                      .slot = 1,
                      .header = header.data(),
                      .data = bmp.data(),
                      .length = static_cast<uint32_t>(bmp.size()) }),
            1);
        Bytes& whole = sent.emplace_back(header);
        test::append(whole, codec.jpeg);
        server.tick();
        ASSERT_TRUE(server.events.waitFor(7058)); // the slot takes the next image
    }
    ASSERT_TRUE(reader.waitFor(kImages * kOnTheLine));
    const Bytes wire = reader.stop();
    EXPECT_FALSE(server.events.seen(7000));
    const Received got = picturesIn(wire);
    EXPECT_EQ(got.pictures, sent);
    EXPECT_EQ(got.refused, 0u);
    EXPECT_EQ(got.badChecksums, 0u);
    EXPECT_EQ(got.skippedBytes, 0u);
    EXPECT_EQ(wire.size(), kImages * kOnTheLine);
}

// A peer that takes nothing for 3,000 ms (on the transport's clock) gets 7000 with 10035 and is
// given up; the transport goes on serving.
TEST(NetTransport, StalledPeerIsGivenUp)
{
    PreparedJpegCodec codec;
    ManualClock clock;
    Side server({ .clock = &clock, .codec = &codec });
    ASSERT_TRUE(server.startServer());
    RawPeer peer = RawPeer::connectTo(server.net.listeningPort(), 4096);
    ASSERT_TRUE(server.events.waitFor(7026));
    for (uint8_t cam = 1; cam <= 32; ++cam)
        peer.write(test::frame(CmdImageRequest, 1, cam, { 50 }));
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(server.events.waitFor(7057));

    codec.jpeg = test::imagePayload(1'000'000);
    const Bytes bmp = bitmapFor(codec.jpeg.size());
    for (uint16_t cam = 1; cam <= 32; ++cam)
        ASSERT_EQ(server.sendPicture(cam, bmp), 1);
    server.net.runTicks(32); // the peer never reads: some send must stall
    std::optional<intptr_t> error;
    for (int i = 0; i < 200 && !error; ++i) {
        clock.advance(1000);
        server.net.runTicks(1); // each tick looks at every client's progress
        error = server.events.waitFor(7000, 50);
    }
    EXPECT_EQ(error, 10035);
    EXPECT_TRUE(server.events.waitFor(7019));
    EXPECT_TRUE(peer.endsAfterReading());
}

// A client whose server takes nothing for 3,000 ms (on the transport's clock) gives the link up as
// a server gives up a stuck client: 7000 with 10035, then 7019 with the socket, and the connection
// ends, so that the caller connects again.
TEST(NetTransport, ClientGivesUpAServerThatStopsReading)
{
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096; // taken over by the accepted socket
    setsockopt(listening, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    ManualClock clock;
    Side client({ .clock = &clock });
    const auto socket = client.startClient(test::portOf(listening));
    const RawPeer server(::accept(listening, nullptr, nullptr));
    ::close(listening);
    ASSERT_TRUE(socket);
    ASSERT_GE(server.fd(), 0);
    // Messages until one stalls: the server never reads.
    const Bytes text(24'000, 'x');
    std::optional<intptr_t> error;
    for (int i = 0; i < 400 && !error; ++i) {
        while (client.sendRing(CmdChat, text) == 1) { }
        client.net.runTicks(64);
        error = client.events.waitFor(7000, 50);
        clock.advance(500);
    }
    EXPECT_EQ(error, 10035);
    EXPECT_EQ(client.events.waitFor(7019), *socket);
    EXPECT_TRUE(server.endsAfterReading());
}

// Clients that stop reading are closed once their peer acknowledged nothing for 3,000 ms (on the
// transport's clock), all of them within the one 3,000 ms however many are stuck at once: 7000
// with 10035, then 7019 with each one's socket. Messages for every client that go on meanwhile (5
// a second) do not keep a stuck one: its socket takes them, its peer does not. A healthy client
// goes on getting whole pictures and every message meanwhile. Also with the send buffer of a
// stock system, which a large picture does not fit whole.
TEST(NetTransport, StuckClientsAreClosedTogetherAndTheOthersAreServed)
{
    const struct {
        size_t stuckCount;
        uint64_t ringEveryMs; // 0: pictures only
        uint32_t sendBufferLimit; // 0: this system's
    } rows[] = {
        { 1, 0, 0 },
        { 3, 0, 0 },
        { 3, 200, 0 },
        { 1, 0, kStockSendBufferLimit },
        { 3, 200, kStockSendBufferLimit },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
            << row.stuckCount << " stuck, a ring message every " << row.ringEveryMs
            << " ms, send buffer limit " << row.sendBufferLimit);
        PreparedJpegCodec codec;
        ManualClock clock;
        Side server({ .clock = &clock, .codec = &codec, .sendBufferLimit = row.sendBufferLimit });
        ASSERT_TRUE(server.startServer());
        std::vector<RawPeer> stuck;
        std::set<intptr_t> stuckSockets;
        for (size_t k = 0; k < row.stuckCount; ++k) {
            stuck.push_back(RawPeer::connectTo(server.net.listeningPort(), 4096));
            const auto id = server.events.waitFor(7026);
            ASSERT_TRUE(id);
            stuckSockets.insert(*id);
        }
        RawPeer healthy = RawPeer::connectTo(server.net.listeningPort());
        const auto healthySocket = server.events.waitFor(7026);
        ASSERT_TRUE(healthySocket);
        constexpr uint8_t kCameras = 8; // more pictures than every buffer on the way holds
        for (uint8_t cam = 1; cam <= kCameras; ++cam) {
            for (const RawPeer& p : stuck)
                p.write(test::frame(CmdImageRequest, 1, cam, { 50 }));
            healthy.write(test::frame(CmdImageRequest, 1, cam, { 50 }));
            for (size_t k = 0; k <= row.stuckCount; ++k)
                ASSERT_TRUE(server.events.waitFor(7057));
        }

        codec.jpeg = test::imagePayload(1'200'000);
        Reader reader(healthy, 0);
        sendUntilARefusal(server, kCameras, codec.jpeg.size());
        ASSERT_GE(server.net.refusedSends(), 1u);
        // The healthy client has read all it was sent (a message after the pictures ends it), and
        // the stuck ones' last bytes settled, before the clock moves.
        while (server.net.ticksRun() < kCameras)
            std::this_thread::yield();
        const Bytes last = bytesOf("depois das imagens");
        ASSERT_EQ(server.sendRing(CmdChat, last, static_cast<uint32_t>(*healthySocket)), 1);
        server.tick();
        ASSERT_TRUE(reader.waitForEnd(test::frame(CmdChat, static_cast<uint32_t>(last.size()),
            static_cast<uint8_t>(kNetworkParams.ringFirst), last)));
        healthy.acknowledgeNow();
        size_t healthyBytes = reader.size();
        size_t messages = 1;
        server.tick(2);
        server.net.settle();

        // However many are stuck, the others wait at most the one give-up time (and a little),
        // and none is given up before it.
        std::set<intptr_t> closed;
        const Bytes text = bytesOf("para todos");
        uint64_t elapsed = 0;
        for (;;) {
            const uint64_t step = row.ringEveryMs ? row.ringEveryMs
                : elapsed == 0                    ? NetTransport::kSendGiveUpMs
                                                  : 500;
            if (elapsed + step > NetTransport::kSendGiveUpMs + 500) break;
            clock.advance(step);
            elapsed += step;
            if (row.ringEveryMs) {
                ASSERT_EQ(server.sendRing(CmdChat, text), 1);
                healthyBytes += kHeaderEnd + text.size() + 4;
                ++messages;
            }
            server.tick(); // sends what the ring holds and looks at every client's progress
            for (const test::Event& e : server.events.drain()) {
                if (e.code != 7019) continue;
                EXPECT_GE(elapsed, NetTransport::kSendGiveUpMs);
                closed.insert(e.detail);
            }
            // The healthy client reads and acknowledges each message before the clock moves on.
            ASSERT_TRUE(reader.waitFor(healthyBytes));
            healthy.acknowledgeNow();
        }
        EXPECT_EQ(closed, stuckSockets);
        for (const RawPeer& p : stuck)
            EXPECT_TRUE(p.endsAfterReading());
        for (const intptr_t id : stuckSockets)
            EXPECT_EQ(server.net.clientTable().indexOf(static_cast<uint32_t>(id)), -1);

        // A picture placed now reaches the healthy client at once, whole.
        ASSERT_TRUE(reader.waitFor(healthyBytes));
        const Received before = picturesIn(reader.stop());
        EXPECT_GE(before.pictures.size(), 1u);
        EXPECT_EQ(before.chats, messages);
        Reader after(healthy, 0);
        codec.jpeg = test::imagePayload(1'000, 3);
        const Bytes bmp = bitmapFor(codec.jpeg.size());
        ASSERT_EQ(server.sendPicture(1, bmp), 1);
        server.tick();
        ASSERT_TRUE(after.waitFor(codec.jpeg.size() + kNetworkParams.frameOverhead()));
        const Received got = picturesIn(after.stop());
        EXPECT_EQ(got.pictures, std::vector<Bytes> { codec.jpeg });
        EXPECT_EQ(got.skippedBytes, 0u);
    }
}

// Clients ask for pictures and never send any: an image frame from one is refused (7099 only) and
// the camera slot the server sends from goes on taking its pictures.
TEST(NetTransport, ServerRefusesPicturesFromAClient)
{
    PreparedJpegCodec codec;
    codec.jpeg = test::imagePayload(1000);
    Side server({ .codec = &codec });
    ASSERT_TRUE(server.startServer());
    RawPeer peer = RawPeer::connectTo(server.net.listeningPort());
    ASSERT_TRUE(server.events.waitFor(7026));
    peer.write(test::frame(CmdImageRequest, 1, 2, { 50 }));
    ASSERT_TRUE(server.events.waitFor(7057));
    peer.write(test::message(CmdImage, 2, test::imagePayload(500, 9)));
    ASSERT_TRUE(server.events.waitFor(7099));
    server.net.settle();
    EXPECT_FALSE(server.events.seen(7059));
    EXPECT_TRUE(server.fetch(CmdImage, 2).empty());

    const Bytes bmp = bitmapFor(codec.jpeg.size());
    ASSERT_EQ(server.sendPicture(2, bmp), 1);
    server.tick();
    const Bytes sent = peer.read(codec.jpeg.size() + 16);
    ASSERT_EQ(sent.size(), codec.jpeg.size() + 16);
    EXPECT_EQ(Bytes(sent.begin() + kHeaderEnd, sent.begin() + kHeaderEnd + codec.jpeg.size()), codec.jpeg);
}

// A client that reads slowly but steadily (10 KB for each 1,000 ms of the transport's clock, 40 s
// in all, while eight cameras each place a picture of 60 KB every second: far more than every
// buffer on the way holds) keeps its connection: its 3,000 ms count from the last bytes its peer
// acknowledged.
// It gets only whole frames and whole pictures, the newest it can take, and a chat for another
// client goes out at once meanwhile. Also with the send buffer of a stock system.
TEST(NetTransport, SlowReaderIsKeptWhileItReads)
{
    for (const uint32_t limit : { 0u, kStockSendBufferLimit }) {
        SCOPED_TRACE(testing::Message() << "system send buffer limit " << limit);
        PreparedJpegCodec codec;
        ManualClock clock;
        Side server({ .clock = &clock, .codec = &codec, .sendBufferLimit = limit });
        ASSERT_TRUE(server.startServer());
        RawPeer slow = RawPeer::connectTo(server.net.listeningPort(), 4096);
        ASSERT_TRUE(server.events.waitFor(7026));
        RawPeer other = RawPeer::connectTo(server.net.listeningPort());
        const auto otherSocket = server.events.waitFor(7026);
        ASSERT_TRUE(otherSocket);
        identify(slow, server);
        identify(other, server);
        constexpr uint8_t kCameras = 8;
        for (uint8_t cam = 1; cam <= kCameras; ++cam) {
            slow.write(test::frame(CmdImageRequest, 1, cam, { 50 }));
            ASSERT_TRUE(server.events.waitFor(7057));
        }

        codec.jpeg = test::imagePayload(60'000 - 60);
        const Bytes bmp = bitmapFor(codec.jpeg.size());
        const Bytes text = bytesOf("para o outro");
        Bytes wire;
        for (int second = 0; second < 40; ++second) {
            for (uint8_t cam = 1; cam <= kCameras; ++cam)
                ASSERT_EQ(server.sendPicture(cam, bmp), 1);
            server.tick(kCameras);
            if (second == 5) {
                ASSERT_EQ(server.sendRing(CmdChat, text, static_cast<uint32_t>(*otherSocket)), 1);
                server.tick();
                const Bytes chat = other.read(kHeaderEnd + text.size() + 4, 5000);
                ASSERT_EQ(chat.size(), kHeaderEnd + text.size() + 4);
                EXPECT_EQ(Bytes(chat.begin() + kHeaderEnd, chat.begin() + kHeaderEnd + text.size()), text);
            }
            for (size_t taken = 0; taken < 10'000;) {
                const Bytes b = slow.read(std::min<size_t>(2048, 10'000 - taken), 2000);
                if (b.empty()) break;
                taken += b.size();
                test::append(wire, b);
            }
            clock.advance(1000);
            server.tick();
        }
        server.net.settle();
        EXPECT_FALSE(server.events.seen(7000));
        EXPECT_FALSE(server.events.seen(7019));
        const Received got = picturesIn(wire);
        EXPECT_GE(got.pictures.size(), 3u);
        for (const Bytes& picture : got.pictures)
            EXPECT_EQ(picture, codec.jpeg);
        EXPECT_EQ(got.refused, 0u);
        EXPECT_EQ(got.badChecksums, 0u);
        EXPECT_EQ(got.skippedBytes, 0u);
    }
}

// A healthy client gets every picture while a slow one reads at its own pace beside it: the slow
// one is passed over for the pictures it cannot take whole, never cut. The slow one first gets a
// backlog of large pictures of its own, more than every buffer on the way holds; then pictures of
// the row's size are placed one after another, each once the camera slot is free again (7058: the
// picture before was handed to every client) and the healthy client has the one before. The
// transport's clock stands still, so that no client is given up: a server that waited for the slow
// one would never free the slot again.
TEST(NetTransport, SlowReaderCostsTheOthersNothing)
{
    const struct {
        size_t bytesPerSecond;
        size_t picture;
        uint32_t sendBufferLimit = 0; // this system's
    } rows[] = {
        { 10'000, 60'000 },
        { 40'000, 60'000 },
        { 160'000, 60'000 },
        { 20'000, 100'000 },
        { 40'000, 60'000, kStockSendBufferLimit },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bytesPerSecond << " B/s, pictures of " << row.picture
                                        << ", send buffer limit " << row.sendBufferLimit);
        PreparedJpegCodec codec;
        codec.jpeg = test::imagePayload(row.picture - 60);
        ManualClock clock;
        Side server({ .clock = &clock, .codec = &codec, .sendBufferLimit = row.sendBufferLimit });
        ASSERT_TRUE(server.startServer());
        RawPeer healthy = RawPeer::connectTo(server.net.listeningPort());
        ASSERT_TRUE(server.events.waitFor(7026));
        RawPeer slow = RawPeer::connectTo(server.net.listeningPort(), 4096);
        ASSERT_TRUE(server.events.waitFor(7026));
        for (const RawPeer* p : { &healthy, &slow }) {
            p->write(test::frame(CmdImageRequest, 1, 1, { 50 }));
            ASSERT_TRUE(server.events.waitFor(7057));
        }
        constexpr uint8_t kBacklogCameras = 8;
        for (uint8_t cam = 2; cam < 2 + kBacklogCameras; ++cam) {
            slow.write(test::frame(CmdImageRequest, 1, cam, { 50 }));
            ASSERT_TRUE(server.events.waitFor(7057));
        }
        Reader healthyReader(healthy, 0);
        Reader slowReader(slow, row.bytesPerSecond);
        const Bytes picture = codec.jpeg;
        codec.jpeg = test::imagePayload(1'200'000 - 60, 5);
        const Bytes large = codec.jpeg;
        const Bytes backlog = bitmapFor(large.size());
        for (uint8_t cam = 2; cam < 2 + kBacklogCameras; ++cam)
            ASSERT_EQ(server.sendPicture(cam, backlog), 1);
        codec.jpeg = picture;
        server.net.runTicks(kBacklogCameras);
        for (uint8_t cam = 2; cam < 2 + kBacklogCameras; ++cam)
            ASSERT_TRUE(server.events.waitFor(7058));
        const Bytes bmp = bitmapFor(codec.jpeg.size());
        const size_t chunks = (picture.size() + kNetworkParams.chunkLimit - 1) / kNetworkParams.chunkLimit;
        const size_t wireSize = picture.size() + chunks * kNetworkParams.frameOverhead();
        constexpr size_t kPlaced = 20;
        for (size_t k = 1; k <= kPlaced; ++k) {
            ASSERT_EQ(server.sendPicture(1, bmp), 1);
            server.net.runTicks(1);
            ASSERT_TRUE(server.events.waitFor(7058)) << "picture " << k << " of " << kPlaced;
            // A bound for a machine however busy; the wait ends as soon as the picture is there.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (healthyReader.size() < k * wireSize && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_GE(healthyReader.size(), k * wireSize) << "picture " << k << " of " << kPlaced;
        }
        const Received fast = picturesIn(healthyReader.stop());
        const Received slowGot = picturesIn(slowReader.stop());
        EXPECT_EQ(fast.pictures, std::vector<Bytes>(kPlaced, picture));
        EXPECT_EQ(fast.skippedBytes, 0u);
        EXPECT_FALSE(slowReader.closed());
        EXPECT_FALSE(server.events.seen(7019));
        for (const Bytes& got : slowGot.pictures)
            EXPECT_TRUE(got == picture || got == large);
        EXPECT_EQ(slowGot.refused, 0u);
        EXPECT_EQ(slowGot.badChecksums, 0u);
        EXPECT_EQ(slowGot.skippedBytes, 0u);
    }
}

// Slow but steady readers behind a slow, lossy link (200 ms each way; 4 KB receive buffers read a
// few KB every 100 to 500 ms) keep their connections while pictures for them pile up: their
// windows close and open again, data going out into a window that opened shows their peer alive
// before its acknowledgement can come back, and bytes lost on the way are the link's, not the
// peer's. A client that reads nothing behind the same link is still given up (7000 with 10035,
// then 7019). The link loses 8 % of the packets, more than the 2 % the fault was seen on, so that
// what took minutes there shows in seconds.
TEST(NetTransport, SlowReadersBehindASlowLossyLinkAreKept)
{
    test::SlowLink link({ .delayMs = 200, .loss = 0.08 });
    if (const std::string why = link.up(); !why.empty()) GTEST_SKIP() << "no slow link here: " << why;
    PreparedJpegCodec codec;
    codec.jpeg = test::imagePayload(20'000);
    const Bytes bmp = bitmapFor(codec.jpeg.size());
    NetTransport server({ .codec = &codec, .lowPriority = false });
    EventWindow events(server.eventMessage());
    link.inNamespace(0, [&] { server.initiate(events.handle(), "", 0, 1, 0); });
    const auto listening = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.listeningPort() == 0 && std::chrono::steady_clock::now() < listening)
        std::this_thread::yield();
    ASSERT_NE(server.listeningPort(), 0);

    // Connected from the far side, each asking for cameras 1 to 4.
    constexpr int kReaders = 24;
    std::vector<int> fds;
    link.inNamespace(1, [&] {
        for (int k = 0; k <= kReaders; ++k) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const int small = 4096;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in a {};
            a.sin_family = AF_INET;
            inet_pton(AF_INET, test::SlowLink::kFirstAddress, &a.sin_addr);
            a.sin_port = htons(server.listeningPort());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(fd);
                continue;
            }
            // At once: the requests also finish a handshake whose last packet was lost.
            Bytes requests;
            for (uint8_t cam = 1; cam <= 4; ++cam)
                test::append(requests, test::frame(CmdImageRequest, 1, cam, { 50 }));
            (void)!::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
            fds.push_back(fd);
        }
    });
    ASSERT_EQ(fds.size(), size_t { kReaders + 1 });
    std::vector<RawPeer> peers;
    for (const int fd : fds)
        peers.emplace_back(fd);
    std::set<intptr_t> ids;
    for (size_t k = 0; k < peers.size(); ++k) {
        const auto id = events.waitFor(7026);
        ASSERT_TRUE(id) << k << " of " << peers.size() << " connected";
        ids.insert(*id);
    }
    for (size_t k = 0; k < peers.size() * 4; ++k)
        ASSERT_TRUE(events.waitFor(7057));

    // The first peer reads nothing; the others read slowly, each on a thread of its own. A reader
    // that a busy machine kept from running for well over its longest wait was not steady: it
    // counts as starved, and closing it as stuck is no fault of the link's.
    std::atomic<bool> stop { false };
    std::atomic<int> ended { 0 };
    std::atomic<int> starved { 0 };
    std::atomic<uint64_t> read { 0 };
    std::vector<std::thread> readers;
    for (size_t k = 1; k < peers.size(); ++k) {
        readers.emplace_back([&, fd = peers[k].fd(), seed = static_cast<unsigned>(k)] {
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> wait(100, 500), amount(1024, 4096);
            uint8_t buf[4096];
            bool wasStarved = false;
            auto last = std::chrono::steady_clock::now();
            while (!stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(wait(random)));
                const auto now = std::chrono::steady_clock::now();
                if (now - last > std::chrono::milliseconds(1500) && !wasStarved) {
                    wasStarved = true;
                    starved.fetch_add(1);
                }
                last = now;
                const ssize_t n = ::recv(fd, buf, static_cast<size_t>(amount(random)), MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    ended.fetch_add(1);
                    return;
                }
                if (n > 0) read.fetch_add(static_cast<uint64_t>(n));
            }
        });
    }
    // Four cameras, five pictures a second each, for 12 s: far more than the readers take.
    const auto start = std::chrono::steady_clock::now();
    for (auto next = start; next < start + std::chrono::seconds(12); next += std::chrono::milliseconds(50)) {
        std::this_thread::sleep_until(next);
        server.sendData({ .command = CmdImage,
            .slot = static_cast<uint16_t>(1 + (next - start) / std::chrono::milliseconds(50) % 4),
            .data = bmp.data(),
            .length = static_cast<uint32_t>(bmp.size()) });
    }
    stop.store(true);
    for (std::thread& t : readers)
        t.join();
    std::set<intptr_t> closed;
    bool stuckError = false;
    for (const test::Event& e : events.drain()) {
        if (e.code == 7019) closed.insert(e.detail);
        if (e.code == 7000 && e.detail == net::kWouldBlock) stuckError = true;
    }
    server.finish();
    EXPECT_LE(ended.load(), starved.load());
    EXPECT_GE(closed.size(), 1u);
    EXPECT_LE(closed.size(), size_t { 1 } + static_cast<size_t>(starved.load()))
        << "slow readers closed as stuck: " << closed.size() - 1 << ", of them starved: " << starved.load();
    EXPECT_TRUE(stuckError);
    EXPECT_GT(read.load(), 0u);
    EXPECT_GT(link.dropped(), 0u);
}

// Clients beyond the 32 that have message slots get 7001 and are closed.
TEST(NetTransport, ThirtyThirdClientIsRefused)
{
    Side server;
    ASSERT_TRUE(server.startServer());
    std::vector<RawPeer> peers;
    std::set<intptr_t> ids;
    for (int i = 0; i < 32; ++i) {
        peers.push_back(RawPeer::connectTo(server.net.listeningPort()));
        const auto id = server.events.waitFor(7026);
        ASSERT_TRUE(id);
        ids.insert(*id);
    }
    EXPECT_EQ(ids.size(), 32u);
    EXPECT_EQ(ids.count(0), 0u);
    RawPeer extra = RawPeer::connectTo(server.net.listeningPort());
    const auto refused = server.events.waitFor(7001);
    ASSERT_TRUE(refused);
    EXPECT_EQ(ids.count(*refused), 0u);
    EXPECT_TRUE(extra.closedByPeer());

    // The last client's messages land in slot 64 and are fetched by its socket.
    peers.back().write(test::frame(CmdChat, 4, 0, bytesOf("last")));
    const auto from = server.events.waitFor(7067);
    ASSERT_TRUE(from);
    EXPECT_EQ(server.fetch(CmdChat, 33, static_cast<uint32_t>(*from)), bytesOf("last"));
    EXPECT_TRUE(server.fetch(CmdChat, 33, static_cast<uint32_t>(*ids.begin())).empty());
}

// Connections that say nothing cannot hold the places: one that has not sent its application
// identification 30 s (on the transport's clock) after it was accepted is closed (7000 with 10060,
// then 7019), whatever else it sent; an identified one stays. Once the 32 places are taken by such
// connections a newcomer is refused, and once they are closed a newcomer is taken.
TEST(NetTransport, ClientsThatDoNotIdentifyThemselvesAreClosed)
{
    ManualClock clock;
    Side server({ .clock = &clock });
    ASSERT_TRUE(server.startServer());
    std::vector<RawPeer> peers;
    std::set<intptr_t> silent;
    for (int i = 0; i < 32; ++i) {
        peers.push_back(RawPeer::connectTo(server.net.listeningPort()));
        const auto id = server.events.waitFor(7026);
        ASSERT_TRUE(id);
        if (i > 0) silent.insert(*id);
    }
    const RawPeer& identified = peers[0];
    identify(identified, server);
    peers[1].write(test::frame(CmdKeepAlive, 2, 70, { 0, 0 })); // not an identification
    peers[2].write(test::frame(CmdChat, 2, 70, bytesOf("oi")));
    ASSERT_TRUE(server.events.waitFor(7051));
    ASSERT_TRUE(server.events.waitFor(7067));
    RawPeer refused = RawPeer::connectTo(server.net.listeningPort());
    ASSERT_TRUE(server.events.waitFor(7001));

    clock.advance(NetTransport::kIdentifyWithinMs - 1);
    server.tick();
    EXPECT_FALSE(server.events.seen(7019));
    clock.advance(1);
    server.tick();
    std::set<intptr_t> closed;
    size_t timedOut = 0;
    for (const test::Event& e : server.events.drain()) {
        if (e.code == 7019) closed.insert(e.detail);
        if (e.code == 7000 && e.detail == net::kTimedOut) ++timedOut;
    }
    EXPECT_EQ(closed, silent);
    EXPECT_EQ(timedOut, silent.size());
    for (size_t i = 1; i < peers.size(); ++i)
        EXPECT_TRUE(peers[i].endsAfterReading());
    EXPECT_TRUE(identified.quiet());

    RawPeer newcomer = RawPeer::connectTo(server.net.listeningPort());
    EXPECT_TRUE(server.events.waitFor(7026));
}

// A server with no descriptor left for a new connection (EMFILE, played by its accept) tells it
// once (7000 with 10024) and tries again only after a pause, instead of turning on the waiting
// connection and posting the failure without end; once descriptors are free again, the waiting
// connection is taken.
TEST(NetTransport, ServerOutOfDescriptorsTellsItOnceAndAcceptsLater)
{
    ManualClock clock;
    std::atomic<bool> exhausted { true };
    std::atomic<int> tries { 0 };
    Side server({ .clock = &clock, .acceptConnection = [&](const net::Socket& listener, net::Socket& out) {
        tries.fetch_add(1);
        return exhausted.load() ? 10024 : net::acceptTcp(listener, out);
    } });
    ASSERT_TRUE(server.startServer());
    RawPeer client = RawPeer::connectTo(server.net.listeningPort());
    ASSERT_GE(client.fd(), 0);
    // Real time for the worker to turn, the transport's clock 2 s on: a try at most each pause.
    for (int i = 0; i < 40; ++i) {
        clock.advance(50);
        server.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto during = server.events.drain();
    EXPECT_EQ(during.size(), 1u);
    EXPECT_EQ(std::count(during.begin(), during.end(), test::Event { 7000, 10024 }), 1);
    EXPECT_GE(tries.load(), 2);
    EXPECT_LE(tries.load(), 10);

    exhausted.store(false);
    clock.advance(1000);
    server.tick();
    EXPECT_TRUE(server.events.waitFor(7026));
}

// Connection identifiers are never reused, also when a closed descriptor's number comes back.
TEST(NetTransport, SocketNumbersAreNeverReused)
{
    Side server;
    ASSERT_TRUE(server.startServer());
    std::set<intptr_t> ids;
    for (int i = 0; i < 5; ++i) {
        RawPeer p = RawPeer::connectTo(server.net.listeningPort());
        const auto id = server.events.waitFor(7026);
        ASSERT_TRUE(id);
        EXPECT_TRUE(ids.insert(*id).second);
        ::shutdown(p.fd(), SHUT_RDWR);
        EXPECT_EQ(server.events.waitFor(7019), *id);
    }
}

} // namespace
} // namespace qz
