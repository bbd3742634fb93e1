// The chat's logic with a recording view and fake transports: the destinations, where a message
// goes and in what form, and how received lines pile up.
#include "station/windows/chat/FrmChat.h"
#include "station/RemoteFakes.h"

namespace qz::test {
namespace {

// Records every call the chat makes on its view, so tests assert on plain fields: names and
// current keep the last destination list, the counters count calls.
class RecordingChatView : public ChatView {
public:
    void lockInput() override { locked = true; }
    void setDestinations(const std::vector<std::string>& n, int c) override
    {
        names = n;
        current = c;
    }
    void setReceivedText(const std::string& text) override { received = text; }
    void selectReceivedText() override { ++selections; }
    void clearMessage() override { ++clears; }
    void focusMessage() override { ++focuses; }

    bool locked = false;
    std::vector<std::string> names;
    int current = -1;
    std::string received;
    int selections = 0, clears = 0, focuses = 0;
};

// Each test starts and ends with every connection slot cleared and both links down; the clock is
// fixed so every received line is stamped "(14:03:09)".
class ChatTest : public StationTest {
protected:
    ChatTest()
    {
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        gLink.gModemConnected = 0;
        gLink.gNetConnection = 0;
        gMaster.gChatOpen = 0;
        clock.time = DateTime { 2010, 5, 10, 14, 3, 9 };
    }
    ~ChatTest() override
    {
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        gLink.gModemConnected = 0;
        gLink.gNetConnection = 0;
    }
    // The right flag is what mayChat answers; sends land in links, and each chat sound bumps
    // sounds.
    ChatPorts ports(bool right = true)
    {
        return {
            .sender = &links, .mayChat = [right] { return right; }, .playChatSound = [this] { ++sounds; }
        };
    }
    // "link socket payload" for each message sent.
    std::vector<std::string> sends() const
    {
        // Every message must be command 35 on slot 0 with a length equal to its data size; each
        // one is then rendered as, for example, "net 7 [Ola]".
        std::vector<std::string> out;
        for (const SentMessage& m : links.sent) {
            EXPECT_EQ(m.message.command, 35);
            EXPECT_EQ(m.message.slot, 0);
            EXPECT_EQ(m.message.length, m.message.data.size());
            out.push_back(std::string(m.link == StationLink::Modem ? "modem " : "net ")
                + std::to_string(m.socket) + " [" + std::string(m.message.data.begin(), m.message.data.end())
                + "]");
        }
        return out;
    }

    FakeLinks links;
    RecordingChatView view;
    int sounds = 0;
};

TEST_F(ChatTest, DestinationsAreTodosThenEachOpenConnectionWithTheFirstChosen)
{
    FrmChat chat(view, ports());
    chat.Form_Load();
    EXPECT_EQ(view.names, std::vector<std::string> { "Todos" });
    EXPECT_EQ(view.current, 0); // nothing else to choose
    EXPECT_EQ(gMaster.gChatOpen, -1);
    EXPECT_FALSE(view.locked);

    // Both connections are taken after the load, so only the explicit qzCmbConnection call
    // rebuilds the list; the stored name byte comes back converted in the view's UTF-8 text.
    qzAccessConnectionSlot(ConnectionTake, "SERVIDOR \xC9", 7);
    qzAccessConnectionSlot(ConnectionTake, "MODEM", 99999);
    chat.qzCmbConnection();
    EXPECT_EQ(view.names, (std::vector<std::string> { "Todos", "SERVIDOR \u00C9", "MODEM" }));
    EXPECT_EQ(view.current, 1);
    chat.Form_Unload();
    // Unloading puts gChatOpen back from -1 to 0.
    EXPECT_EQ(gMaster.gChatOpen, 0);
}

TEST_F(ChatTest, WithoutTheChatRightTheInputIsLocked)
{
    FrmChat chat(view, ports(false));
    chat.Form_Load();
    EXPECT_TRUE(view.locked);
}

TEST_F(ChatTest, MessagesGoOverTheLinksTheDestinationAndTheLinkStateAllow)
{
    qzAccessConnectionSlot(ConnectionTake, "REDE", 7);
    qzAccessConnectionSlot(ConnectionTake, "MODEM", 99999);
    struct Case {
        int destination; // 0 Todos, 1 REDE, 2 MODEM
        bool modemUp, netUp;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { 0, true, true, { "modem 0 [Ola]", "net 0 [Ola]" } },
        { 0, false, true, { "net 0 [Ola]" } },
        { 0, false, false, {} },
        { 1, true, true, { "net 7 [Ola]" } },
        { 1, true, false, {} },
        { 2, true, true, { "modem 0 [Ola]" } },
        { 2, false, true, {} },
    };
    for (const Case& c : cases) {
        // A new chat per case, so the destination picked by the previous case does not carry over;
        // the view is shared and simply overwritten.
        FrmChat chat(view, ports());
        chat.Form_Load();
        chat.CmbConnection_Click(c.destination);
        // The modem flag counts -1 as up, while the net flag uses 1.
        gLink.gModemConnected = c.modemUp ? -1 : 0;
        gLink.gNetConnection = c.netUp ? 1 : 0;
        // Cleared after loading, so only this case's sends are compared.
        links.sent.clear();
        // The surrounding blanks are trimmed, so every payload is "Ola".
        chat.CmdEnviar_Click("  Ola  ");
        EXPECT_EQ(sends(), c.expected) << c.destination << c.modemUp << c.netUp;
    }
}

TEST_F(ChatTest, ThePayloadIsTrimmedWindows1252WithoutTerminator)
{
    gLink.gNetConnection = 1;
    FrmChat chat(view, ports());
    chat.Form_Load();
    const int clears = view.clears;
    // " ação " is trimmed and sent as four single bytes with no trailing zero.
    chat.CmdEnviar_Click(" a\u00E7\u00E3o ");
    chat.CmdEnviar_Click("   "); // blanks only: an empty payload
    EXPECT_EQ(sends(), (std::vector<std::string> { "net 0 [a\xE7\xE3o]", "net 0 []" }));
    // Each send clears the message box, the empty one included.
    EXPECT_EQ(view.clears, clears + 2);
    // canSend looks at the untrimmed text: "" is refused but a lone blank passes, which is why "
    // " reaches the link as an empty payload.
    EXPECT_FALSE(FrmChat::canSend(""));
    EXPECT_TRUE(FrmChat::canSend(" "));
}

TEST_F(ChatTest, ReceivedLinesAreSeparatedByAnEmptyLineAndNameTheirConnection)
{
    qzAccessConnectionSlot(ConnectionTake, "CENTRAL", 7);
    FrmChat chat(view, ports());
    chat.Form_Load();

    // The received text is trimmed on both sides, converted to UTF-8 and prefixed with the time
    // and the name of the connection holding socket 7.
    gLink.gChatRxText = "  Bom dia\xE7   ";
    chat.qzAddChatRx(7);
    EXPECT_EQ(view.received, "(14:03:09) CENTRAL: Bom dia\u00E7");
    gLink.gChatRxText = "<b>oi</b>";
    // A socket no slot holds is labelled "Rede", and socket 99999 is labelled "Discado"; markup
    // stays literal text.
    chat.qzAddChatRx(8); // no connection holds this socket
    gLink.gChatRxText = "ok";
    chat.qzAddChatRx(99999);
    // Lines accumulate, separated by an empty line (CRLF twice).
    EXPECT_EQ(view.received,
        "(14:03:09) CENTRAL: Bom dia\u00E7\r\n\r\n(14:03:09) Rede: <b>oi</b>\r\n\r\n(14:03:09) Discado: ok");
    // Each of the three received lines plays the sound once and selects the received text once.
    EXPECT_EQ(sounds, 3);
    EXPECT_EQ(view.selections, 3);
}

} // namespace
} // namespace qz::test
