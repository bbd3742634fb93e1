// The test recording server against a station's side of the protocol over loopback: the network
// transport as a client (the engine with ticks driven by the test, and libqzNTW32.so as the
// station loads it), and a raw socket that checks every byte the server sends.
#include "peers/RecordingServer.h"
#include "peers/FrameCheck.h"
#include "peers/SnapshotZip.h"
#include "platform/imaging/Jpeg.h"
#include "transport/common/Frame.h"
#include "transport/network/NetKit.h"
#include "transport/network/NetTransport.h"
#include "transport/network/qzNTW32.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

namespace qz::peers {
namespace {

using test::EventWindow;

Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// The station's side: the transport engine in client mode, its ticks run by the test.
class Station {
public:
    Station()
        : transport_({ .tickMs = 0, .lowPriority = false })
        , events(transport_.eventMessage())
    {
    }

    bool connect(uint16_t port)
    {
        if (transport_.initiate(events.handle(), "127.0.0.1", port, 2, 0) != 1) return false;
        const auto s = events.waitFor(7026);
        socket = s ? static_cast<uint32_t>(*s) : 0;
        return s.has_value();
    }
    // Places a message and runs the ticks that send it.
    int16_t send(
        uint16_t command, const Bytes& data, uint16_t slot = 0, uint8_t quality = 0, uint16_t value = 0)
    {
        const int16_t r = transport_.sendData({ .command = command,
            .slot = slot,
            .data = data.empty() ? nullptr : data.data(),
            .length = static_cast<uint32_t>(data.size()),
            .quality = quality,
            .heightOrValue = value,
            .socket = socket });
        ticks(2);
        return r;
    }
    int16_t request(uint8_t camera, uint8_t quality) { return send(CmdImageRequest, {}, camera, quality); }
    bool identify() { return send(CmdAppIdent, bytesOf(kStationIdentification)) == 1; }
    // Runs n ticks and waits until the worker has run them.
    void ticks(uint32_t n)
    {
        const uint64_t target = transport_.ticksRun() + n;
        transport_.runTicks(n);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (transport_.ticksRun() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    std::optional<Bytes> fetch(uint16_t command, uint16_t slot, uint32_t capacity = 102400)
    {
        Bytes out(capacity);
        uint32_t length = capacity;
        if (transport_.getData(command, slot, 0, out.data(), &length) != 1) return std::nullopt;
        out.resize(length);
        return out;
    }
    void finish() { transport_.finish(); }

private:
    NetTransport transport_;

public:
    EventWindow events;
    uint32_t socket = 0;
};

ServerSetup twoAccounts()
{
    ServerSetup s = ServerSetup::withCameras(3);
    s.cameras[2].name = "Garagem";
    s.computerName = "GRAVADOR";
    ServerAccount ana = fullAccount("ANA", "SENHA1");
    ana.rights = { 27 };
    ana.cameras = { 1, 3 };
    s.accounts = { ana, fullAccount("BIA", "SENHA2") };
    return s;
}

const NamedFile* file(const std::vector<NamedFile>& files, const std::string& name)
{
    for (const auto& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

std::string trimmed(const Bytes& b, size_t at, size_t width)
{
    std::string s(b.begin() + at, b.begin() + at + width);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Connect, identify, receive the snapshot and unpack it; the station then sends its identity.
TEST(RecordingServer, IdentifiedStationGetsTheSnapshot)
{
    RecordingServer server(twoAccounts());
    ASSERT_TRUE(server.start());
    Station station;
    ASSERT_TRUE(station.connect(server.port()));
    const auto connected = server.next(Received::Connected);
    ASSERT_TRUE(connected);
    EXPECT_EQ(server.stations(), std::vector<uint32_t> { connected->socket });

    ASSERT_TRUE(station.identify());
    const auto ident = server.next(Received::Identification);
    ASSERT_TRUE(ident);
    EXPECT_TRUE(ident->ok);
    EXPECT_EQ(ident->data, bytesOf(kStationIdentification));
    ASSERT_TRUE(station.events.waitFor(7063));
    const auto zip = station.fetch(CmdPeerIdent, 33, 20480);
    ASSERT_TRUE(zip) << "the snapshot must fit the station's 20,480-byte buffer";
    const auto sent = server.next(Received::SnapshotSent);
    ASSERT_TRUE(sent && sent->ok);
    EXPECT_EQ(sent->data, *zip);

    const auto files = unzipFiles(*zip);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 11u);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ((*files)[n - 1].name, kSnapshotFileNames[n]);
    const NamedFile* state = file(*files, "qzTemp1.TMP");
    const NamedFile* config = file(*files, "NORV.SYS");
    const NamedFile* accounts = file(*files, "NORV_CTA.SYS");
    ASSERT_TRUE(state && config && accounts);
    EXPECT_EQ(state->bytes.size(), 1136u);
    EXPECT_EQ(Bytes(state->bytes.begin() + 138, state->bytes.begin() + 142), (Bytes { 1, 1, 1, 0 }));
    EXPECT_EQ(state->bytes[170], 3);
    EXPECT_EQ(config->bytes.size(), 20585u);
    EXPECT_EQ(trimmed(config->bytes, 60 + 5 + 2 * 60, 60), "Garagem");
    EXPECT_EQ(trimmed(config->bytes, 19287, 128), "GRAVADOR");
    ASSERT_EQ(accounts->bytes.size(), 34u + 2 * 646);
    EXPECT_EQ(trimmed(accounts->bytes, 34 + 6, 32), "ANA");
    const auto hash = hashPassword("SENHA1", kDefaultPasswordSalt);
    EXPECT_EQ(trimmed(accounts->bytes, 34 + 38, 15), std::string(hash.begin(), hash.end()));
    EXPECT_EQ(accounts->bytes[34 + 548 + 26], 1); // right 27
    EXPECT_EQ(accounts->bytes[34 + 548 + 13], 0); // right 14
    EXPECT_EQ(accounts->bytes[34 + 516 + 1], 0); // camera 2
    EXPECT_EQ(trimmed(accounts->bytes, 34 + 646 + 6, 32), "BIA");

    Bytes identity = bytesOf("ESTACAO [ANA]");
    identity.resize(128, ' ');
    ASSERT_EQ(station.send(CmdPeerIdent, identity), 1);
    const auto got = server.next(Received::StationIdentity);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, identity);
}

// A wrong identification gets 7104 and no snapshot; a server set to refuse answers its code.
TEST(RecordingServer, IdentificationAnswers)
{
    struct Case {
        const char* what;
        Bytes ident;
        IdentReply reply;
        uint16_t code;
        std::optional<uint16_t> error; // the 7065 the station sees
    };
    Bytes withZero = bytesOf(kStationIdentification);
    withZero.push_back(0);
    const Case cases[] = {
        { "another version", bytesOf("<Vespra 7.40.0109>"), IdentReply::Snapshot, 0, 7104 },
        { "terminating zero sent", withZero, IdentReply::Snapshot, 0, 7104 },
        { "configuration in use", bytesOf(kStationIdentification), IdentReply::ErrorMessage, 7105, 7105 },
        { "too many connections", bytesOf(kStationIdentification), IdentReply::ErrorMessage, 7001, 7001 },
        { "no answer", bytesOf(kStationIdentification), IdentReply::Nothing, 0, std::nullopt },
    };
    RecordingServer server(ServerSetup::withCameras(1));
    ASSERT_TRUE(server.start());
    for (const Case& c : cases) {
        server.setIdentReply(c.reply, c.code);
        Station station;
        ASSERT_TRUE(station.connect(server.port())) << c.what;
        ASSERT_EQ(station.send(CmdAppIdent, c.ident), 1);
        const auto ident = server.next(Received::Identification);
        ASSERT_TRUE(ident) << c.what;
        EXPECT_EQ(ident->ok, c.ident == bytesOf(kStationIdentification)) << c.what;
        if (c.error) {
            EXPECT_EQ(station.events.waitFor(7065), *c.error) << c.what;
        }
        station.finish();
        // The server handles what a station does in order: after its close, nothing more comes.
        EXPECT_TRUE(server.next(Received::Disconnected)) << c.what;
        EXPECT_EQ(server.next(Received::ErrorSent, 0).has_value(), c.error.has_value()) << c.what;
        EXPECT_FALSE(server.next(Received::SnapshotSent, 0)) << c.what;
        EXPECT_FALSE(station.events.seen(7063)) << c.what;
    }
}

// Cameras subscribed on request get real JPEG pictures, in one frame or several; a stopped camera
// and a camera nobody asked for get none.
TEST(RecordingServer, PushesPicturesToSubscribedCameras)
{
    RecordingServer server(ServerSetup::withCameras(4));
    ASSERT_TRUE(server.start());
    Station station;
    ASSERT_TRUE(station.connect(server.port()));
    ASSERT_EQ(station.request(2, 75), 1);
    ASSERT_EQ(station.request(3, 50), 1);
    const auto asked = server.next(Received::ImageRequest);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->camera, 2);
    EXPECT_EQ(asked->value, 75);
    ASSERT_TRUE(server.next(Received::ImageRequest));

    struct Case {
        uint8_t camera;
        PictureSize size;
        int width;
    };
    for (const Case& c :
        { Case { 2, PictureSize::OneChunk, 320 }, Case { 3, PictureSize::SeveralChunks, 640 } }) {
        const auto pushed = server.pushImage(c.camera, c.size);
        ASSERT_EQ(pushed.result, 1);
        EXPECT_EQ(station.events.waitFor(7059), c.camera);
        const auto image = station.fetch(CmdImage, c.camera);
        ASSERT_TRUE(image);
        EXPECT_EQ(*image, pushed.payload);
        EXPECT_LE(image->size(), 102400u);
        EXPECT_EQ(image->size() > 24576, c.size == PictureSize::SeveralChunks);
        RgbImage picture;
        ASSERT_TRUE(decodeJpeg(std::span(*image).subspan(60), picture));
        EXPECT_EQ(picture.width(), c.width);
    }

    EXPECT_EQ(server.pushImage(1).result, 4);
    ASSERT_EQ(station.send(CmdImageStop, {}, 2), 1);
    const auto stop = server.next(Received::ImageStop);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->camera, 2);
    EXPECT_EQ(server.pushImage(2).result, 4);

    // Any bytes as an image message, for stations that must refuse them.
    const Bytes tiny(30, 'x');
    ASSERT_EQ(server.pushImagePayload(3, tiny).result, 1);
    EXPECT_EQ(station.events.waitFor(7059), 3);
    EXPECT_EQ(station.fetch(CmdImage, 3), tiny);
}

// A server told to answer chat lines answers those of a station that has logged on (sent its
// identity), once a second at most, on the connection they came from, and none of a station that
// has not: a client that sends chat without end cannot have the server fill its ring with answers.
TEST(RecordingServer, AnswersTheChatLinesOfAStationThatLoggedOn)
{
    RecordingServer server(ServerSetup::withCameras(1), { .chatReply = "Recebido" });
    ASSERT_TRUE(server.start());
    Station station;
    ASSERT_TRUE(station.connect(server.port()));
    ASSERT_TRUE(server.next(Received::Connected));

    ASSERT_EQ(station.send(CmdChat, bytesOf("Antes")), 1);
    ASSERT_TRUE(server.next(Received::Chat));
    // The snapshot follows whatever the server would have sent for that chat line.
    ASSERT_TRUE(station.identify());
    ASSERT_TRUE(station.events.waitFor(7063));
    EXPECT_FALSE(station.events.seen(7067));

    Bytes identity = bytesOf("ESTACAO [ANA]");
    identity.resize(128, ' ');
    ASSERT_EQ(station.send(CmdPeerIdent, identity), 1);
    ASSERT_TRUE(server.next(Received::StationIdentity));
    // Once a second at most: the second line at once is not answered.
    ASSERT_EQ(station.send(CmdChat, bytesOf("Ola")), 1);
    ASSERT_EQ(station.send(CmdChat, bytesOf("Ola de novo")), 1);
    ASSERT_TRUE(server.next(Received::Chat));
    ASSERT_TRUE(server.next(Received::Chat));
    ASSERT_TRUE(server.sendChat("fim"));
    EXPECT_TRUE(station.events.waitFor(7067));
    EXPECT_TRUE(station.events.waitFor(7067));
    EXPECT_EQ(station.fetch(CmdChat, 33, 128), bytesOf("Recebido"));
    EXPECT_EQ(station.fetch(CmdChat, 33, 128), bytesOf("fim"));
}

// A server with a bound on its records keeps the newest of them, however many the stations cause.
TEST(RecordingServer, KeepsItsNewestRecordsWithinItsBound)
{
    RecordingServer server(ServerSetup::withCameras(1), { .historyLimit = 20 });
    ASSERT_TRUE(server.start());
    Station station;
    ASSERT_TRUE(station.connect(server.port()));
    // One line at a time, each kept before the next is sent: what is counted is the bound, not
    // how the transport hands a burst of chats to the server program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int k = 0; k < 100; ++k) {
        const auto line = bytesOf("linha " + std::to_string(k));
        ASSERT_EQ(station.send(CmdChat, line), 1);
        while ((server.history().empty() || server.history().back().data != line)
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto last = bytesOf("linha 99");
    const std::vector<Received> kept = server.history();
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front().data, bytesOf("linha 80"));
    EXPECT_EQ(kept.back().data, last);
    const auto oldest = server.next(Received::Chat, 0);
    ASSERT_TRUE(oldest);
    EXPECT_EQ(oldest->data, bytesOf("linha 80"));
}

// Chat, command records and error messages both ways.
TEST(RecordingServer, ChatCommandRecordsAndErrors)
{
    RecordingServer server(ServerSetup::withCameras(1));
    ASSERT_TRUE(server.start());
    Station station;
    ASSERT_TRUE(station.connect(server.port()));
    ASSERT_TRUE(server.next(Received::Connected));

    ASSERT_TRUE(server.sendChat("Bom dia"));
    EXPECT_TRUE(station.events.waitFor(7067));
    EXPECT_EQ(station.fetch(CmdChat, 33, 128), bytesOf("Bom dia"));
    EXPECT_FALSE(server.sendChat("a-~b"));

    ASSERT_TRUE(server.sendCommandRecord({ .kind = 1, .type = 3, .values = { 1, 2 }, .text = "0" }));
    EXPECT_TRUE(station.events.waitFor(7076));
    const auto record = station.fetch(CmdDeviceCommand, 33, 80);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->size(), 80u);
    EXPECT_EQ(Bytes(record->begin(), record->begin() + 8), (Bytes { 1, 0, 3, 0, 1, 0, 2, 0 }));
    EXPECT_EQ(trimmed(*record, 20, 60), "0");
    EXPECT_EQ((*record)[79], ' ');

    ASSERT_TRUE(server.sendErrorMessage(7106));
    EXPECT_EQ(station.events.waitFor(7065), 7106);

    ASSERT_EQ(station.send(CmdChat, bytesOf("Ola servidor")), 1);
    const auto chat = server.next(Received::Chat);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->data, bytesOf("Ola servidor"));
    const Bytes ptz = commandRecord({ .kind = 2, .type = 4, .values = { 1, 3, 2 }, .text = "0" });
    ASSERT_EQ(station.send(CmdDeviceCommand, ptz), 1);
    const auto command = server.next(Received::CommandRecord);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->data, ptz);
    ASSERT_EQ(station.send(CmdConfigRequest, {}, 0, 0, 512), 1);
    const auto item = server.next(Received::ConfigRequest);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value, 512);
}

// The station's keep-alive is answered; a silent server lets it go unanswered (7022), and a
// server silent until the next connection speaks again to the station that reconnects.
TEST(RecordingServer, KeepAliveAnsweredUnlessSilent)
{
    RecordingServer server(twoAccounts());
    ASSERT_TRUE(server.start());
    Station station;
    ASSERT_TRUE(station.connect(server.port()));

    station.ticks(751); // 750 silent ticks place the keep-alive, the next sends it
    ASSERT_TRUE(server.next(Received::KeepAlive));
    ASSERT_TRUE(station.events.waitFor(7051)); // the answer
    station.ticks(750);
    EXPECT_FALSE(station.events.seen(7022));

    ASSERT_TRUE(server.silentUntilNextConnection());
    station.ticks(750 + 1);
    ASSERT_TRUE(server.next(Received::KeepAlive));
    station.ticks(750);
    EXPECT_EQ(station.events.waitFor(7022), station.socket);
    EXPECT_FALSE(station.events.seen(7051));

    // The station gives the link up and connects again: the snapshot comes at once.
    station.finish();
    Station again;
    ASSERT_TRUE(again.connect(server.port()));
    ASSERT_TRUE(again.identify());
    EXPECT_TRUE(again.events.waitFor(7063));

    ASSERT_TRUE(server.setSilent(true));
    ASSERT_TRUE(server.sendChat("retido"));
    EXPECT_FALSE(again.events.seen(7067));
    ASSERT_TRUE(server.setSilent(false));
    EXPECT_TRUE(again.events.waitFor(7067));
    EXPECT_EQ(again.fetch(CmdChat, 33, 128), bytesOf("retido"));
}

// Closing makes the station see 7019; the server listens again on its port.
TEST(RecordingServer, CloseEndsEveryConnection)
{
    RecordingServer server(ServerSetup::withCameras(1));
    ASSERT_TRUE(server.start());
    const uint16_t port = server.port();
    Station first, second;
    ASSERT_TRUE(first.connect(port));
    ASSERT_TRUE(second.connect(port));
    ASSERT_TRUE(server.next(Received::Connected));
    ASSERT_TRUE(server.next(Received::Connected));
    ASSERT_TRUE(server.closeConnections());
    EXPECT_EQ(first.events.waitFor(7019), first.socket);
    EXPECT_EQ(second.events.waitFor(7019), second.socket);
    EXPECT_TRUE(server.stations().empty());
    EXPECT_EQ(server.port(), port);

    Station third;
    ASSERT_TRUE(third.connect(port));
    ASSERT_TRUE(third.identify());
    EXPECT_TRUE(third.events.waitFor(7063));
}

// A snapshot whose archive would put "-~" into its frame is packed again, so that some reserved
// byte or compression level gives a clean one.
TEST(RecordingServer, SnapshotPackedAgainWhenItsFrameWouldBreak)
{
    ServerSetup found;
    bool dirty = false;
    for (int k = 0; k < 2000 && !dirty; ++k) {
        found = ServerSetup::withCameras(1 + k % 32);
        found.computerName = std::string("S").append(std::to_string(k));
        const auto first = zipFiles(snapshotFiles(found));
        ASSERT_TRUE(first);
        dirty = !ringMessageClean(CmdPeerIdent, *first);
    }
    ASSERT_TRUE(dirty) << "no setup among 2,000 packs into a frame with the marker";
    const auto zip = RecordingServer::snapshotArchive(found);
    ASSERT_TRUE(zip);
    EXPECT_TRUE(ringMessageClean(CmdPeerIdent, *zip));
    const auto files = unzipFiles(*zip);
    ASSERT_TRUE(files);
    const auto expected = snapshotFiles(found);
    ASSERT_EQ(files->size(), expected.size());
    for (size_t i = 1; i < files->size(); ++i)
        EXPECT_EQ((*files)[i].bytes, expected[i].bytes);
    Bytes state = (*files)[0].bytes;
    state[171] = 0; // the one byte that may differ
    EXPECT_EQ(state, expected[0].bytes);
}

// Every byte the server sends, read by a raw socket and cut into frames by their length fields:
// each frame ends at its first "-~", and its check sum holds.
TEST(RecordingServer, NoFrameHoldsTheEndMarkerEarly)
{
    // A chat ending in "-" whose check sum is "~" in one of the ring's slots.
    std::string chat;
    for (char a = 'a'; a <= 'z' && chat.empty(); ++a)
        for (char b = 'a'; b <= 'z' && chat.empty(); ++b)
            if (!ringMessageClean(CmdChat, bytesOf(std::string { a, b, '-' }))) chat = { a, b, '-' };
    ASSERT_FALSE(chat.empty());

    RecordingServer server(ServerSetup::withCameras(2));
    ASSERT_TRUE(server.start());
    test::RawPeer peer = test::RawPeer::connectTo(server.port());
    ASSERT_GE(peer.fd(), 0);
    peer.write(test::message(CmdAppIdent, 65, bytesOf(kStationIdentification)));
    peer.write(test::frame(CmdImageRequest, 1, 1, { 50 }));
    ASSERT_TRUE(server.next(Received::ImageRequest));
    // A picture whose header and JPEG together would be 0x7E2D bytes long.
    const auto picture = cameraPicture(1, 1, PictureSize::OneChunk, 50);
    ASSERT_TRUE(picture);
    const Bytes bad = padPicture(picture->jpeg, 0x7E2D - picture->jpeg.size());
    EXPECT_EQ(server.pushImagePayload(1, bad).result, 1);
    EXPECT_EQ(server.pushImage(1, PictureSize::SeveralChunks).result, 1);
    EXPECT_TRUE(server.sendChat(chat));
    EXPECT_TRUE(server.sendCommandRecord({ .kind = 8, .text = "Mensagem -" }));
    EXPECT_TRUE(server.sendErrorMessage(7104));
    peer.write(test::frame(CmdKeepAlive, 2, 66, { 0, 0 }));
    ASSERT_TRUE(server.next(Received::KeepAlive));

    // Snapshot, three image messages, chat, record, error message, keep-alive answer.
    std::vector<Bytes> frames;
    std::map<uint16_t, int> messages;
    Bytes stream;
    size_t at = 0;
    while (messages[CmdKeepAlive] == 0) {
        while (stream.size() < at + 12) {
            const Bytes more = peer.read(1, 5000);
            ASSERT_FALSE(more.empty()) << "the stream stopped after " << frames.size() << " frames";
            stream.insert(stream.end(), more.begin(), more.end());
        }
        const FrameHeader h = readFrameHeader(stream.data() + at);
        ASSERT_EQ(Bytes(stream.begin() + at, stream.begin() + at + 5), bytesOf("~-qzC"));
        // The whole message follows in frames of at most 24,576 payload bytes.
        uint32_t left = h.totalLength;
        do {
            const uint32_t n = std::min<uint32_t>(left, 24576);
            const size_t size = 16 + n;
            if (stream.size() < at + size) {
                const Bytes more = peer.read(at + size - stream.size());
                ASSERT_EQ(more.size(), at + size - stream.size());
                stream.insert(stream.end(), more.begin(), more.end());
            }
            const Bytes f(stream.begin() + at, stream.begin() + at + size);
            EXPECT_TRUE(endMarkerOnlyAtEnd(f)) << "command " << h.command << " frame " << frames.size();
            const uint16_t sum = static_cast<uint16_t>(f[size - 4] | (f[size - 3] << 8));
            EXPECT_EQ(sum, FrameChecksum(std::span(f).first(size - 4), h.command));
            frames.push_back(f);
            at += size;
            left -= n;
        } while (left > 0);
        ++messages[h.command];
    }
    EXPECT_EQ(messages[CmdPeerIdent], 1);
    EXPECT_EQ(messages[CmdImage], 2);
    EXPECT_EQ(messages[CmdChat], 1);
    EXPECT_EQ(messages[CmdDeviceCommand], 1);
    EXPECT_EQ(messages[CmdErrorMessage], 1);
    // The chat went with a blank more; the picture with a few bytes more.
    for (const Bytes& f : frames) {
        const FrameHeader h = readFrameHeader(f.data());
        if (h.command == CmdChat) {
            EXPECT_EQ(h.totalLength, chat.size() + 1);
        }
        if (h.command == CmdImage) {
            EXPECT_NE(h.totalLength & 0xFFFF, 0x7E2Du);
        }
    }
}

// libqzNTW32.so as the station binds it: identification, snapshot, a camera's picture.
TEST(RecordingServer, StationTransportLibrary)
{
    RecordingServer server(ServerSetup::withCameras(2), { .imageOnRequest = true });
    ASSERT_TRUE(server.start());
    EventWindow events(qzRegisterWindowMessage("Message_qzNTW32"));
    ASSERT_EQ(_qzInitiate_Network(events.handle(), 0, "127.0.0.1", server.port(), 2, 0), 1);
    const auto socket = events.waitFor(7026);
    ASSERT_TRUE(socket);
    ASSERT_EQ(_qzSendData_Network(
                  32, 0, nullptr, kStationIdentification.data(), 18, 0, 0, 0, static_cast<uint32_t>(*socket)),
        1);
    ASSERT_TRUE(events.waitFor(7063));
    Bytes zip(20480);
    uint32_t length = static_cast<uint32_t>(zip.size());
    ASSERT_EQ(_qzGetData_Network(33, 33, static_cast<uint32_t>(*socket), zip.data(), &length), 1);
    zip.resize(length);
    ASSERT_TRUE(unzipFiles(zip));

    ASSERT_EQ(_qzSendData_Network(4, 2, nullptr, nullptr, 1, 50, 0, 0, 0), 1);
    EXPECT_EQ(events.waitFor(7059), 2);
    Bytes image(102400);
    length = static_cast<uint32_t>(image.size());
    ASSERT_EQ(_qzGetData_Network(5, 2, 0, image.data(), &length), 1);
    RgbImage picture;
    EXPECT_TRUE(decodeJpeg(std::span(image).subspan(60, length - 60), picture));
    EXPECT_EQ(_qzFinish_Network(), 1);
    EXPECT_TRUE(server.next(Received::Disconnected));
}

// The demonstration program: its account, its cameras and their moving pictures.
TEST(DemoServer, ServesItsAccountAndCameras)
{
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto program = self.parent_path() / "norv-demo-server";
    ASSERT_TRUE(std::filesystem::exists(program));
    const uint16_t port = test::closedPort();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const std::string p = std::to_string(port);
        execl(program.c_str(), program.c_str(), "--port", p.c_str(), "--cameras", "3", nullptr);
        _exit(127);
    }
    close(out[1]);
    FILE* printed = fdopen(out[0], "r");
    std::string lines;
    char line[256];
    for (int i = 0; i < 3 && std::fgets(line, sizeof line, printed); ++i)
        lines += line;
    EXPECT_NE(lines.find("usuario: OPERADOR"), std::string::npos) << lines;
    EXPECT_NE(lines.find("senha: NORV2000"), std::string::npos) << lines;

    NetTransport transport({ .lowPriority = false });
    EventWindow events(transport.eventMessage());
    ASSERT_EQ(transport.initiate(events.handle(), "127.0.0.1", port, 2, 0), 1);
    const auto socket = events.waitFor(7026);
    ASSERT_TRUE(socket);
    const Bytes ident = bytesOf(kStationIdentification);
    ASSERT_EQ(transport.sendData({ .command = CmdAppIdent,
                  .data = ident.data(),
                  .length = 18,
                  .socket = static_cast<uint32_t>(*socket) }),
        1);
    ASSERT_TRUE(events.waitFor(7063));
    Bytes zip(20480);
    uint32_t length = static_cast<uint32_t>(zip.size());
    ASSERT_EQ(transport.getData(CmdPeerIdent, 33, 0, zip.data(), &length), 1);
    zip.resize(length);
    const auto files = unzipFiles(zip);
    ASSERT_TRUE(files);
    const NamedFile* state = file(*files, "qzTemp1.TMP");
    const NamedFile* accounts = file(*files, "NORV_CTA.SYS");
    ASSERT_TRUE(state && accounts);
    EXPECT_EQ(Bytes(state->bytes.begin() + 138, state->bytes.begin() + 142), (Bytes { 1, 1, 1, 0 }));
    EXPECT_EQ(state->bytes[170], 3);
    ASSERT_EQ(accounts->bytes.size(), 34u + 646);
    const Bytes& a = accounts->bytes;
    EXPECT_EQ(trimmed(a, 34 + 6, 32), "OPERADOR");
    const auto hash = hashPassword("NORV2000", kDefaultPasswordSalt);
    EXPECT_EQ(trimmed(a, 34 + 38, 15), std::string(hash.begin(), hash.end()));
    EXPECT_EQ(a[34 + 4], 0xFF); // active
    EXPECT_EQ(a[34 + 119], 0); // not blocked
    EXPECT_EQ(a[34 + 120], 0); // never expires
    EXPECT_EQ(a[34 + 156], 1); // any day
    EXPECT_EQ(a[34 + 157], 1); // period 1 of day 1
    EXPECT_EQ(a[34 + 548 + 26], 1); // right 27

    // The pictures of camera 1 show a moving scene. The station keeps only a camera's latest
    // picture, so when two arrive before the first is read, both events read the same one: the
    // scene must move within the pictures that follow, however late each is read.
    ASSERT_EQ(transport.sendData({ .command = CmdImageRequest, .slot = 1, .length = 1, .quality = 50 }), 1);
    Bytes first;
    bool moved = false;
    for (int k = 0; k < 16 && !moved; ++k) {
        ASSERT_EQ(events.waitFor(7059), 1);
        Bytes image(102400);
        length = static_cast<uint32_t>(image.size());
        ASSERT_EQ(transport.getData(CmdImage, 1, 0, image.data(), &length), 1);
        image.resize(length);
        RgbImage picture;
        ASSERT_TRUE(decodeJpeg(std::span(image).subspan(60), picture));
        if (k == 0)
            first = image;
        else
            moved = image != first;
    }
    EXPECT_TRUE(moved);
    transport.finish();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::fclose(printed);
}

} // namespace
} // namespace qz::peers
