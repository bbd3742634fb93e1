/*
 * Tests the station's message layer: the 80-byte command record's layout and round trip, how
 * qzSendCommand fans a record out to every link that is up, the exact bytes each named command
 * sender puts on the line, the identification, camera, chat and configuration message builders,
 * and fetchMessage's room and length limits for each kind. FakeLinks plays both sender and
 * receiver. It records every send and hands a preset message to any fetch, so the tests see
 * exactly what would reach the transport. Tests that install it as the process-wide sender with
 * setLinkSender put nullptr back afterwards, and gCommandRecord is checked as the record last
 * built.
 */
#include "station/core/messages/SendCommand.h"
#include "station/core/messages/StationCommands.h"
#include "station/core/messages/StationMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qz {
namespace {

// Copies the bytes as they are, so blank padding and any zero bytes stay in the string.
std::string textOf(const std::vector<uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

TEST(CommandRecord, ReadsEveryFieldAtItsOffset)
{
    // Filled with blanks so the text area's padding is part of the comparison: ten int16 fields
    // take bytes 0 to 19 and the text takes bytes 20 to 79.
    std::vector<uint8_t> bytes(80, ' ');
    const int16_t values[10] = { 15, 5, -1, 300, -32768, 32767, 7, 8, 9, 10 };
    for (int i = 0; i < 10; ++i) {
        // Low byte first: 300 (0x012C) becomes 0x2C, 0x01, and -32768 becomes 0x00, 0x80.
        bytes[2 * i] = static_cast<uint8_t>(values[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>((values[i] >> 8) & 0xFF);
    }
    const std::string text = "MOD01AXtexto";
    std::copy(text.begin(), text.end(), bytes.begin() + 20);
    // The text's 60th and last character; textChars counts from 1 at byte 20, so position 60 is
    // byte 79.
    bytes[79] = 'Z';

    const auto r = CommandRecord::decode(bytes);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, 15);
    EXPECT_EQ(r->type, 5);
    EXPECT_EQ(r->value1, -1);
    EXPECT_EQ(r->value2, 300);
    EXPECT_EQ(r->value3, -32768);
    EXPECT_EQ(r->value4, 32767);
    EXPECT_EQ(r->value8, 10);
    // Positions 1 to 6 are bytes 20 to 25 and positions 7 to 8 are bytes 26 to 27; a count running
    // past position 60 is clipped to the text, and position 61 gives nothing.
    EXPECT_EQ(r->textChars(1, 6), "MOD01A");
    EXPECT_EQ(r->textChars(7, 2), "Xt");
    EXPECT_EQ(r->textChars(60, 5), "Z");
    EXPECT_EQ(r->textChars(61, 1), "");
    // The round trip must give back all 80 bytes, including the blanks after the text.
    const auto again = r->encode();
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), bytes);

    // Anything but 80 bytes is not a record.
    EXPECT_FALSE(CommandRecord::decode(std::span(bytes).first(79)));
    // 81 bytes, one past the size a record must have.
    bytes.push_back(0);
    EXPECT_FALSE(CommandRecord::decode(bytes));
}

TEST(CommandRecord, TextIsCutTo60AndBlankPadded)
{
    CommandRecord r;
    // 70 characters are cut to the text's 60.
    r.setText(std::string(70, 'x'));
    EXPECT_EQ(r.trimmedText(), std::string(60, 'x'));
    r.setText("0");
    const auto bytes = r.encode();
    EXPECT_EQ(bytes[20], '0');
    // A one-character text is padded with blanks, not zeros, through the last byte.
    for (std::size_t i = 21; i < 80; ++i)
        ASSERT_EQ(bytes[i], ' ') << i;
}

// Stands in for both directions of the transport. The choice of which links to use is left
// entirely to the code under test, since send records and succeeds whatever modemUp and netUp say.
class FakeLinks : public LinkSender, public LinkReceiver {
public:
    bool modemUp = false;
    bool netUp = false;
    struct Sent {
        StationLink link;
        LinkMessage message;
        int32_t socket;
    };
    std::vector<Sent> sent;
    std::vector<uint8_t> pending; // the message a fetch finds
    std::size_t offeredCapacity = 0;
    int32_t reportExtra = 0; // a transport that reports more than it copied

    bool modemLinkUp() const override { return modemUp; }
    bool networkLinkUp() const override { return netUp; }
    int16_t send(StationLink link, const LinkMessage& m, int32_t socket) override
    {
        // Every send succeeds with 1, so the count of sends equals the count of links
        // qzSendCommand chose.
        sent.push_back({ link, m, socket });
        return 1;
    }
    bool fetch(StationLink, uint16_t, uint16_t, int32_t, std::span<uint8_t> buffer, uint32_t& length) override
    {
        // Records the room fetchMessage offered, which the limit test compares with each kind's
        // maximum.
        offeredCapacity = buffer.size();
        if (pending.size() > buffer.size()) return false; // as the transport does: never past the buffer
        std::copy(pending.begin(), pending.end(), buffer.begin());
        // Reports the copied size plus reportExtra, so a positive reportExtra mimics a length
        // greater than what fitted.
        length = static_cast<uint32_t>(pending.size() + reportExtra);
        return true;
    }
};

TEST(SendCommand, GoesOverEveryLinkThatIsUp)
{
    struct Case {
        bool modem, net;
        std::vector<StationLink> links;
    };
    // The expected order is modem first, then network, whenever both are up.
    const std::vector<Case> cases {
        { false, false, {} },
        { true, false, { StationLink::Modem } },
        { false, true, { StationLink::Network } },
        { true, true, { StationLink::Modem, StationLink::Network } },
    };
    for (const Case& c : cases) {
        FakeLinks links;
        links.modemUp = c.modem;
        links.netUp = c.net;
        // The arguments are kind 2, type 21, values 1, 5, 3 and 7 followed by four zeros, a
        // 70-character text and socket 1234. Every send must carry command 64, slot 0 and 80
        // bytes.
        qzSendCommand(links, 2, 21, 1, 5, 3, 7, 0, 0, 0, 0, std::string(70, 'p'), 1234);
        ASSERT_EQ(links.sent.size(), c.links.size());
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            const auto& s = links.sent[i];
            EXPECT_EQ(s.link, c.links[i]);
            EXPECT_EQ(s.message.command, 64);
            EXPECT_EQ(s.message.slot, 0);
            EXPECT_EQ(s.message.length, 80u);
            // The socket means something only on the network link.
            if (s.link == StationLink::Network) {
                EXPECT_EQ(s.socket, 1234);
            }
            const auto record = CommandRecord::decode(s.message.data);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->type, 21);
            EXPECT_EQ(record->value4, 7);
            EXPECT_EQ(record->trimmedText(), std::string(60, 'p'));
        }
        // The global record is set on every call, including the one with no link up.
        EXPECT_EQ(gCommandRecord.kind, 2);
        EXPECT_EQ(gCommandRecord.value2, 5);
    }
}

TEST(SendCommand, InstalledSenderIsUsedAndNoneSendsNothing)
{
    FakeLinks links;
    links.netUp = true;
    // With no sender installed, the call still builds gCommandRecord but has nowhere to send it.
    setLinkSender(nullptr);
    qzSendCommand(15, 5, 3, 0, 0, 0, 0, 0, 0, 0, "", 0);
    EXPECT_EQ(gCommandRecord.kind, 15);
    setLinkSender(&links);
    qzSendCommand(4, 1, 0, 0, 0, 0, 0, 0, 0, 0, "0", 0);
    setLinkSender(nullptr);
    // Only the network link is up, so the one record sent is the one built while links was
    // installed.
    ASSERT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(CommandRecord::decode(links.sent[0].message.data)->kind, 4);
}

// Each record the station sends, as the server reads it: kind, type, four values (the other four
// always 0) little-endian, then the text blank-padded to 60. Values are chosen so that two swapped
// arguments or a lost high byte show.
TEST(StationCommands, EachSenderPutsItsRecordOnTheLine)
{
    struct Case {
        const char* name;
        std::function<void()> send;
        int16_t kind, type, value1, value2, value3, value4;
        std::string text;
    };
    const std::vector<Case> cases {
        { "output on", [] { sendOutputSwitch(7, 1, 12); }, 1, 7, 1, 12, 0, 0, "0" },
        { "output off by schedule", [] { sendOutputSwitch(8, 3, 16); }, 1, 8, 3, 16, 0, 0, "0" },
        { "ptz preset", [] { sendPtzCommand(PtzGoToPreset, 1, 5, 40, 300); }, 2, 21, 1, 5, 40, 300, "0" },
        { "ptz stop", [] { sendPtzCommand(PtzZoomIn, 0, 32, 255, 0); }, 2, 3, 0, 32, 255, 0, "0" },
        { "adjust ask", [] { sendPictureAdjustAsk(9); }, 3, 2, 0, 9, 0, 0, "0" },
        { "adjust begin", [] { sendPictureAdjustBegin(); }, 3, 10, 0, 0, 0, 0, "0" },
        { "adjust value", [] { sendPictureAdjustValue(9, 3, 10000); }, 3, 0, 3, 9, 10000, 0, "0" },
        { "adjust keep", [] { sendPictureAdjustKeep(9); }, 3, 1, 0, 9, 0, 0, "0" },
        { "adjust end of camera", [] { sendPictureAdjustEndOfCamera(9); }, 3, 3, 0, 9, 0, 0, "0" },
        { "adjust defaults", [] { sendPictureAdjustDefaults(9); }, 3, 4, 0, 9, 0, 0, "0" },
        { "adjust end", [] { sendPictureAdjustEnd(); }, 3, 9, 0, 0, 0, 0, "0" },
        { "panel opened", [] { sendControlPanelOpened(); }, 4, 0, 0, 0, 0, 0, "0" },
        { "panel closed", [] { sendControlPanelClosed(); }, 4, 1, 0, 0, 0, 0, "0" },
        { "camera selection", [] { sendCameraSelection(31); }, 9, 0, 31, 0, 0, 0, "0" },
        { "analog sequencer start", [] { sendAnalogSequence(true); }, 10, 5, 1, 0, 0, 0, "0" },
        { "analog sequencer stop", [] { sendAnalogSequence(false); }, 10, 5, 0, 0, 0, 0, "0" },
        { "ack input alarm", [] { sendAlertAcknowledgement(AckInputAlarm, 31); }, 15, 5, 31, 0, 0, 0, "" },
        { "ack panic", [] { sendAlertAcknowledgement(AckPanic, 0); }, 15, 6, 0, 0, 0, 0, "" },
        { "ack alarm", [] { sendAlertAcknowledgement(AckAlarm, 2); }, 15, 7, 2, 0, 0, 0, "" },
        { "ack error message", [] { sendAlertAcknowledgement(AckErrorMessage, 4); }, 15, 8, 4, 0, 0, 0, "" },
        { "ack video loss", [] { sendAlertAcknowledgement(AckVideoLoss, 17); }, 15, 17, 17, 0, 0, 0, "" },
    };
    FakeLinks links;
    links.modemUp = true;
    links.netUp = true;
    setLinkSender(&links);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> expected(80, ' ');
        // The last four values are always zero for these senders.
        const int16_t numbers[] = { c.kind, c.type, c.value1, c.value2, c.value3, c.value4, 0, 0, 0, 0 };
        for (std::size_t i = 0; i < 10; ++i) {
            // Converting to uint16_t before shifting keeps exactly the 16 bits of a negative
            // value, such as -1 becoming 0xFF, 0xFF.
            expected[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(numbers[i]) & 0xFF);
            expected[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(numbers[i]) >> 8);
        }
        // An empty case text leaves all 60 text bytes blank, while "0" puts a single '0' at byte
        // 20.
        std::copy(c.text.begin(), c.text.end(), expected.begin() + 20);

        links.sent.clear();
        c.send();
        // Both links are up, so each sender must reach both links with identical bytes.
        ASSERT_EQ(links.sent.size(), 2u);
        for (const auto& s : links.sent) {
            EXPECT_EQ(s.message.command, 64);
            EXPECT_EQ(s.message.slot, 0);
            EXPECT_EQ(s.message.length, 80u);
            EXPECT_EQ(s.message.data, expected);
        }
        EXPECT_EQ(links.sent[1].link, StationLink::Network);
        // Socket 0 on the network link addresses every connected peer rather than one connection.
        EXPECT_EQ(links.sent[1].socket, 0); // every connected peer
        const auto record = gCommandRecord.encode();
        EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.end()), expected);
    }
    setLinkSender(nullptr);
}

TEST(StationMessages, IdentificationAndIdentity)
{
    const LinkMessage ident = appIdentMessage();
    EXPECT_EQ(ident.command, 32);
    EXPECT_EQ(ident.slot, 0);
    EXPECT_EQ(ident.length, 18u);
    // The identification is 18 bytes sent under command 32.
    EXPECT_EQ(textOf(ident.data), "<Vespra 7.40.0110>");

    struct Case {
        std::string computer, user, expected;
    };
    // Computer and user names are trimmed, joined as "computer [user]" and blank-padded to 128
    // bytes.
    const std::vector<Case> cases {
        { "A", "  JOAO ", "A [JOAO]" },
        { "  ESTACAO 1  ", "", "ESTACAO 1 []" },
        // 100 characters: the first 93 are sent, then trimmed.
        { std::string(90, 'c') + "   " + std::string(7, 'd'), "U", std::string(90, 'c') + " [U]" },
    };
    for (const Case& c : cases) {
        const LinkMessage m = peerIdentMessage(c.computer, c.user);
        EXPECT_EQ(m.command, 33);
        ASSERT_EQ(m.length, 128u);
        ASSERT_EQ(m.data.size(), 128u);
        const std::string text = textOf(m.data);
        EXPECT_EQ(text.substr(0, c.expected.size()), c.expected);
        EXPECT_EQ(text.find_first_not_of(' ', c.expected.size()), std::string::npos);
    }
    // Never more than 128 bytes, whatever the names.
    EXPECT_EQ(stationIdentity(std::string(200, 'x'), std::string(200, 'y')).size(), 128u);
    // With names this long, byte 127 is still the user's, so the closing bracket falls past the
    // 128-byte limit.
    EXPECT_EQ(stationIdentity(std::string(200, 'x'), std::string(200, 'y'))[127], 'y');
}

TEST(StationMessages, CameraChatAndPanelMessages)
{
    const auto request = imageRequestMessage(32, 50);
    ASSERT_TRUE(request);
    // Cameras run from 1 to 32, and the second argument (50 here) is carried inside the message.
    EXPECT_EQ(*request, (LinkMessage { 4, 32, {}, 1, 50, 0, 0 }));
    EXPECT_EQ(*imageStopMessage(1), (LinkMessage { 7, 1, {}, 1, 0, 0, 0 }));
    EXPECT_EQ(*imageQualityMessage(3, 75), (LinkMessage { 8, 3, {}, 1, 75, 0, 0 }));
    // Camera numbers outside 1 to 32 give no message at all.
    for (int bad : { 0, 33, -1 }) {
        EXPECT_FALSE(imageRequestMessage(bad, 20));
        EXPECT_FALSE(imageStopMessage(bad));
        EXPECT_FALSE(imageQualityMessage(bad, 20));
    }

    const LinkMessage chat = chatMessage("  bom dia  ");
    EXPECT_EQ(chat.command, 35);
    // The chat text is trimmed, so its length is 7 and not 11; a 130-character chat is capped at
    // 128.
    EXPECT_EQ(textOf(chat.data), "bom dia");
    EXPECT_EQ(chat.length, 7u);
    EXPECT_EQ(chatMessage(std::string(130, 'a')).length, 128u);

    // The configuration request uses command 48 and carries its code, 0x0300, in the last field.
    EXPECT_EQ(configRequestMessage(0x0300), (LinkMessage { 48, 0, {}, 0, 0, 0, 0x0300 }));
}

// Every fetch offers the transport no more room than the kind may take, and lengths outside the
// kind's limits are refused.
TEST(StationMessages, FetchKeepsToTheLimitsOfEachKind)
{
    struct Case {
        const char* what;
        MessageKind kind;
        std::size_t messageSize;
        int32_t reportExtra;
        FetchStatus status;
        std::size_t capacity;
    };
    // The room offered for each kind is 102400 for images, 20480 for snapshots, 80 for command
    // records, 256 for chats and 128 for identifications. A message above the room fails at the
    // transport, one below the kind's minimum (a 60-byte image header, an empty snapshot, a
    // 79-byte record) is TooSmall, and a reported length greater than the room is TooLarge.
    const std::vector<Case> cases {
        { "image", MessageKind::CmdImage, 5000, 0, FetchStatus::Ok, 102400 },
        { "largest image", MessageKind::CmdImage, 102400, 0, FetchStatus::Ok, 102400 },
        { "image too large", MessageKind::CmdImage, 102401, 0, FetchStatus::Failed, 102400 },
        { "header without picture", MessageKind::CmdImage, 60, 0, FetchStatus::TooSmall, 102400 },
        { "snapshot", MessageKind::CmdPeerIdent, 20480, 0, FetchStatus::Ok, 20480 },
        { "snapshot too large", MessageKind::CmdPeerIdent, 20481, 0, FetchStatus::Failed, 20480 },
        { "empty snapshot", MessageKind::CmdPeerIdent, 0, 0, FetchStatus::TooSmall, 20480 },
        { "command record", MessageKind::CmdDeviceCommand, 80, 0, FetchStatus::Ok, 80 },
        { "short command record", MessageKind::CmdDeviceCommand, 79, 0, FetchStatus::TooSmall, 80 },
        { "long command record", MessageKind::CmdDeviceCommand, 81, 0, FetchStatus::Failed, 80 },
        { "chat", MessageKind::CmdChat, 256, 0, FetchStatus::Ok, 256 },
        { "chat too long", MessageKind::CmdChat, 257, 0, FetchStatus::Failed, 256 },
        { "identification too long", MessageKind::CmdAppIdent, 129, 0, FetchStatus::Failed, 128 },
        { "transport claims more than it had room for", MessageKind::CmdChat, 256, 1, FetchStatus::TooLarge,
            256 },
    };
    // The buffer is larger than any kind's room and filled with 0xEE, so the check on
    // buffer[c.capacity] shows that nothing was written past the room offered.
    std::vector<uint8_t> buffer(200000, 0xEE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLinks links;
        links.pending.assign(c.messageSize, 0x11);
        links.reportExtra = c.reportExtra;
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        const FetchResult r = fetchMessage(links, StationLink::Network, c.kind, 33, 7, buffer);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(links.offeredCapacity, c.capacity);
        EXPECT_EQ(buffer[c.capacity], 0xEE);
        if (c.status == FetchStatus::Ok) {
            EXPECT_EQ(r.length, c.messageSize);
        }
    }

    FakeLinks links;
    links.pending.assign(80, 1);
    // A 40-byte buffer is smaller than the 80 a command record needs, so the fetch refuses before
    // reaching the transport.
    std::vector<uint8_t> small(40);
    EXPECT_EQ(fetchMessage(links, StationLink::Modem, MessageKind::CmdDeviceCommand, 33, 0, small).status,
        FetchStatus::NoBuffer);
    // A configuration-data fetch fails even with a buffer large enough to hold it.
    EXPECT_EQ(fetchMessage(links, StationLink::Modem, MessageKind::CmdConfigData, 33, 0, buffer).status,
        FetchStatus::Failed);
}

} // namespace
} // namespace qz
