/*
 * Tests the station's post-connect logon sequence, driven through qzPostConnect with a fake
 * transport that serves the server's snapshot and records what the station sends. The fixture sets
 * the shared globals (link state, station config, mosaic, address book) to a known server with 12
 * cameras and one account, then swaps every PostConnectHooks callback for a lambda that appends a
 * short tagged string to events. Tests then compare the event order, the messages sent, panel
 * texts, log lines and files in TEMP. A link allows one logon, so a second logon needs
 * qzNoteLinkEnded first, which reconnect and the disconnect hook both call.
 */
#include "station/core/postconnect/PostConnectFixture.h"

#include "station/core/CommandLine.h"
#include "station/core/FrameBuffers.h"
#include "station/core/MosaicState.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/postconnect/PostConnect.h"
#include "station/core/postconnect/ServerName.h"
#include "station/core/snapshot/SnapshotBuilder.h"
#include "station/core/postconnect/LinkWatch.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::test {
namespace {

// The transport: holds the server's snapshot until it is fetched, and keeps what is sent.
class FakeTransport : public LinkReceiver, public LinkSender {
public:
    bool fetch(StationLink, uint16_t command, uint16_t, int32_t, std::span<uint8_t> buffer,
        uint32_t& length) override
    {
        // Only the peer-ident command is answered; an empty snapshot or one larger than the buffer
        // reports failure, which qzPostConnect treats as a failed fetch (see
        // SnapshotOrPhaseFailureEndsTheLink, where no snapshot was set).
        if (command != commandOf(MessageKind::CmdPeerIdent) || snapshot.empty()
            || snapshot.size() > buffer.size())
            return false;
        std::copy(snapshot.begin(), snapshot.end(), buffer.begin());
        length = static_cast<uint32_t>(snapshot.size());
        return true;
    }
    // The modem counts as up only when gModemConnected is -1, the value the modem cases expect
    // after a granted logon.
    bool modemLinkUp() const override { return gLink.gModemConnected == -1; }
    bool networkLinkUp() const override { return gLink.gNetLinkUp != 0; }
    int16_t send(StationLink link, const LinkMessage& message, int32_t socket) override
    {
        sent.push_back({ link, message, socket });
        // Every send reports 1; the message is only recorded for the tests to inspect.
        return 1;
    }

    struct Sent {
        StationLink link;
        LinkMessage message;
        int32_t socket;
    };
    std::vector<uint8_t> snapshot;
    std::vector<Sent> sent;
};

class PostConnectTest : public LogonTest {
protected:
    PostConnectTest()
    {
        // The snapshot is unpacked through this buffer, so it must exist before any connect; the
        // destructor releases it.
        gBuffers.gSnapshotZipBuffer.allocate(kSnapshotZipBufferSize);
        // A server with 12 cameras; ANA may see cameras 5 and 9.
        server.state.cameraCount = 12;
        // All 12 cameras are enabled; ANA's account also lists camera 20, beyond the count, and
        // the tests expect streams for 5 and 9 only.
        for (int c = 0; c < 12; ++c)
            server.state.cameraEnabled[static_cast<std::size_t>(c)] = 1;
        // The ':' and '/' make this name come out as "DVR CENTRAL 1" once cleaned, the form every
        // expectation uses.
        server.config.comm.computerName = "DVR:CENTRAL/1";
        server.accounts = { serverAccount("ANA", "SENHA", { 5, 9, 20 }) };
        gStationConfig.comm.computerName = "PORTARIA";
        gStationConfig.mosaicStyle = 1;
        gStationConfig.selectedCamera = 1;
        // The globals outlive each test, so link state, alarm flags and the address book entry are
        // reset here.
        gLink = LinkState {};
        gLink.gLinkKind = 2;
        gLink.gModemState = 1;
        gMosaic.gCameraAlarmPending.fill(0);
        gAddressBook.gCatEndEntry = CatEndRecord {};

        PostConnectHooks& h = gPostConnectHooks;
        h = PostConnectHooks {};
        // Captures this, so a test can change phase between connects or during the logon window.
        h.linkPhase = [this] { return phase; };
        h.eventText
            = [](uint8_t, int code) { return code == 7026 ? std::string("Conectado") : std::string(); };
        h.playSound = [this](int sound) { events.push_back("sound " + std::to_string(sound)); };
        h.closeConnectionMonitor = [this] { events.push_back("closeMonitor"); };
        // Stands in for the logon window: it loads the form, runs the test's duringLogin hook
        // (which may end the link or change the phase), types the credentials if the form is still
        // open, and as a last resort fires the form's timer so it gives up.
        h.showLogin = [this] {
            events.push_back("login");
            FakeLoginView v;
            FrmLogin login(v);
            login.Form_Load();
            if (duringLogin) duringLogin();
            if (!login.closed()) login.qzValidateLogin(typedUser, typedPassword);
            if (!login.closed()) static_cast<FakeTimer&>(login.TmLogin()).fire(); // gives up after 15 s
        };
        // The slot is always granted; the event records the cleaned server name and the socket
        // used.
        h.takeConnectionSlot = [this](const std::string& name, int32_t socket) {
            events.push_back("slot " + name + " " + std::to_string(socket));
            return int16_t(1);
        };
        h.setMasterCaption = [this](const std::string& caption) { events.push_back("caption " + caption); };
        h.prepareRecording = [this](const std::string& path) { events.push_back("scanDisks " + path); };
        h.recordingAtDrop = [this] { return recordingAtDrop; };
        h.startLocalRecording = [this] { events.push_back("record"); };
        h.setDefaultStyle
            = [this](uint8_t style) { events.push_back("defaultStyle " + std::to_string(style)); };
        h.setImageQuality = [this](uint8_t q) { events.push_back("quality " + std::to_string(q)); };
        h.startCameraStream = [this](int camera) { events.push_back("stream " + std::to_string(camera)); };
        h.raiseAlarmBanner = [this](int16_t d, int16_t i) {
            events.push_back("alarm " + std::to_string(d) + " " + std::to_string(i));
        };
        h.raisePanicBanner = [this](int16_t d, int16_t i) {
            events.push_back("panic " + std::to_string(d) + " " + std::to_string(i));
        };
        h.raiseMessageBanner = [this](const std::string& m) { events.push_back("message " + m); };
        h.updateServerStatusPanels = [this] { events.push_back("statusPanels"); };
        gStationHooks.layoutMosaic = [this](uint8_t style, uint8_t camera) {
            events.push_back("layout " + std::to_string(style) + " " + std::to_string(camera));
        };
        // Ending the link here lets the next connect count as a new link with its own logon.
        gStationHooks.disconnectNetwork = [this] {
            events.push_back("disconnect");
            qzNoteLinkEnded();
        };
    }
    ~PostConnectTest() override
    {
        gPostConnectHooks = PostConnectHooks {};
        gBuffers.gSnapshotZipBuffer.release();
    }

    void connect(uint8_t link, int32_t socket = 7)
    {
        // The archive is rebuilt on every connect, so changes to server between calls (name,
        // accounts, flags) reach the next logon.
        transport.snapshot = server.archive();
        qzPostConnect(link, socket, transport, transport);
    }
    // A new link, once the one before has ended (each link has one logon).
    void reconnect(uint8_t link, int32_t socket = 7)
    {
        // Without this, qzPostConnect would treat the snapshot as sent again on the same link and
        // do nothing.
        qzNoteLinkEnded();
        connect(link, socket);
    }

    // The events of one kind ("stream", "layout" ...), in order.
    std::vector<std::string> eventsOf(const std::string& kind) const
    {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(kind, 0) == 0) out.push_back(e);
        return out;
    }

    SnapshotContents server;
    FakeTransport transport;
    std::vector<std::string> events;
    // 3 is the phase that lets the logon go on; 0 makes qzPostConnect end the link.
    uint8_t phase = 3;
    std::string typedUser = "ANA";
    std::string typedPassword = "SENHA";
    std::function<void()> duringLogin;
    bool recordingAtDrop = false;
};

// The main road on the network: logon through the window, identity, connection, and the cameras
// the user may see requested in the style the server's camera count calls for.
TEST_F(PostConnectTest, NetworkLogonRequestsTheCamerasTheUserMaySee)
{
    // The entry starts as "OLD NAME" so the test can see it renamed to the server's cleaned name
    // after the logon.
    addAddressBookEntry(addressBookPath(), CatEndRecord { 0, -1, "OLD NAME", "", "10.0.0.5", 2000 });
    gAddressBook.gCatEndEntry = loadAddressBook(addressBookPath()).records.at(0);

    connect(2, 7);

    // The mosaic is first laid out in style 6 on camera 1, then switched to style 5, the default
    // for 12 cameras, with camera 5 selected, the first camera ANA may see.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "sound 3",
            "closeMonitor",
            "login",
            "slot DVR CENTRAL 1 7",
            "caption Norv Deradoz - Estação de monitoramento (DVR CENTRAL 1)",
            "scanDisks \\ZARUZUDU\\DVR CENTRAL 1",
            "layout 6 1",
            "defaultStyle 5",
            "quality 50",
            "layout 5 5",
            "stream 5",
            "stream 9",
            "statusPanels",
        }));
    EXPECT_EQ(gStationConfig.mosaicStyle, 5);
    EXPECT_EQ(gStationConfig.selectedCamera, 5);
    EXPECT_EQ(gLink.gNetConnection, 1);
    EXPECT_EQ(gLink.gNetLinkUp, 1);
    EXPECT_EQ(gServer.gServerConfig.comm.computerName, "DVR CENTRAL 1");
    EXPECT_EQ(gLogin.gLoginUser, "ANA");

    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].link, StationLink::Network);
    EXPECT_EQ(transport.sent[0].socket, 7);
    EXPECT_EQ(transport.sent[0].message, peerIdentMessage("PORTARIA", "ANA"));
    const auto& identity = transport.sent[0].message.data;
    // The identity starts with the station name, the user in brackets and a space: 8 + 1 + 5 + 1 =
    // 15 bytes.
    EXPECT_EQ(std::string(identity.begin(), identity.begin() + 15), "PORTARIA [ANA] ");

    EXPECT_EQ(panels.texts["Mensagem"], "Conectado (Comp: DVR CENTRAL 1)");
    EXPECT_TRUE(panels.visible["Connect"]);
    // The Rec panel is never touched on this run, not merely hidden.
    EXPECT_FALSE(panels.visible.count("Rec"));
    EXPECT_EQ(logLines(),
        (std::vector<std::string> {
            "Sincronizou o catálogo de endereços com o computador:\"DVR CENTRAL 1\"",
            "'ANA' Conectou com computador:\"DVR CENTRAL 1\" ",
        }));
    EXPECT_EQ(loadAddressBook(addressBookPath()).records.at(0).name, "DVR CENTRAL 1");
}

// The same server over the modem: the mosaic stays in style 6, quality 20, and the reason the
// server called decides the log line, local recording and the alerts.
TEST_F(PostConnectTest, ModemCallByReasonKeepsStyleSixAndRaisesWhatTheServerReported)
{
    struct Case {
        uint8_t reason;
        int16_t alarmFlag, panicFlag, messageFlag;
        std::string logTail;
        std::vector<std::string> alerts;
        bool records;
    };
    // One row per call reason with the alert flags off, plus a last row with reason 0 and every
    // flag set to -1, which raises all three alerts and starts no recording.
    const Case cases[] = {
        { 0, 0, 0, 0, "", {}, false },
        { 1, 0, 0, 0, "(Pânico)", { "panic 2 3" }, true },
        { 2, 0, 0, 0, "(Alarme)", {}, true },
        { 3, 0, 0, 0, "(Erro)", { "alarm 4 5" }, true },
        { 4, 0, 0, 0, "", { "message Porta aberta" }, true },
        { 0, -1, -1, -1, "", { "alarm 4 5", "panic 2 3", "message Porta aberta" }, false },
    };
    // The cases share one fixture, so each resets the globals the previous one changed.
    for (const auto& c : cases) {
        events.clear();
        gStationConfig.mosaicStyle = 1;
        gLink.gModemConnected = 0;
        // With gModemState 1, as in the fixture, the connect is treated as the server having
        // called.
        gLink.gModemState = 1; // the server called
        gLink.gLinkKind = 2;
        gMosaic.gCameraAlarmPending.fill(0);
        server.state.callReason = c.reason;
        server.state.alarmFlag = c.alarmFlag;
        server.state.panicFlag = c.panicFlag;
        server.state.messageFlag = c.messageFlag;
        server.state.alarmDevice = 4;
        server.state.alarmInput = 5;
        server.state.panicDevice = 2;
        server.state.panicInput = 3;
        server.state.message = "Porta aberta";
        // inputAlarm counts from 0 while gCameraAlarmPending counts cameras from 1: index 8 here
        // is checked as gCameraAlarmPending[9] below.
        server.state.inputAlarm[8] = -1; // camera 9
        const std::size_t logged = logLines().size();

        connect(1, 7);

        const std::string reason = std::to_string(c.reason);
        EXPECT_EQ(eventsOf("layout"), std::vector<std::string> { "layout 6 1" }) << reason;
        EXPECT_EQ(gStationConfig.mosaicStyle, 6) << reason;
        EXPECT_EQ(eventsOf("quality"), std::vector<std::string> { "quality 20" }) << reason;
        EXPECT_EQ(eventsOf("stream"), (std::vector<std::string> { "stream 5", "stream 9" })) << reason;
        // The modem slot is taken with socket 99999, not the 7 passed to connect.
        EXPECT_EQ(eventsOf("slot"), std::vector<std::string> { "slot DVR CENTRAL 1 99999" }) << reason;
        EXPECT_EQ(gLink.gModemConnected, -1);
        EXPECT_EQ(gLink.gNetLinkUp, 0);
        ASSERT_EQ(transport.sent.size(), 1u);
        EXPECT_EQ(transport.sent.back().link, StationLink::Modem);
        // Cleared so the next case's ASSERT on one sent message holds.
        transport.sent.clear();

        std::vector<std::string> alerts;
        for (const auto& e : events)
            if (e.rfind("alarm", 0) == 0 || e.rfind("panic", 0) == 0 || e.rfind("message", 0) == 0)
                alerts.push_back(e);
        EXPECT_EQ(alerts, c.alerts) << reason;
        // Only reason 2 also marks camera 5 as pending; camera 9 is marked in every case from
        // inputAlarm.
        EXPECT_EQ(gMosaic.gCameraAlarmPending[5], c.reason == 2 ? -1 : 0) << reason;
        EXPECT_EQ(gMosaic.gCameraAlarmPending[9], -1) << reason;
        EXPECT_EQ(gMosaic.gCameraAlarmPending[1], 0) << reason; // not seen by this user

        const auto lines = logLines();
        // lines[logged] is the first line this connect added, the "Conectou" line with the
        // reason's tail.
        ASSERT_GT(lines.size(), logged);
        EXPECT_EQ(lines[logged], "'ANA' Conectou com computador:\"DVR CENTRAL 1\" " + c.logTail) << reason;
        EXPECT_EQ(eventsOf("record").size(), c.records ? 1u : 0u) << reason;
        if (c.records) {
            EXPECT_EQ(lines.back(), "Inicio gravação por operador Servidor:\"DVR CENTRAL 1\"");
            EXPECT_EQ(gLink.gLinkKind, 1);
        }
    }
}

TEST_F(PostConnectTest, RefusedLogonLogsAccessDeniedAndEndsTheLink)
{
    addAddressBookEntry(addressBookPath(), CatEndRecord { 0, -1, "OLD NAME", "", "10.0.0.5", 2000 });
    gAddressBook.gCatEndEntry = loadAddressBook(addressBookPath()).records.at(0);
    // Kept to show the refused logon leaves the address book file byte for byte unchanged.
    const std::string book = readFile(addressBookPath());
    typedPassword = "ERRADA";

    connect(2, 7);

    EXPECT_EQ(events, (std::vector<std::string> { "sound 3", "closeMonitor", "login", "disconnect" }));
    EXPECT_EQ(logLines().back(), "Acesso negado Servidor:\"DVR CENTRAL 1\"");
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(gLink.gNetConnection, 0);
    EXPECT_EQ(gLink.gNetLinkUp, 0);
    EXPECT_EQ(readFile(addressBookPath()), book);

    // Over the modem the next link tick hangs up.
    events.clear();
    // No reconnect is needed: the disconnect hook above already ended the link, so this is a new
    // one.
    connect(1);
    EXPECT_EQ(gLink.gModemConnected, -1);
    // A refused modem logon leaves gModemState at 9 and takes no slot.
    EXPECT_EQ(gLink.gModemState, 9);
    EXPECT_TRUE(eventsOf("slot").empty());
    EXPECT_EQ(logLines().back(), "Acesso negado Servidor:\"DVR CENTRAL 1\"");
}

// Events keep arriving while the logon window is open; when one of them ends the link, the
// window closes as refused and the sequence stops: the one who ended the link cleaned up.
TEST_F(PostConnectTest, LinkEndingWhileTheLogonWindowIsOpenStopsTheSequence)
{
    for (uint8_t link : { uint8_t(2), uint8_t(1) }) {
        events.clear();
        gLink.gModemState = 1;
        gLink.gModemConnected = 0;
        const std::size_t logged = logLines().size();
        // Ends the link while the window is open; over the modem the line state is also set to 9
        // first.
        duringLogin = [link] {
            if (link == 1) gLink.gModemState = 9; // the line dropped
            qzNoteLinkEnded();
        };
        connect(link);
        EXPECT_EQ(events, (std::vector<std::string> { "sound 3", "closeMonitor", "login" })) << int(link);
        EXPECT_EQ(gLogin.gLoginOk, 0);
        EXPECT_TRUE(transport.sent.empty());
        // Nothing is logged: neither a grant nor a refusal.
        EXPECT_EQ(logLines().size(), logged) << int(link);
        EXPECT_EQ(gLink.gModemConnected, 0);
    }
}

TEST_F(PostConnectTest, ServerNameIsCleanedForTheFolderTheCaptionAndTheTable)
{
    struct Case {
        std::string name;
        std::string used;
    };
    // Separators turn into spaces, ends are trimmed, and a name with nothing usable left, a
    // control byte or a quote falls back to "SERVIDOR"; a non-ASCII byte is kept.
    const Case cases[] = {
        { "DVR:CENTRAL/1", "DVR CENTRAL 1" },
        { "a.b\\c/d:e*f?g<h>i|j", "a b c d e f g h i j" },
        { "  LOJA 3  ", "LOJA 3" },
        { "", "SERVIDOR" },
        { "...", "SERVIDOR" },
        { "::", "SERVIDOR" },
        { "DVR\x01", "SERVIDOR" },
        { "\"Q\"", "SERVIDOR" },
        { "C\xE2mera", "C\xE2mera" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanServerName(c.name), c.used) << c.name;

    // The fallback names the folder only: the address book keeps the operator's name for the
    // entry, unless the server calls itself so.
    struct Connected {
        std::string name;
        std::string folder;
        std::string entry;
    };
    // An empty or unusable name sends the folder to "SERVIDOR" but keeps the entry's name; a
    // server really named "SERVIDOR" renames it.
    const Connected connected[] = {
        { "", "SERVIDOR", "OLD NAME" },
        { "::", "SERVIDOR", "OLD NAME" },
        { "SERVIDOR", "SERVIDOR", "SERVIDOR" },
        { "DVR:CENTRAL/1", "DVR CENTRAL 1", "DVR CENTRAL 1" },
    };
    addAddressBookEntry(addressBookPath(), CatEndRecord { 0, -1, "OLD NAME", "", "10.0.0.5", 2000 });
    for (const auto& c : connected) {
        SCOPED_TRACE(c.name);
        CatEndRecord entry = loadAddressBook(addressBookPath()).records.at(0);
        // Each round resets the entry to "OLD NAME" on disk and in the global, so a rename seen
        // below comes from this round's logon alone.
        entry.name = "OLD NAME";
        ASSERT_EQ(editAddressBookEntry(addressBookPath(), entry.code, entry).status, BookStatus::Ok);
        gAddressBook.gCatEndEntry = loadAddressBook(addressBookPath()).records.at(0);
        server.config.comm.computerName = c.name;
        events.clear();
        // Each round is a new link, since every case needs its own logon.
        reconnect(2);
        EXPECT_EQ(eventsOf("scanDisks"), std::vector<std::string> { "scanDisks \\ZARUZUDU\\" + c.folder });
        EXPECT_EQ(loadAddressBook(addressBookPath()).records.at(0).name, c.entry);
    }
}

// A lost keep-alive reconnects with the stored user and no window; recording that was on when
// the link dropped goes on. A stored user the server no longer admits ends the link.
TEST_F(PostConnectTest, KeepAliveLossLogsTheStoredUserOnSilently)
{
    connect(2);
    ASSERT_EQ(gLogin.gLoginUser, "ANA");
    qzClearUser();

    events.clear();
    // gInteractiveLogon 0 with gAutoReconnect -1 selects the silent logon with the stored user.
    gLink.gInteractiveLogon = 0;
    gLink.gAutoReconnect = -1;
    recordingAtDrop = true;
    // Would fail if a window opened and used it; the silent path must not read it.
    typedPassword = "not typed: no window";
    reconnect(2, 8);
    EXPECT_TRUE(eventsOf("login").empty());
    EXPECT_EQ(panels.texts["User"], "ANA");
    EXPECT_EQ(eventsOf("slot"), std::vector<std::string> { "slot DVR CENTRAL 1 8" });
    EXPECT_EQ(eventsOf("record"), std::vector<std::string> { "record" });
    // recordingAtDrop was true, so recording resumes and the Rec panel shows.
    EXPECT_TRUE(panels.visible["Rec"]);
    EXPECT_EQ(logLines().back(), "Inicio gravação por operador Servidor:\"DVR CENTRAL 1\"");

    // The server changed ANA's password meanwhile.
    events.clear();
    // The stored password no longer matches, so the silent logon is refused and the link ends.
    server.accounts = { serverAccount("ANA", "NOVA", { 5 }) };
    reconnect(2, 9);
    EXPECT_TRUE(eventsOf("login").empty());
    EXPECT_EQ(eventsOf("disconnect"), std::vector<std::string> { "disconnect" });
    EXPECT_TRUE(eventsOf("slot").empty());
    EXPECT_EQ(logLines().back(), "Acesso negado Servidor:\"DVR CENTRAL 1\"");
}

TEST_F(PostConnectTest, SnapshotOrPhaseFailureEndsTheLink)
{
    // No snapshot to fetch.
    qzPostConnect(2, 7, transport, transport);
    EXPECT_EQ(events, std::vector<std::string> { "disconnect" });
    EXPECT_EQ(panels.texts["Mensagem"], "Network: fail #7063.");
    // The panel message is prefixed by the link kind: "Network" for link 2, "Communication" for
    // link 1.
    qzPostConnect(1, 0, transport, transport);
    EXPECT_EQ(panels.texts["Mensagem"], "Communication: fail #7063.");
    EXPECT_EQ(gLink.gModemState, 9);
    EXPECT_EQ(gLink.gModemConnected, -1);

    // The station's identification was not sent on this run: nothing is accepted.
    events.clear();
    phase = 0;
    connect(2);
    EXPECT_EQ(events, std::vector<std::string> { "disconnect" });

    // The phase changed while the logon window was open.
    events.clear();
    phase = 3;
    // The phase drops to 0 while the window is open, so the sequence stops after the window and
    // sends nothing.
    duringLogin = [this] { phase = 0; };
    connect(2);
    EXPECT_EQ(events, (std::vector<std::string> { "sound 3", "closeMonitor", "login", "disconnect" }));
    EXPECT_TRUE(transport.sent.empty());
}

// One logon a link: a snapshot sent again while the logon window is open, or once the link is set
// up, does nothing; the next link, once this one has ended, has its own.
TEST_F(PostConnectTest, ASnapshotSentAgainOnTheSameLinkDoesNothing)
{
    for (const uint8_t link : { uint8_t(1), uint8_t(2) }) {
        SCOPED_TRACE(link == 1 ? "modem" : "network");
        // A fresh LinkState for each link kind, so the modem run leaves nothing behind for the
        // network run.
        gLink = LinkState {};
        gLink.gModemState = 1;
        events.clear();
        int sentAgain = 0;
        // The counter makes the nested connect happen only once, while the window is open; without
        // it each nested logon would open another window and recurse.
        duringLogin = [this, link, &sentAgain] {
            if (sentAgain++ == 0) connect(link);
        };
        connect(link);
        duringLogin = nullptr;
        // Once the link is set up, a second snapshot must change nothing either.
        connect(link);
        EXPECT_EQ(eventsOf("login").size(), 1u);
        EXPECT_TRUE(eventsOf("disconnect").empty());
        EXPECT_EQ(eventsOf("slot").size(), 1u);
        EXPECT_EQ(transport.sent.size(), 1u);

        // After the link ends, the same link kind gets a second window and a second identity
        // message.
        reconnect(link);
        EXPECT_EQ(eventsOf("login").size(), 2u);
        EXPECT_EQ(transport.sent.size(), 2u);
        transport.sent.clear();
    }
    const auto lines = logLines();
    // Repeated snapshots are ignored, not refused: no access-denied line over both link kinds.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Acesso negado Servidor:\"DVR CENTRAL 1\""), 0);
}

// A snapshot the station refuses takes the server's accounts with it: neither the account file
// nor the archive that holds it stays in TEMP.
TEST_F(PostConnectTest, ARefusedSnapshotLeavesNoAccountHashes)
{
    const std::filesystem::path temp = programDir() / "TEMP";
    const std::vector<uint8_t> accounts = server.accountFileBytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
    };
    // The first archive holds an entry named "../RUDAV.SYS" beside the accounts; the second holds
    // an account file one byte over the size of a header and 1000 accounts.
    const Case cases[] = {
        { "a climbing name beside the accounts",
            ZipBuilder().add("NORV_CTA.SYS", accounts).add("../RUDAV.SYS", std::vector<uint8_t> { 1 }).build() },
        { "an account file over its cap",
            ZipBuilder()
                .add("NORV_CTA.SYS", std::vector<uint8_t>(kAccountFileHeadSize + UserAccount::kSize * 1000 + 1, 0))
                .build() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        gLink = LinkState {};
        // Set directly rather than through connect, which would overwrite it with the server's
        // archive.
        transport.snapshot = c.archive;
        qzPostConnect(2, 7, transport, transport);
        EXPECT_EQ(events, std::vector<std::string> { "disconnect" });
        // The refused snapshot must leave neither the temporary zip nor the account file in TEMP.
        EXPECT_FALSE(std::filesystem::exists(temp / "qzZipTmp.ZIP"));
        EXPECT_FALSE(std::filesystem::exists(temp / "NORV_CTA.SYS"));
    }
}

// A TEMP that is another user's folder: the station connects to nobody, says why in the event log,
// and writes or deletes nothing there. Needs root, to give the folder away.
TEST_F(PostConnectTest, ATempOfAnotherUserRefusesTheLinkWithALogLine)
{
    // Only root can change the owner of TEMP, so the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "giving TEMP to another user needs root";
    const std::filesystem::path temp = programDir() / "TEMP";
    writeFile(temp / "NORV_CTA.SYS", "another user's");
    // TEMP now belongs to another uid; the file written first must survive untouched.
    ASSERT_EQ(::chown(temp.c_str(), 65534, 65534), 0);
    connect(2);
    EXPECT_EQ(events, std::vector<std::string> { "disconnect" });
    EXPECT_EQ(panels.texts["Mensagem"], "Network: fail #7063.");
    EXPECT_EQ(logLines().back(),
        "ERRO: a pasta TEMP é de outro usuário ou não é uma pasta, conexão recusada: "
            + temp.string());
    EXPECT_EQ(readFile(temp / "NORV_CTA.SYS"), "another user's");
    // TEMP still holds just that one file: nothing was written or deleted there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), 1);
}

TEST_F(PostConnectTest, StationIdentityUsesTheSystemNameWhenNoneIsConfigured)
{
    gStationConfig.comm.computerName = "";
    // With no configured name the system name is used, trimmed of its spaces, and saved into the
    // config.
    gPostConnectHooks.systemComputerName = [] { return std::optional<std::string>(" GUARITA "); };
    connect(2);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].message, peerIdentMessage("GUARITA", "ANA"));
    EXPECT_EQ(gStationConfig.comm.computerName, "GUARITA");

    transport.sent.clear();
    // A 100-character name is cut to 93, then " [ANA]" follows: 93 + 6 = 99 bytes, padded with 29
    // spaces to 128.
    gStationConfig.comm.computerName = std::string(100, 'N');
    reconnect(2);
    const auto& data = transport.sent.at(0).message.data;
    EXPECT_EQ(
        std::string(data.begin(), data.end()), std::string(93, 'N') + " [ANA]" + std::string(128 - 99, ' '));
}

// Permission bits of a file or folder that group or others have.
mode_t sharedBits(const std::filesystem::path& path)
{
    struct stat st { };
    // Masks the group and other bits; a path stat cannot read gives 0777, so a check for 0 also
    // requires the file to exist.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 077 : 0777;
}

// A server's accounts (every password hash) are the owner's alone while the logon reads them,
// whatever the umask and however TEMP was left, and gone once the logon on the link is checked:
// granted or refused, through the window or silently.
TEST_F(PostConnectTest, ServerAccountsAreTheOwnersAloneAndGoneOnceTheLogonIsChecked)
{
    const std::filesystem::path temp = programDir() / "TEMP";
    // TEMP open to everyone and umask 0 mean any restriction seen comes from the logon code
    // itself; the umask is restored at the end.
    std::filesystem::permissions(temp, std::filesystem::perms::all);
    const mode_t umask = ::umask(0);
    struct Case {
        const char* name;
        const char* password;
        int16_t interactive;
        bool granted;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "window, granted", "SENHA", -1, true },
             { "window, refused", "ERRADA", -1, false },
             { "silent re-logon", "", 0, true },
         }) {
        SCOPED_TRACE(c.name);
        events.clear();
        typedPassword = c.password;
        gLink.gInteractiveLogon = c.interactive;
        // The silent case needs a stored user and password, since no window supplies them.
        if (c.interactive == 0) qzKeepLogin("ANA", "SENHA");
        std::vector<mode_t> whileOpen;
        // Probes TEMP itself (the empty name) and three files in it while the window is open.
        duringLogin = [&] {
            for (const char* name : { "", "NORV_CTA.SYS", "qzZipTmp.ZIP", "NORV.SYS" })
                whileOpen.push_back(sharedBits(temp / name));
        };
        connect(2);
        // The silent logon opens no window, so no probes are taken; window cases expect four zero
        // results.
        const std::vector<mode_t> none(c.interactive != 0 ? 4 : 0, 0);
        EXPECT_EQ(whileOpen, none);
        EXPECT_EQ(gLink.gNetLinkUp, c.granted ? 1 : 0);
        EXPECT_FALSE(std::filesystem::exists(temp / "NORV_CTA.SYS"));
        EXPECT_FALSE(std::filesystem::exists(temp / "qzZipTmp.ZIP"));
        // NORV.SYS must remain, with no bits for group or others, after the logon is checked.
        EXPECT_EQ(sharedBits(temp / "NORV.SYS"), 0u);
        EXPECT_EQ(sharedBits(temp), 0u);
        // A granted case leaves the link up, so it is reset to let the next case log on.
        gLink = LinkState {};
    }
    ::umask(umask);
}

TEST(DefaultStyleTest, ByCameraCount)
{
    // Expected styles: 0 and 1 cameras give 1, 2 to 4 give 2, 6 and 8 give 3, 12 and 16 give 5, 20
    // and more give 6.
    const std::pair<int, uint8_t> cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 8, 3 },
        { 12, 5 }, { 16, 5 }, { 24, 6 }, { 32, 6 }, { 6, 3 }, { 20, 6 }, { 200, 6 } };
    for (const auto& [count, style] : cases)
        EXPECT_EQ(defaultStyleFor(count), style) << count;
}

} // namespace
} // namespace qz::test
