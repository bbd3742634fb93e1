#include "transport/common/FrameReceiver.h"
#include "transport/FrameKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using test::Bytes;
using test::bytesOf;
using test::Event;

// One link's receiving side with the network parameters (or the modem's).
class Receiver {
public:
    explicit Receiver(const TransportParams& p = kNetworkParams)
        : params(p)
        , slots(p)
        , rx(p, slots, sink)
        , buffer(p.rxBufferSize)
    {
    }

    // Delivers bytes the way a link does: reads of at most the read limit, a pass after each.
    void feed(const Bytes& bytes, size_t readSize = 0)
    {
        if (readSize == 0) readSize = params.readLimit;
        for (size_t at = 0; at < bytes.size();) {
            auto space = buffer.space(static_cast<uint32_t>(readSize));
            const size_t n = std::min(space.size(), bytes.size() - at);
            std::memcpy(space.data(), bytes.data() + at, n);
            buffer.added(static_cast<uint32_t>(n));
            at += n;
            rx.receive(buffer, ctx, observer);
        }
    }

    Bytes fetch(uint16_t command, uint32_t slot, uint32_t capacity = 2'000'000)
    {
        Bytes out(capacity);
        uint32_t length = capacity;
        if (slots.fetch(command, slot, out.data(), &length) != 1) return {};
        out.resize(length);
        return out;
    }

    const TransportParams& params;
    test::RecordingSink sink;
    SlotTable slots;
    FrameReceiver rx;
    ReceiveBuffer buffer;
    RxContext ctx { .messageSlot = 33, .eventDetail = 7 };
    FrameObserver* observer = nullptr;
};

// The commands of the frames a pass handled, in order.
class Outcomes : public FrameObserver {
public:
    void onFrame(const FrameOutcome& o, const RxContext&) override { commands.push_back(o.command); }
    std::vector<uint16_t> commands;
};

// The first bytes of a frame whose header gives a whole chunk: its sender stopped after them.
Bytes brokenOff(const TransportParams& p, size_t kept)
{
    const Bytes whole = test::frame(CmdImage, 45060, 3, test::imagePayload(p.chunkLimit - 60, 9), p.checksum);
    return Bytes(whole.begin(), whole.begin() + static_cast<long>(kept));
}

// A 60 + 50,000-byte image goes out as 24,576 + 24,576 + 908; read 24,576 bytes at a time (so
// frames straddle reads) it arrives whole, with one 7059 after the third frame.
TEST(FrameReceiver, ThreeChunkImageArrivesWhole)
{
    Receiver r;
    const Bytes image = test::imagePayload(50000);
    const Bytes wire = test::message(CmdImage, 12, image);
    ASSERT_EQ(wire.size(), image.size() + 3 * 16);
    r.feed(wire);
    ASSERT_EQ(r.sink.with(7059), (std::vector<Event> { { 7059, 12 } }));
    EXPECT_EQ(r.fetch(CmdImage, 12), image);
    EXPECT_EQ(r.rx.stats().frames.load(), 3u);
    EXPECT_EQ(r.rx.stats().refused.load(), 0u);
    EXPECT_EQ(r.buffer.fill(), 0u);
}

// Chunks of frames that say the same: 3 frames with payloads 24,576, 24,576 and 908, each with
// the total length 50,060 and a check sum of 0.
TEST(FrameReceiver, ImageFramesOnTheLine)
{
    const Bytes wire = test::message(CmdImage, 1, test::imagePayload(50000));
    const size_t sizes[] = { 24576, 24576, 908 };
    size_t at = 0;
    for (size_t n : sizes) {
        const FrameHeader h = readFrameHeader(wire.data() + at);
        EXPECT_EQ(h.totalLength, 50060u);
        EXPECT_EQ(wire[at + 12 + n], 0);
        EXPECT_EQ(wire[at + 13 + n], 0);
        at += n + 16;
    }
    EXPECT_EQ(at, wire.size());
}

// Garbage before a frame is skipped; bytes with no "~" are discarded; a frame split across two
// reads is handled after the second, with 7099 (the bytes held) after the first.
TEST(FrameReceiver, ResynchronisesAndWaitsForSplitFrames)
{
    Receiver r;
    r.feed(bytesOf("no markers here at all"));
    EXPECT_EQ(r.buffer.fill(), 0u);

    Bytes wire = bytesOf("junk~~-q-~");
    const Bytes chat = test::frame(CmdChat, 5, 0, bytesOf("hello"));
    test::append(wire, chat);
    const size_t cut = 10 + 9;
    r.feed(Bytes(wire.begin(), wire.begin() + cut));
    EXPECT_EQ(r.sink.with(7067).size(), 0u);
    EXPECT_EQ(r.sink.events.back(), (Event { 7099, 19 }));
    r.feed(Bytes(wire.begin() + cut, wire.end()));
    EXPECT_EQ(r.sink.with(7067), (std::vector<Event> { { 7067, 7 } }));
    EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("hello"));
}

// A changed byte anywhere before the check sum: 7107 with the command, the frame is dropped and
// the next one is still found.
TEST(FrameReceiver, ChecksumMismatchDropsOnlyThatFrame)
{
    for (size_t pos : { 5u, 7u, 11u, 14u }) {
        Receiver r;
        Bytes bad = test::frame(CmdChat, 4, 0, bytesOf("abcd"));
        bad[pos] ^= 0x01;
        bad[5] = CmdChat; // keep the command readable: 7107 carries it
        Bytes wire = bad;
        test::append(wire, test::frame(CmdChat, 4, 0, bytesOf("wxyz")));
        r.feed(wire);
        if (pos != 5) {
            EXPECT_EQ(r.sink.with(7107), (std::vector<Event> { { 7107, CmdChat } })) << pos;
        } else {
            EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("abcd")); // the byte was put back: intact
        }
        EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("wxyz")) << pos;
    }
}

// "-~" inside a payload, header or check sum used to end a frame early. The frame is taken at the
// end its header gives, also when it arrives in pieces.
TEST(FrameReceiver, EndMarkerInsidePayloadIsFoundByLength)
{
    Bytes snapshot(20000);
    for (size_t i = 0; i < snapshot.size(); ++i)
        snapshot[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 100; i < snapshot.size(); i += 997) {
        snapshot[i] = '-';
        snapshot[i + 1] = '~';
    }
    for (size_t read : { size_t { 24576 }, size_t { 1000 }, size_t { 7 } }) {
        Receiver r;
        r.feed(test::frame(CmdPeerIdent, 20000, 0, snapshot), read);
        EXPECT_EQ(r.sink.with(7063), (std::vector<Event> { { 7063, 7 } })) << read;
        EXPECT_EQ(r.fetch(CmdPeerIdent, 33), snapshot) << read;
        EXPECT_EQ(r.sink.with(7107).size(), 0u);
    }
}

// A header whose total length holds "-~" (45 + 126 * 256 = 32,301 bytes).
TEST(FrameReceiver, EndMarkerInsideHeaderIsFoundByLength)
{
    Receiver r;
    const Bytes image = test::imagePayload(32301 - 60);
    const Bytes wire = test::message(CmdImage, 3, image);
    ASSERT_EQ(wire[7], '-');
    ASSERT_EQ(wire[8], '~');
    r.feed(wire, 5000);
    EXPECT_EQ(r.fetch(CmdImage, 3), image);
}

// Hostile frames are refused without writing anything, and the next good frame still arrives.
TEST(FrameReceiver, HostileFramesAreRefused)
{
    Bytes tooShortHeader { '~', '-', 'q', 'z', 'C', 5, 0, '-', '~' };
    Bytes oversizedChunk = test::frame(CmdChat, 30000, 0, Bytes(24577, 'a'));
    Bytes pastTotal = test::frame(CmdImage, 10, 4, Bytes(11, 'a'));
    Bytes hugeTotal = test::frame(CmdImage, 2000000, 4, Bytes(24576, 'a'));
    Bytes hugeMessage = test::frame(CmdChat, 30000, 0, Bytes(24576, 'a'));
    Bytes noValue = test::frame(CmdErrorMessage, 1, 0, Bytes(1, 'a'));
    Bytes configNoValue = test::frame(CmdConfigData, 1, 0, Bytes(1, 'a'));
    Bytes keepAliveNoValue = test::frame(CmdKeepAlive, 0, 0, {});
    Bytes emptyRequest = test::frame(CmdImageRequest, 0, 4, {});
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        { "request for slot 0", test::frame(CmdImageRequest, 1, 0, { 50 }) },
        { "request for slot 33", test::frame(CmdImageRequest, 1, 33, { 50 }) },
        { "quality for slot 255", test::frame(CmdImageQuality, 1, 255, { 50 }) },
        { "stop for slot 40", test::frame(CmdImageStop, 1, 40, { 4 }) },
        { "image for slot 0", test::frame(CmdImage, 3, 0, { 1, 2, 3 }) },
        { "frame shorter than its header", tooShortHeader },
        { "chunk over the limit", oversizedChunk },
        { "chunk past the total", pastTotal },
        { "image beyond its slot", hugeTotal },
        { "message beyond its slot", hugeMessage },
        { "error message without value", noValue },
        { "config data without value", configNoValue },
        { "keep-alive without value", keepAliveNoValue },
        { "request without payload", emptyRequest },
    };
    for (const auto& c : cases) {
        Receiver r;
        Bytes wire = c.bytes;
        test::append(wire, test::frame(CmdDeviceCommand, 3, 0, bytesOf("cmd")));
        r.feed(wire);
        EXPECT_GE(r.rx.stats().refused.load(), 1u) << c.name;
        EXPECT_EQ(r.fetch(CmdDeviceCommand, 33), bytesOf("cmd")) << c.name;
        for (uint32_t s = 1; s <= 32; ++s)
            EXPECT_TRUE(r.fetch(CmdImage, s).empty()) << c.name << " slot " << s;
        for (const Event& e : r.sink.events)
            EXPECT_NE(e.code, 7057) << c.name;
        EXPECT_EQ(r.slots[4].parameter.load(), 0) << c.name;
    }
}

// Frames that can never end (a start marker with more than a frame's worth of bytes and no end
// marker) are passed over; the buffer never grows past one frame and one read.
TEST(FrameReceiver, EndlessFrameIsDroppedAndBufferStaysBounded)
{
    Receiver r;
    Bytes wire = bytesOf("~-qzC");
    test::append(wire, Bytes(200000, 'z'));
    test::append(wire, test::frame(CmdChat, 2, 0, bytesOf("ok")));
    size_t most = 0;
    for (size_t at = 0; at < wire.size(); at += 24576) {
        r.feed(Bytes(wire.begin() + at, wire.begin() + std::min(wire.size(), at + 24576)));
        most = std::max<size_t>(most, r.buffer.fill());
    }
    EXPECT_LE(most, 24592u + 24576u);
    EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("ok"));
}

// Each slot keeps its own reassembly: images of two cameras whose chunks alternate (as the modem's
// pull model delivers them) both arrive; a first chunk of a new image restarts its slot.
TEST(FrameReceiver, ReassemblyPerSlot)
{
    Receiver r(kModemParams);
    const Bytes a = test::imagePayload(45000, 1);
    const Bytes b = test::imagePayload(30000, 2);
    const Bytes wa = test::message(CmdImage, 1, a, 20480, false);
    const Bytes wb = test::message(CmdImage, 2, b, 20480, false);
    const size_t fa = 20480 + 14;
    Bytes wire(wa.begin(), wa.begin() + fa); // camera 1, chunk 1
    test::append(wire, Bytes(wb.begin(), wb.begin() + fa)); // camera 2, chunk 1
    test::append(wire, Bytes(wa.begin() + fa, wa.end())); // camera 1, chunks 2 and 3
    test::append(wire, Bytes(wb.begin() + fa, wb.end())); // camera 2, chunk 2
    r.feed(wire);
    EXPECT_EQ(r.fetch(CmdImage, 1), a);
    EXPECT_EQ(r.fetch(CmdImage, 2), b);

    // Camera 1 loses the last chunk of its next image: the first chunk of the image after it
    // would run past the end of the one in progress, so it starts anew, and that image arrives
    // whole while the broken one is never announced.
    const Bytes c = test::imagePayload(45000, 3);
    const Bytes d = test::imagePayload(45000, 4);
    const Bytes wc = test::message(CmdImage, 1, c, 20480, false);
    Bytes lossy(wc.begin(), wc.begin() + 2 * fa);
    test::append(lossy, test::message(CmdImage, 1, d, 20480, false));
    r.feed(lossy);
    EXPECT_EQ(r.fetch(CmdImage, 1), d);
    EXPECT_EQ(r.sink.with(7059).size(), 3u);
}

// The frames of a message cut where the sender chose: each chunk's size in turn, the rest last.
Bytes cutMessage(
    uint16_t command, uint8_t slot, const Bytes& payload, std::vector<size_t> cuts, bool checksum)
{
    Bytes out;
    size_t at = 0;
    for (size_t i = 0; at < payload.size() || i == 0; ++i) {
        const size_t n = i < cuts.size() ? std::min(cuts[i], payload.size() - at) : payload.size() - at;
        test::append(out,
            test::frame(command, static_cast<uint32_t>(payload.size()), slot,
                Bytes(payload.begin() + at, payload.begin() + at + n), checksum));
        at += n;
    }
    return out;
}

// A message cut evenly (every chunk but the last as long as the first, the last no longer) arrives
// whole wherever its sender cut it; a message cut unevenly looks like one that lost a chunk and is
// refused.
TEST(FrameReceiver, EvenCutsAreReassembledAndUnevenOnesRefused)
{
    const Bytes image = test::imagePayload(50000, 7);
    const Bytes snapshot = test::imagePayload(20000, 8);
    const struct {
        const char* name;
        const TransportParams& params;
        uint16_t command;
        uint8_t slot;
        Bytes payload; // as sent; configuration data with its value
        std::vector<size_t> cuts;
        bool whole; // even: every chunk but the last as long as the first, the last no longer
    } cases[] = {
        { "image in chunks of 8,192", kNetworkParams, CmdImage, 2, image, std::vector<size_t>(7, 8192), true },
        { "image in chunks of 20,000 and the rest", kNetworkParams, CmdImage, 2, image, { 20000, 20000 }, true },
        { "snapshot in a long chunk and a short one", kNetworkParams, CmdPeerIdent, 0, snapshot, { 19999 }, true },
        { "value cut between chunks", kNetworkParams, CmdConfigData, 0, test::valued(0x0300, bytesOf("cfg")),
            { 1, 1, 1, 1 }, true },
        { "modem image in chunks of 10,000", kModemParams, CmdImage, 5, image,
            std::vector<size_t>(5, 10000), true },
        { "modem chat a byte at a time", kModemParams, CmdChat, 0, bytesOf("abc"), { 1, 1 }, true },
        { "image, a middle chunk longer than the first", kNetworkParams, CmdImage, 2, image, { 10000, 20000 },
            false },
        { "image, a middle chunk shorter than the first", kNetworkParams, CmdImage, 2, image,
            { 20000, 10000 }, false },
        { "snapshot, the last chunk longer than the first", kNetworkParams, CmdPeerIdent, 0, snapshot,
            { 5000, 5000 }, false },
        { "modem image, a middle chunk shorter than the first", kModemParams, CmdImage, 5, image,
            { 20000, 10000 }, false },
    };
    for (const auto& c : cases) {
        Receiver r(c.params);
        // A chunk shorter than its header allows is taken as such once the line goes on: here
        // with a frame of a command nobody knows, which raises no event.
        Bytes wire = cutMessage(c.command, c.slot, c.payload, c.cuts, c.params.checksum);
        test::append(wire, test::frame(99, 1, 0, { 1 }, c.params.checksum));
        r.feed(wire);
        const bool valued = c.command == CmdConfigData;
        const uint16_t slot = c.slot != 0 ? c.slot : 33;
        size_t completions = 0;
        for (const Event& e : r.sink.events)
            completions += e.code != 7099;
        if (!c.whole) {
            EXPECT_EQ(completions, 0u) << c.name;
            EXPECT_TRUE(r.fetch(c.command, slot).empty()) << c.name;
            EXPECT_GE(r.rx.stats().refused.load(), 1u) << c.name;
            continue;
        }
        EXPECT_EQ(completions, 1u) << c.name;
        EXPECT_EQ(
            r.fetch(c.command, slot), valued ? Bytes(c.payload.begin() + 2, c.payload.end()) : c.payload)
            << c.name;
        if (valued) {
            EXPECT_EQ(r.sink.with(7074).front().detail, 0x0300) << c.name;
        }
        EXPECT_EQ(r.rx.stats().refused.load(), 0u) << c.name;
    }
}

// A message that lost a chunk (as when a full receive buffer is emptied) is never delivered, and
// the whole message of the same command and length that follows it arrives as it was sent.
TEST(FrameReceiver, MessageThatLostAChunkGivesWayToTheNextWholeOne)
{
    const struct {
        const char* name;
        const TransportParams& params;
        uint16_t command;
        uint8_t slot; // 0: the message slot
        size_t payload;
        uint32_t chunk; // where the sender cuts
        size_t lost; // the chunk that never arrives
    } cases[] = {
        { "image, first of three", kNetworkParams, CmdImage, 3, 50000, 24576, 0 }, // 2 x 24,576 + 908
        { "image, middle of three", kNetworkParams, CmdImage, 3, 50000, 24576, 1 },
        { "image, last of three", kNetworkParams, CmdImage, 3, 50000, 24576, 2 },
        { "snapshot, first of three", kNetworkParams, CmdPeerIdent, 0, 20000, 8000, 0 }, // 2 x 8,000 + 4,000
        { "snapshot, middle of three", kNetworkParams, CmdPeerIdent, 0, 20000, 8000, 1 },
        { "modem image, first of three", kModemParams, CmdImage, 3, 45000, 20480, 0 }, // 2 x 20,480 + 4,040
        { "modem image, middle of three", kModemParams, CmdImage, 3, 45000, 20480, 1 },
    };
    for (const auto& c : cases) {
        Receiver r(c.params);
        const Bytes broken = test::imagePayload(c.payload - 60, 1);
        const Bytes whole = test::imagePayload(c.payload - 60, 2);
        const uint32_t chunk = c.chunk;
        Bytes wire;
        for (size_t k = 0, at = 0; at < broken.size(); ++k, at += chunk) {
            const size_t n = std::min<size_t>(chunk, broken.size() - at);
            if (k != c.lost)
                test::append(wire,
                    test::frame(c.command, static_cast<uint32_t>(broken.size()), c.slot,
                        Bytes(broken.begin() + at, broken.begin() + at + n), c.params.checksum));
        }
        test::append(wire, test::message(c.command, c.slot, whole, chunk, c.params.checksum));
        r.feed(wire);
        size_t completions = 0;
        for (const Event& e : r.sink.events)
            completions += e.code != 7099;
        EXPECT_EQ(completions, 1u) << c.name;
        EXPECT_EQ(r.fetch(c.command, c.slot != 0 ? c.slot : 33), whole) << c.name;
        EXPECT_GE(r.rx.stats().refused.load(), 1u) << c.name;
    }
}

// A peer that only asks for pictures (a server's client) cannot fill a camera slot: its image
// frames are refused and reported, and the slot keeps what it held.
TEST(FrameReceiver, PicturesFromAPeerThatOnlyAsksAreRefused)
{
    Receiver r;
    const Bytes own = test::imagePayload(100, 1);
    r.feed(test::message(CmdImage, 4, own));
    ASSERT_EQ(r.fetch(CmdImage, 4), own);
    r.sink.events.clear();
    r.ctx.acceptsPictures = false;
    const Bytes wire = test::message(CmdImage, 4, test::imagePayload(30000, 2));
    r.feed(wire, wire.size());
    EXPECT_EQ(r.rx.stats().refused.load(), 2u);
    EXPECT_TRUE(r.sink.with(7059).empty());
    EXPECT_EQ(r.sink.with(7099).size(), 2u);
    EXPECT_EQ(r.fetch(CmdImage, 4), own);
}

// A chunk longer than what its message lacks is refused, reported like any frame received, and
// breaks nothing that follows.
TEST(FrameReceiver, ChunkPastTheMessageEndIsRefusedAndReported)
{
    Receiver r;
    Bytes wire = test::frame(CmdChat, 3, 0, bytesOf("four"));
    test::append(wire, test::frame(CmdChat, 2, 0, bytesOf("ok")));
    r.feed(wire);
    EXPECT_EQ(r.rx.stats().refused.load(), 1u);
    const Event received { 7099, static_cast<intptr_t>(wire.size() - 16) };
    EXPECT_EQ(r.sink.with(7099), (std::vector<Event> { received, received }));
    EXPECT_EQ(r.sink.with(7067).size(), 1u);
    EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("ok"));
}

// While the next image is being reassembled the last whole one stays fetchable, never a mix; the
// camera slot is ready after every chunk, which the modem's pull model relies on.
TEST(FrameReceiver, FetchNeverSeesHalfWrittenMessage)
{
    Receiver r(kModemParams);
    const Bytes first = test::imagePayload(30000, 1);
    const Bytes second = test::imagePayload(30000, 2);
    r.feed(test::message(CmdImage, 6, first, 20480, false));
    r.slots[6].state.store(SlotFree); // the worker sent the next request
    const Bytes w2 = test::message(CmdImage, 6, second, 20480, false);
    r.feed(Bytes(w2.begin(), w2.begin() + 20480 + 14));
    EXPECT_EQ(r.slots[6].state.load(), SlotReady);
    EXPECT_EQ(r.fetch(CmdImage, 6), first);
    EXPECT_EQ(r.fetch(CmdImage, 6), first); // fetching does not free it
    r.feed(Bytes(w2.begin() + 20480 + 14, w2.end()));
    EXPECT_EQ(r.fetch(CmdImage, 6), second);
}

// The caller's buffer size goes in with the length: a larger message is not copied.
TEST(FrameReceiver, FetchHonoursCapacity)
{
    Receiver r;
    r.feed(test::frame(CmdChat, 10, 0, bytesOf("0123456789")));
    Bytes out(9, 0xAA);
    uint32_t length = 9;
    EXPECT_EQ(r.slots.fetch(CmdChat, 33, out.data(), &length), 0);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(out, Bytes(9, 0xAA));
    length = 10;
    out.resize(10);
    EXPECT_EQ(r.slots.fetch(CmdChat, 33, out.data(), &length), 1);
    EXPECT_EQ(length, 10u);
}

// Messages completed back to back wait in the message slot in arrival order: each is fetched
// by its own command, also when the caller fetches them in another order than they came. A
// snapshot and a configuration (its value stripped) queue like the others.
TEST(FrameReceiver, MessagesCompletedBeforeAnyFetchAllWait)
{
    using Sent = std::pair<uint16_t, Bytes>;
    const Bytes record(80, 0x40);
    const Bytes record2(80, 0x41);
    const Bytes snapshot = test::imagePayload(20000, 9);
    struct Case {
        const char* name;
        std::vector<Sent> sent; // as they arrive
        std::vector<Sent> fetched; // as the caller asks for them
    };
    const Case cases[] = {
        { "record then chat", { { CmdDeviceCommand, record }, { CmdChat, bytesOf("oi") } },
            { { CmdDeviceCommand, record }, { CmdChat, bytesOf("oi") } } },
        { "two records", { { CmdDeviceCommand, record }, { CmdDeviceCommand, record2 } },
            { { CmdDeviceCommand, record }, { CmdDeviceCommand, record2 } } },
        { "three kinds",
            { { CmdChat, bytesOf("a") }, { CmdPeerIdent, snapshot }, { CmdDeviceCommand, record } },
            { { CmdChat, bytesOf("a") }, { CmdPeerIdent, snapshot }, { CmdDeviceCommand, record } } },
        { "asked out of order",
            { { CmdChat, bytesOf("a") }, { CmdDeviceCommand, record }, { CmdChat, bytesOf("b") },
                { CmdConfigData, test::valued(0x0300, bytesOf("cfg")) } },
            { { CmdDeviceCommand, record }, { CmdChat, bytesOf("a") }, { CmdConfigData, bytesOf("cfg") },
                { CmdChat, bytesOf("b") } } },
    };
    for (const Case& c : cases) {
        Receiver r;
        Bytes wire;
        for (const auto& [command, payload] : c.sent)
            test::append(wire, test::message(command, 0, payload));
        r.feed(wire);
        size_t completions = 0;
        for (const Event& e : r.sink.events)
            completions += e.code != 7099;
        EXPECT_EQ(completions, c.sent.size()) << c.name;
        for (const auto& [command, payload] : c.fetched)
            EXPECT_EQ(r.fetch(command, 33), payload) << c.name << " command " << command;
    }
}

// A fetch that finds nothing of its command fails and takes nothing. A message longer than the
// caller's buffer is neither copied nor let go: the next one of its command that fits is handed
// over instead, and a fetch with a larger buffer still gets the long one. Once all were fetched
// the last one can be fetched again, until a newer message comes.
TEST(FrameReceiver, FetchTakesOnlyWhatItAskedFor)
{
    Receiver r;
    Bytes wire = test::frame(CmdChat, 6, 0, bytesOf("longer"));
    test::append(wire, test::frame(CmdChat, 3, 0, bytesOf("one")));
    test::append(wire, test::frame(CmdChat, 3, 0, bytesOf("two")));
    r.feed(wire);
    EXPECT_EQ(r.sink.with(7067).size(), 3u);
    EXPECT_TRUE(r.fetch(CmdDeviceCommand, 33).empty());
    EXPECT_EQ(r.fetch(CmdChat, 33, 5), bytesOf("one"));
    EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("longer"));
    EXPECT_EQ(r.fetch(CmdChat, 33, 5), bytesOf("two"));
    EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("two")); // fetching does not free the slot
    r.feed(test::frame(CmdAppIdent, 3, 0, bytesOf("srv")));
    EXPECT_TRUE(r.fetch(CmdChat, 33).empty()); // the slot holds a newer message
    EXPECT_EQ(r.fetch(CmdAppIdent, 33), bytesOf("srv"));

    // A picture too long for the buffer stays too.
    const Bytes picture = test::imagePayload(500);
    r.feed(test::message(CmdImage, 3, picture));
    EXPECT_TRUE(r.fetch(CmdImage, 3, 100).empty());
    EXPECT_EQ(r.fetch(CmdImage, 3), picture);

    // Camera slots are fetched whatever the command asked; slot 0 and ring slots hold nothing.
    r.feed(test::message(CmdImage, 2, test::imagePayload(10)));
    EXPECT_FALSE(r.fetch(0, 2).empty());
    EXPECT_TRUE(r.fetch(CmdImage, 0).empty());
    EXPECT_TRUE(r.fetch(CmdChat, 65).empty());
}

// A full queue lets its oldest message go for the newest: every message is announced, the one
// that gave way is counted, and the ones waiting stay whole. Finishing drops what waits.
TEST(FrameReceiver, FullMessageQueueDropsTheOldest)
{
    Receiver r;
    Inbox& inbox = *r.slots[33].inbox;
    auto chat = [](size_t i) { return bytesOf("chat " + std::to_string(i)); };
    Bytes wire;
    for (size_t i = 0; i <= Inbox::kQueueDepth; ++i)
        test::append(wire, test::message(CmdChat, 0, chat(i)));
    r.feed(wire);
    EXPECT_EQ(r.sink.with(7067).size(), Inbox::kQueueDepth + 1);
    EXPECT_EQ(inbox.dropped(), 1u);
    EXPECT_EQ(r.fetch(CmdChat, 33), chat(1));
    r.feed(test::message(CmdDeviceCommand, 0, Bytes(80, 7)));
    EXPECT_EQ(r.sink.with(7076).size(), 1u);
    for (size_t i = 2; i <= Inbox::kQueueDepth; ++i)
        EXPECT_EQ(r.fetch(CmdChat, 33), chat(i));
    EXPECT_EQ(r.fetch(CmdDeviceCommand, 33), Bytes(80, 7));
    EXPECT_EQ(inbox.dropped(), 1u);

    r.feed(test::message(CmdChat, 0, bytesOf("left")));
    r.slots.reset();
    EXPECT_TRUE(r.fetch(CmdChat, 33).empty());
    EXPECT_TRUE(r.fetch(CmdDeviceCommand, 33).empty());
    r.feed(test::message(CmdChat, 0, bytesOf("after")));
    EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("after"));
}

// A kind the caller never fetches (a station only logs configuration data) cannot hold back the
// others, however many of it arrive.
TEST(FrameReceiver, UnfetchedKindNeverHoldsBackTheOthers)
{
    Receiver r;
    Bytes wire;
    for (int i = 0; i < 1000; ++i)
        test::append(wire, test::frame(CmdConfigData, 6, 0, test::valued(0x0300, bytesOf("cfg!"))));
    r.feed(wire);
    EXPECT_EQ(r.sink.with(7074).size(), 1000u);

    Bytes later = test::frame(CmdChat, 2, 0, bytesOf("oi"));
    test::append(later, test::frame(CmdDeviceCommand, 80, 0, Bytes(80, 0x40)));
    r.feed(later);
    EXPECT_EQ(r.sink.with(7067).size(), 1u);
    EXPECT_EQ(r.sink.with(7076).size(), 1u);
    EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("oi"));
    EXPECT_EQ(r.fetch(CmdDeviceCommand, 33), Bytes(80, 0x40));
}

// A camera slot keeps the newest picture: a second one completed before the fetch replaces it.
TEST(FrameReceiver, NewerPictureReplacesAnUnfetchedOne)
{
    Receiver r;
    const Bytes first = test::imagePayload(100, 1);
    const Bytes second = test::imagePayload(200, 2);
    Bytes wire = test::message(CmdImage, 4, first);
    test::append(wire, test::message(CmdImage, 4, second));
    r.feed(wire);
    EXPECT_EQ(r.sink.with(7059).size(), 2u);
    EXPECT_EQ(r.fetch(CmdImage, 4), second);
    EXPECT_EQ(r.fetch(CmdImage, 4), second);
}

// The events and actions of every command, with their details.
TEST(FrameReceiver, CommandsAndTheirEvents)
{
    Receiver r;
    r.slots.place({ .command = CmdImageRequest, .slot = 9, .length = 1, .quality = 20 }, nullptr);
    Bytes wire = test::frame(CmdImageRequest, 1, 5, { 50 });
    test::append(wire, test::frame(CmdImageQuality, 1, 5, { 75 }));
    test::append(wire, test::frame(CmdImageStop, 1, 9, { 3 })); // not 04h: counted only
    test::append(wire, test::frame(CmdErrorMessage, 2, 0, test::valued(7105)));
    test::append(wire, test::frame(CmdConfigRequest, 2, 0, test::valued(0x0200)));
    test::append(wire, test::frame(CmdConfigData, 6, 0, test::valued(0x0300, bytesOf("cfg!"))));
    test::append(wire, test::frame(CmdKeepAlive, 2, 0, test::valued(0)));
    test::append(wire, test::frame(CmdAppIdent, 3, 0, bytesOf("srv")));
    test::append(wire, test::frame(99, 1, 0, { 1 }));
    r.feed(wire);
    std::vector<uint16_t> codes;
    for (const Event& e : r.sink.events)
        if (e.code != 7099) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<uint16_t> { 7057, 7078, 7065, 7072, 7074, 7051, 7061 }));
    EXPECT_EQ(r.sink.with(7057).front().detail, 5 * 65536 + 50);
    EXPECT_EQ(r.sink.with(7078).front().detail, 5 * 65536 + 75);
    EXPECT_EQ(r.sink.with(7065).front().detail, 7105);
    EXPECT_EQ(r.sink.with(7072).front().detail, 0x0200);
    EXPECT_EQ(r.sink.with(7074).front().detail, 0x0300);
    EXPECT_EQ(r.sink.with(7051).front().detail, 0);
    EXPECT_EQ(r.sink.with(7061).front().detail, 7);
    EXPECT_EQ(r.sink.with(7070).size(), 0u);
    EXPECT_EQ(r.slots[5].parameter.load(), 75);
    EXPECT_EQ(r.slots[9].command, CmdImageRequest); // the odd stop left the slot alone
    EXPECT_EQ(r.fetch(CmdAppIdent, 33), bytesOf("srv"));
    r.feed(test::frame(CmdConfigData, 6, 0, test::valued(0x0300, bytesOf("cfg!"))));
    EXPECT_EQ(r.fetch(CmdConfigData, 33), bytesOf("cfg!"));

    r.feed(test::frame(CmdImageStop, 1, 9, { 4 }));
    EXPECT_EQ(r.sink.with(7070), (std::vector<Event> { { 7070, 9 } }));
    EXPECT_EQ(r.slots[9].command, 0);
    EXPECT_EQ(r.slots[9].state.load(), SlotFree);
}

// The modem's frames carry no check sum; keep-alive and quality are not modem commands, and the
// link-layer frames are left to the modem's own layer.
TEST(FrameReceiver, ModemParameters)
{
    Receiver r(kModemParams);
    Bytes wire = test::frame(CmdChat, 2, 0, bytesOf("hi"), false);
    test::append(wire, test::frame(CmdKeepAlive, 2, 0, test::valued(0), false));
    r.feed(wire);
    EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf("hi"));
    EXPECT_EQ(r.sink.with(7051).size(), 0u);
    EXPECT_EQ(r.sink.with(7099).front().detail, static_cast<intptr_t>(wire.size() - 14));

    FrameOutcome o = r.rx.handle(test::frame(CmdAck, 1, 0, { 6 }, false).data(), 15, false, 15, r.ctx);
    EXPECT_EQ(o.kind, FrameOutcome::LinkLayer);
    EXPECT_EQ(o.firstByte, 6);
    const Bytes keep = test::frame(CmdKeepAlive, 2, 0, test::valued(0), false);
    EXPECT_EQ(r.rx.handle(keep.data(), 16, false, 16, r.ctx).kind, FrameOutcome::Unknown);
    const Bytes q = test::frame(CmdImageQuality, 1, 3, { 50 }, false);
    EXPECT_EQ(r.rx.handle(q.data(), 15, false, 15, r.ctx).kind, FrameOutcome::Unknown);
}

// A frame that breaks off (its sender stopped short of the length its header gave) holds back
// nothing: the frame behind it is handled as soon as it is in, on either link, wherever the first
// one broke off and however the bytes come.
TEST(FrameReceiver, FrameThatBrokeOffHoldsNothingBack)
{
    for (const TransportParams* p : { &kNetworkParams, &kModemParams }) {
        const bool modem = p == &kModemParams;
        Bytes endsInMark = brokenOff(*p, 700);
        endsInMark.back() = '-'; // with the next start marker's "~" it looks like an end marker
        const struct {
            const char* name;
            Bytes broken;
            bool apart; // the next frame comes in a read of its own
        } cases[] = {
            { "inside the header", brokenOff(*p, 9), false },
            { "after the header", brokenOff(*p, 12), false },
            { "inside the payload", brokenOff(*p, 5000), false },
            { "inside the payload, the next frame read apart", brokenOff(*p, 5000), true },
            { "after a last byte of '-'", endsInMark, false },
            { "twice in a row",
                [&] {
                    Bytes twice = brokenOff(*p, 300);
                    test::append(twice, brokenOff(*p, 40));
                    return twice;
                }(),
                false },
        };
        Receiver r(*p);
        Outcomes seen;
        r.observer = &seen;
        for (const auto& c : cases) {
            seen.commands.clear();
            const uint64_t refused = r.rx.stats().refused.load();
            const Bytes text = bytesOf(c.name);
            const Bytes next = modem ? test::frame(CmdEnq, 1, 0, { 5 }, false)
                                     : test::frame(CmdChat, static_cast<uint32_t>(text.size()), 0, text);
            if (c.apart) {
                r.feed(c.broken);
                r.feed(next);
            } else {
                Bytes wire = c.broken;
                test::append(wire, next);
                r.feed(wire);
            }
            const std::string name = std::string(modem ? "modem, " : "network, ") + c.name;
            if (modem) {
                EXPECT_EQ(seen.commands, std::vector<uint16_t> { CmdEnq }) << name;
            } else {
                EXPECT_EQ(r.fetch(CmdChat, 33), text) << name;
            }
            EXPECT_EQ(r.buffer.fill(), 0u) << name;
            EXPECT_GT(r.rx.stats().refused.load(), refused) << name;
        }
    }
}

// Any text can sit in a payload: a picture whose JPEG comment holds the start marker's text (with
// a header behind it that states a huge length) and then the end marker's, and a chat that holds
// the same, arrive whole, and so does a plain picture after them, wherever the line cuts the bytes
// into reads.
TEST(FrameReceiver, MarkerTextsInAPayloadWhereverTheReadsAreCut)
{
    // A comment segment; the false header: command 5, 2,147,483,632 bytes, camera 1.
    Bytes comment { 0xFF, 0xFE, 0x00, 0x20 };
    test::append(comment, bytesOf("~-qzC"));
    test::append(comment, { 0x05, 0x00, 0xF0, 0xFF, 0xFF, 0x7F, 0x01 });
    test::append(comment, bytesOf(" copy -~ "));
    const Bytes marked = [&] {
        Bytes p = test::imagePayload(3000, 2);
        p.insert(p.begin() + 62, comment.begin(), comment.end());
        return p;
    }();
    const size_t startText = 12 + 62 + 4; // where the start marker's text begins in the frame
    const size_t endText = startText + 20; // where the end marker's text ends
    const Bytes plain = test::imagePayload(2500, 3);
    Bytes chatText = bytesOf("veja ~-qzC");
    test::append(chatText, { 0x23, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00 }); // a chat of 10,000 bytes
    test::append(chatText, bytesOf(" e -~ fim"));
    const struct {
        const char* name;
        size_t cut; // in the marked frame; past its size: into the plain picture's frame
    } cuts[] = {
        { "inside the start marker's text", startText + 2 },
        { "just after the start marker's text", startText + 5 },
        { "inside the false header", startText + 9 },
        { "just before the end marker's text", endText - 2 },
        { "between the end marker's two bytes", endText - 1 },
        { "just after the end marker's text", endText },
        { "just before the frame's own end marker", 12 + marked.size() + 2 },
        { "into the plain picture", 12 + marked.size() + 4 + 40 },
    };
    for (const TransportParams* p : { &kNetworkParams, &kModemParams }) {
        const bool sum = p->checksum;
        Bytes wire = test::frame(CmdImage, static_cast<uint32_t>(marked.size()), 1, marked, sum);
        const size_t markedSize = wire.size();
        ASSERT_EQ(Bytes(wire.begin() + static_cast<long>(startText), wire.begin() + static_cast<long>(startText) + 5),
            bytesOf("~-qzC"));
        ASSERT_EQ(Bytes(wire.begin() + static_cast<long>(endText) - 2, wire.begin() + static_cast<long>(endText)),
            bytesOf("-~"));
        test::append(wire, test::frame(CmdImage, static_cast<uint32_t>(plain.size()), 1, plain, sum));
        const size_t plainEnd = wire.size();
        test::append(wire, test::frame(CmdChat, static_cast<uint32_t>(chatText.size()), 0, chatText, sum));
        for (const auto& c : cuts) {
            const std::string name = std::string(sum ? "network, " : "modem, ") + c.name;
            const size_t cut = c.cut < markedSize ? c.cut : c.cut - (sum ? 0 : 2); // no check sum
            for (size_t second : { plainEnd, plainEnd + 30 }) { // the chat cut as well
                Receiver r(*p);
                Outcomes seen;
                r.observer = &seen;
                r.feed(Bytes(wire.begin(), wire.begin() + static_cast<long>(cut)));
                r.feed(Bytes(wire.begin() + static_cast<long>(cut), wire.begin() + static_cast<long>(second)));
                r.feed(Bytes(wire.begin() + static_cast<long>(second), wire.end()));
                EXPECT_EQ(seen.commands, (std::vector<uint16_t> { CmdImage, CmdImage, CmdChat })) << name;
                EXPECT_EQ(r.sink.with(7059), (std::vector<Event> { { 7059, 1 }, { 7059, 1 } })) << name;
                EXPECT_EQ(r.fetch(CmdImage, 1), plain) << name;
                EXPECT_EQ(r.fetch(CmdChat, 33), chatText) << name;
                EXPECT_EQ(r.rx.stats().refused.load(), 0u) << name;
                EXPECT_EQ(r.buffer.fill(), 0u) << name;
            }
        }
    }
}

// A chunk that comes again (a stop-and-wait sender that missed its answer sends it again) is not
// taken for the next one: chunks 1, 1, 3 of a picture that lost its chunk 2 never make a picture,
// and chunks 1, 1, 2, 3 make the picture sent.
TEST(FrameReceiver, RepeatedChunkNeverStandsInForALostOne)
{
    const Bytes image = test::imagePayload(45000, 5);
    const Bytes wire = test::message(CmdImage, 2, image, 20480, false);
    const long f = 20480 + 14;
    const Bytes c1(wire.begin(), wire.begin() + f);
    const Bytes c2(wire.begin() + f, wire.begin() + 2 * f);
    const Bytes c3(wire.begin() + 2 * f, wire.end());
    Receiver r(kModemParams);
    for (const Bytes& c : { c1, c1, c3 })
        r.feed(c);
    EXPECT_TRUE(r.sink.with(7059).empty());
    EXPECT_TRUE(r.fetch(CmdImage, 2).empty());
    for (const Bytes& c : { c1, c1, c2, c3 })
        r.feed(c);
    EXPECT_EQ(r.sink.with(7059), (std::vector<Event> { { 7059, 2 } }));
    EXPECT_EQ(r.fetch(CmdImage, 2), image);
}

// One receiver kept from one input to the next: after each kind of input it refuses, a good
// message and a good picture still come out whole, at once.
TEST(FrameReceiver, EveryRefusedInputThenGoodOnesThroughTheSameReceiver)
{
    for (const TransportParams* p : { &kNetworkParams, &kModemParams }) {
        const bool sum = p->checksum;
        const uint32_t limit = p->chunkLimit;
        // Pictures of three chunks each.
        const Bytes picture = test::imagePayload(2 * limit + 900, 3);
        const Bytes other = test::imagePayload(2 * limit + 900, 4);
        const Bytes otherWire = test::message(CmdImage, 4, other, limit, sum);
        const long f = static_cast<long>(limit + (sum ? 16 : 14));
        auto part
            = [&](long from, long to) { return Bytes(otherWire.begin() + from, otherWire.begin() + to); };
        Bytes endless = bytesOf("~-qzC");
        test::append(endless, Bytes(200000, 'z'));
        Bytes lostMiddle = part(0, f);
        test::append(lostMiddle, part(2 * f, static_cast<long>(otherWire.size())));
        struct Case {
            const char* name;
            Bytes bytes;
        };
        std::vector<Case> cases = {
            { "noise", bytesOf("\r\nNO CARRIER\r\n~~-q-~ \x01\x02") },
            { "start marker cut short", bytesOf("~-qz") },
            { "header cut short", Bytes { '~', '-', 'q', 'z', 'C', 5, 0, '-', '~' } },
            { "request for slot 0", test::frame(CmdImageRequest, 1, 0, { 50 }, sum) },
            { "image for slot 40", test::frame(CmdImage, 3, 40, { 1, 2, 3 }, sum) },
            { "chunk over the limit", test::frame(CmdChat, 30000, 0, Bytes(limit + 1, 'a'), sum) },
            { "chunk past the total", test::frame(CmdImage, 10, 4, Bytes(11, 'a'), sum) },
            { "image beyond its slot", test::frame(CmdImage, 2000000, 4, Bytes(limit, 'a'), sum) },
            { "message beyond its slot", test::frame(CmdChat, 30000, 0, Bytes(limit, 'a'), sum) },
            { "error message without value", test::frame(CmdErrorMessage, 1, 0, Bytes(1, 'a'), sum) },
            { "unknown command", test::frame(99, 1, 0, { 1 }, sum) },
            { "picture that lost its middle chunk", lostMiddle },
            { "picture that lost its last chunk", part(0, 2 * f) },
            { "frame that broke off", part(0, 3000) },
            { "frame that never ends", endless },
        };
        if (sum) {
            Bytes badSum = test::frame(CmdChat, 4, 0, bytesOf("abcd"), sum);
            badSum[13] ^= 1;
            cases.push_back({ "check sum wrong", badSum });
        } else {
            Bytes repeated = part(0, f);
            test::append(repeated, part(0, f));
            test::append(repeated, part(2 * f, static_cast<long>(otherWire.size())));
            cases.push_back({ "chunk repeated in place of a lost one", repeated });
        }
        Receiver r(*p);
        for (const auto& c : cases) {
            const std::string name = std::string(sum ? "network, " : "modem, ") + c.name;
            r.feed(c.bytes);
            r.sink.events.clear();
            const std::string text = std::string("depois: ") + c.name;
            Bytes good = test::frame(CmdChat, static_cast<uint32_t>(text.size()), 0, bytesOf(text), sum);
            test::append(good, test::message(CmdImage, 4, picture, limit, sum));
            r.feed(good);
            EXPECT_EQ(r.fetch(CmdChat, 33), bytesOf(text)) << name;
            EXPECT_EQ(r.sink.with(7059), (std::vector<Event> { { 7059, 4 } })) << name;
            EXPECT_EQ(r.fetch(CmdImage, 4), picture) << name;
            EXPECT_EQ(r.buffer.fill(), 0u) << name;
        }
    }
}

} // namespace
} // namespace qz
