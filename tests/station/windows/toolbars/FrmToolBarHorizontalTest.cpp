// The top bar's logic: what each opening enables, the connect and disconnect paths, the control
// panel between the modem's finish and its answer mode, the chat's right, and the viewer started
// once, then brought to the front.
#include "station/windows/toolbars/FrmToolBarHorizontal.h"

#include "station/core/addressbook/AddressBook.h"
#include "station/windows/toolbars/ToolBarFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace qz::test {
namespace {

// Stands in for the viewer process and logs every call into the shared events list, so the tests
// can check its calls in order among the bar's other actions.
class FakeViewer : public ViewerProcess {
public:
    explicit FakeViewer(std::vector<std::string>& events)
        : events_(events)
    {
    }
    // Logs "raise" or "raise: none" and returns whether a viewer is running. In the viewer tests a
    // "start" follows only a "raise: none", so the bar tries this first and starts a viewer only
    // when it returns false.
    bool bringToFront() override
    {
        events_.push_back(running ? "raise" : "raise: none");
        return running;
    }
    // Logs the program's file name and its first argument. args.at(0) throws on an empty list, so
    // the bar must pass at least one argument. It returns 0 when startable is false, which must
    // leave gViewerTaskId at 0. Otherwise it marks the viewer running and returns ++lastId, so the
    // first start yields 101 and the second 102.
    int64_t start(const std::filesystem::path& program, const std::vector<std::string>& args) override
    {
        events_.push_back("start " + program.filename().string() + " " + args.at(0));
        if (!startable) return 0;
        running = true;
        return ++lastId;
    }
    bool running = false;
    bool startable = true;
    // Ids are handed out from this value, so the first successful start returns 101.
    int64_t lastId = 100;

private:
    // Refers to the fixture's events vector, so this viewer must not outlive the fixture that owns
    // both.
    std::vector<std::string>& events_;
};

// Fixture for the top bar. Its hooks, the bar's links and the viewer all append labelled strings
// to one events list, so each test checks a single ordered history.
class HorizontalBarTest : public ToolBarTest {
public:
    HorizontalBarTest()
    {
        // gViewerTaskId is global, so it is cleared here; the viewer tests expect 0 before the
        // first start.
        gViewerTaskId = 0;
        gStationHooks.finishModem = [this] { events.push_back("finish modem"); };
        gStationHooks.startModem
            = [this](uint8_t mode) { events.push_back("start modem " + std::to_string(mode)); };
        gStationHooks.hangupModem = [this] { events.push_back("hang up"); };
        gStationHooks.disconnectNetwork = [this] { events.push_back("disconnect"); };
        gStationHooks.showConnectionMonitor = [this] { events.push_back("monitor"); };
        // Logs gCatEndConnecting as it stands when the book opens. The Dial cases set it to -1
        // before the click and expect "address book 0", so the bar must reset it to 0 first. The
        // hook's return, taken from addressBookConnects, tells the bar whether a connection was
        // started.
        gStationHooks.showAddressBook = [this] {
            events.push_back("address book " + std::to_string(gAddressBook.gCatEndConnecting));
            return addressBookConnects;
        };
    }

    // The bar reads the link and dvr globals when it is built. Tests set those globals before load
    // and change them afterwards to simulate changes while the bar is open. The viewer is passed
    // by pointer, so the bar uses the fixture's FakeViewer instead of its own.
    std::unique_ptr<FrmToolBarHorizontal> load()
    {
        HorizontalBarLinks links;
        links.closeBar = [this] { events.push_back("close"); };
        links.showControlPanel
            = [this](bool linked) { events.push_back(linked ? "panel linked" : "panel local"); };
        links.showEventLog = [this] { events.push_back("log"); };
        links.showChat = [this] { events.push_back("chat"); };
        links.showAbout = [this] { events.push_back("about"); };
        links.minimizeMain = [this] { events.push_back("minimize"); };
        links.endStation = [this] { events.push_back("end"); };
        links.viewer = &viewer;
        return std::make_unique<FrmToolBarHorizontal>(std::move(links));
    }

    // The keys of the enabled buttons, pressed ones marked with "*".
    static std::string enabled(const FrmToolBarHorizontal& bar)
    {
        // Walks the Horizontal bar and then the Special bar, skipping separators, so keys keep
        // button order across both bars. For example, offline with dvrMode 0 it gives "CtlPanel
        // CtlLog CtlView Dial About Minimize Exit".
        std::string out;
        for (HorizontalToolbar which : { HorizontalToolbar::Horizontal, HorizontalToolbar::Special })
            for (const BarButton& b : bar.toolbar(which).buttons())
                if (b.kind != ButtonKind::Separator && b.enabled)
                    out += (out.empty() ? "" : " ") + b.key + (b.pressed ? "*" : "");
        return out;
    }

    // positionOf returns 0 for a missing key, which the if treats as not found, so positions are
    // 1-based. The first bar holding the key gets the click, and a key on neither bar fails the
    // test with the key as the message.
    void click(FrmToolBarHorizontal& bar, const std::string& key)
    {
        for (HorizontalToolbar which : { HorizontalToolbar::Horizontal, HorizontalToolbar::Special })
            if (const int position = bar.toolbar(which).positionOf(key)) return bar.click(which, position);
        FAIL() << key;
    }

    // What the address book hook returns; false stands for a book closed without connecting.
    bool addressBookConnects = false;
    // Shares events with the hooks. events belongs to the base fixture, which is built first, so
    // the reference is valid here.
    FakeViewer viewer { events };
};

// With no link (net 0 and modem 0) the local buttons are enabled. With either link up (net > 0 or
// modem == -1) only Chat, Dial, Minimize and Exit are enabled, and Dial is pressed. dvrMode -1
// removes Minimize in both cases.
TEST_F(HorizontalBarTest, EnabledButtonsFollowTheLinkAndTheDvrModeAtLoad)
{
    struct Case {
        int16_t netConnection;
        int16_t modemConnected;
        int16_t dvrMode;
        const char* expected;
    };
    const Case cases[] = {
        { 0, 0, 0, "CtlPanel CtlLog CtlView Dial About Minimize Exit" },
        { 0, 0, -1, "CtlPanel CtlLog CtlView Dial About Exit" },
        { 1, 0, 0, "Chat Dial* Minimize Exit" },
        { 0, -1, -1, "Chat Dial* Exit" },
    };
    for (const Case& c : cases) {
        gLink.gNetConnection = c.netConnection;
        gLink.gModemConnected = c.modemConnected;
        gStationConfig.dvrMode = c.dvrMode;
        EXPECT_EQ(enabled(*load()), c.expected)
            << c.netConnection << " " << c.modemConnected << " " << c.dvrMode;
    }
}

// Exactly two events are expected for each key: "close" first, then the button's own action. An
// action that closed later, or logged twice, would fail.
TEST_F(HorizontalBarTest, EveryClickClosesTheBarFirst)
{
    gLink.gNetConnection = 0;
    auto bar = load();
    for (const char* key : { "CtlLog", "About", "Minimize", "Exit" }) {
        events.clear();
        click(*bar, key);
        ASSERT_EQ(events.size(), 2u) << key;
        EXPECT_EQ(events[0], "close");
    }
}

// Dial reads the link again when clicked. If the link differs from the one seen at load, the click
// only brings the button in step with it, so an existing link is never dropped and a lost one is
// never redialed.
TEST_F(HorizontalBarTest, DialActsByItsStateAfterTheClickAndNeverAgainstTheLink)
{
    struct Case {
        const char* name;
        int16_t netAtLoad;
        int16_t modemAtLoad;
        int16_t netAtClick;
        int16_t modemAtClick;
        uint8_t linkKind;
        bool connects;
        std::vector<std::string> expected;
    };
    // The fields are: name, net and modem at load, net and modem at click, link kind, the address
    // book's answer, and the expected events. For example, "hang up the modem" loads with modem
    // -1, so Dial is pressed, and with link kind 1 the click logs "hang up".
    const std::vector<Case> cases {
        { "connect, a connection started", 0, 0, 0, 0, 2, true, { "close", "address book 0", "monitor" } },
        { "connect, address book closed", 0, 0, 0, 0, 2, false, { "close", "address book 0", "hang up" } },
        { "disconnect the network", 1, 0, 1, 0, 2, false, { "close", "disconnect" } },
        { "hang up the modem", 0, -1, 0, -1, 1, false, { "close", "hang up" } },
        // The server called in while the bar was open: the released button neither dials again
        // nor hangs up the call; the click only shows the link.
        { "link came up while open", 0, 0, 1, 0, 2, false, { "close" } },
        { "modem call came in while open", 0, 0, 0, -1, 1, false, { "close" } },
        // The link dropped while the bar was open: the pressed button does not dial on its own.
        { "link went down while open", 1, 0, 0, 0, 2, false, { "close" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLink.gNetConnection = c.netAtLoad;
        gLink.gModemConnected = c.modemAtLoad;
        auto bar = load();
        gLink.gNetConnection = c.netAtClick;
        gLink.gModemConnected = c.modemAtClick;
        gLink.gLinkKind = c.linkKind;
        // Starts at -1 so that "address book 0" shows the bar reset it before calling the hook.
        gAddressBook.gCatEndConnecting = -1;
        addressBookConnects = c.connects;
        events.clear();
        click(*bar, "Dial");
        EXPECT_EQ(events, c.expected);
        // A lone "close" marks the re-sync cases. The button must then be pressed exactly when the
        // link at click time is up, net > 0 or modem == -1.
        if (c.expected.size() == 1) { // the click only brought the button in step with the link
            EXPECT_EQ(bar->toolbar(HorizontalToolbar::Horizontal).find("Dial")->pressed,
                c.netAtClick > 0 || c.modemAtClick == -1);
        }
    }
}

// With no link, the modem is finished before the local panel opens and restarted after it. With
// comm.modem set to 1, the restart is logged as "start modem 1".
TEST_F(HorizontalBarTest, ControlPanelRunsBetweenTheModemsFinishAndItsAnswerMode)
{
    gLink.gNetConnection = 0;
    gStationConfig.comm.modem = 1;
    auto bar = load();
    events.clear();
    click(*bar, "CtlPanel");
    EXPECT_EQ(events, (std::vector<std::string> { "close", "finish modem", "panel local", "start modem 1" }));

    // A link that came up while the bar was open opens the linked panel and leaves the modem be.
    gStationConfig.comm.modem = 0;
    // This bar is built offline, before net is set to 1, so it must notice the link when clicked
    // and skip the modem steps entirely.
    bar = load();
    gLink.gNetConnection = 1;
    events.clear();
    click(*bar, "CtlPanel");
    EXPECT_EQ(events, (std::vector<std::string> { "close", "panel linked" }));
}

// rights[13] decides the chat. With 0, the fixture's "message 591 0" event replaces "chat", and
// "close" still comes first.
TEST_F(HorizontalBarTest, ChatNeedsItsRight)
{
    auto bar = load();
    gUserAccount.rights[13] = 0;
    events.clear();
    click(*bar, "Chat");
    EXPECT_EQ(events, (std::vector<std::string> { "close", "message 591 0" }));
    gUserAccount.rights[13] = 1;
    events.clear();
    click(*bar, "Chat");
    EXPECT_EQ(events, (std::vector<std::string> { "close", "chat" }));
}

// First click: the raise fails, so the viewer starts and id 101 is stored. Second click: the
// viewer is only raised. Third click: after running is cleared, the viewer starts again with id
// 102. The same log line is written on every click, three times in all, and no message box is
// shown.
TEST_F(HorizontalBarTest, TheViewerStartsOnceAndComesToTheFrontAfter)
{
    gLink.gNetConnection = 0;
    auto bar = load();
    events.clear();
    click(*bar, "CtlView");
    EXPECT_EQ(gViewerTaskId, 101);
    click(*bar, "CtlView");
    // With running cleared, the next bringToFront returns false, so the bar falls back to start.
    viewer.running = false; // the operator closed it
    click(*bar, "CtlView");
    EXPECT_EQ(gViewerTaskId, 102);
    EXPECT_EQ(events,
        (std::vector<std::string> { "close", "raise: none", "start norvplay Hjcr_dl_O", "close", "raise",
            "close", "raise: none", "start norvplay Hjcr_dl_O" }));
    EXPECT_EQ(logLines(), std::vector<std::string>(3, "Carregou Vevazarozodi (Consulta de imagem)"));
    EXPECT_TRUE(boxes.shown.empty());
}

// A start that returns 0 leaves gViewerTaskId at 0 and shows one message box. The log line is
// still written once.
TEST_F(HorizontalBarTest, AViewerThatCannotStartIsReportedAndTheStationGoesOn)
{
    gLink.gNetConnection = 0;
    viewer.startable = false;
    auto bar = load();
    click(*bar, "CtlView");
    EXPECT_EQ(gViewerTaskId, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Não foi possível iniciar o Vevazarozodi (Consulta imagem).");
    EXPECT_EQ(logLines(), std::vector<std::string> { "Carregou Vevazarozodi (Consulta de imagem)" });
}

} // namespace
} // namespace qz::test
