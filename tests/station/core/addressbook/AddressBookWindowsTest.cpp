/*
 * Drives the address-book list window and its editor through the fixture's fake views, checking
 * buttons, rows, the file's bytes, the event log and the message boxes shown. Each test opens
 * FrmCatEnd with open(), which sets the mode global and then loads and activates the window.
 * Button handlers call the fake's showEditor, which runs a real FrmCatEdit with the next queued
 * script. Transport starts are captured as text in calls through hooks installed by the
 * constructor, and their results come from dialResult and networkResult. The connecting tests then
 * read gAddressBook and gLink to see which entry and link kind the window left behind.
 */
#include "station/core/addressbook/AddressBookFixture.h"

namespace qz::test {
namespace {

// Installs the recording hooks before any test body runs, so each modem and network start the
// window makes lands in calls in the order made.
class AddressBookWindowsTest : public AddressBookTest {
protected:
    AddressBookWindowsTest()
    {
        // Only the mode is recorded; with the configured modem at 2 and at 1 the cases below both
        // expect mode 2.
        gStationHooks.startModem
            = [this](uint8_t mode) { calls.push_back("startModem " + std::to_string(mode)); };
        gStationHooks.finishModem = [this] { calls.push_back("finishModem"); };
        // The dial mode arrives as an integer and is cast to char so a configured "P" or "T" reads
        // back as that letter; the device seen in the cases is one below the configured modem,
        // e.g. modem 2 gives "dial 1" and modem 1 gives "dial 0".
        gAddressBookLinks.dialCall = [this](int32_t device, int32_t dialMode, const std::string& number) {
            calls.push_back("dial " + std::to_string(device) + " " + char(dialMode) + " " + number);
            return dialResult;
        };
        // Returns networkResult, so a case can make the start fail while the attempt is still
        // recorded.
        gAddressBookLinks.startNetwork = [this](const std::string& host, int32_t port) {
            calls.push_back("startNetwork " + host + " " + std::to_string(port));
            return networkResult;
        };
    }

    // FrmCatEnd loaded in a mode (-1 manage, 0 connect) on the current file.
    FrmCatEnd& open(int16_t mode)
    {
        // The window's constructor takes only the view, so its mode can only come from this
        // global, which must be set before construction.
        gAddressBook.gCatEndConnecting = mode;
        window = std::make_unique<FrmCatEnd>(view);
        window->Form_Load();
        // A load failure closes the window only on activation, so every open runs both steps in
        // this order.
        window->Form_Activate();
        return *window;
    }

    // Message-box texts in the order shown, for comparing against a case's expected list.
    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.shown)
            texts.push_back(b.text);
        return texts;
    }

    FakeCatEndView view;
    std::unique_ptr<FrmCatEnd> window;
    std::vector<std::string> calls;
    // Returned by the dial hook; nonzero means the modem took the number.
    int16_t dialResult = 1;
    bool networkResult = true;
};

TEST_F(AddressBookWindowsTest, ButtonsFollowModeCountAndConfiguredTransports)
{
    struct Case {
        const char* name;
        int16_t mode;
        int entries;
        uint8_t modem;
        uint8_t network;
        std::map<CatEndButton, bool> enabled;
    };
    using B = CatEndButton;
    // Buttons missing from a case's map are not checked there. With an empty book both New buttons
    // stay enabled even with no modem or network configured; once entries exist, Phone and
    // NewPhone follow the modem setting and IP and NewIP follow the network setting.
    const Case cases[] = {
        { "manage, empty", -1, 0, 1, 1,
            { { B::Add, true }, { B::Edit, false }, { B::Remove, false }, { B::Close, true } } },
        { "manage, two", -1, 2, 0, 0,
            { { B::Add, true }, { B::Edit, true }, { B::Remove, true }, { B::Close, true } } },
        { "connect, empty", 0, 0, 1, 1,
            { { B::Phone, false }, { B::IP, false }, { B::NewPhone, true }, { B::NewIP, true },
                { B::Cancel, true } } },
        { "connect, empty, no transports", 0, 0, 0, 0,
            { { B::Phone, false }, { B::IP, false }, { B::NewPhone, true }, { B::NewIP, true } } },
        { "connect, both", 0, 2, 1, 1,
            { { B::Phone, true }, { B::IP, true }, { B::NewPhone, true }, { B::NewIP, true } } },
        { "connect, no modem", 0, 2, 0, 1,
            { { B::Phone, false }, { B::IP, true }, { B::NewPhone, false }, { B::NewIP, true } } },
        { "connect, no network", 0, 2, 1, 0,
            { { B::Phone, true }, { B::IP, false }, { B::NewPhone, true }, { B::NewIP, false } } },
    };
    for (const auto& c : cases) {
        // Resets the book to a default header with no records, so each case's adds start again
        // from code 1.
        writeFile(book(), bookBytes({}, {}));
        for (int i = 0; i < c.entries; ++i)
            addAddressBookEntry(book(), entry("S", "1", "10.0.0.1"));
        gStationConfig.comm.modem = c.modem;
        gStationConfig.comm.networkEnabled = c.network;
        // A fresh fake drops the previous case's rows and status before the window is reopened.
        view = FakeCatEndView {};
        const FrmCatEnd& w = open(c.mode);
        for (const auto& [button, enabled] : c.enabled) {
            EXPECT_TRUE(w.button(button).visible) << c.name;
            EXPECT_EQ(w.button(button).enabled, enabled) << c.name << " button " << int(button);
        }
        // The other mode's buttons are hidden and disabled.
        for (B hidden : c.mode == -1 ? std::vector { B::Phone, B::NewPhone, B::IP, B::NewIP, B::Cancel }
                                     : std::vector { B::Add, B::Edit, B::Remove, B::Close }) {
            EXPECT_FALSE(w.button(hidden).visible) << c.name;
            EXPECT_FALSE(w.button(hidden).enabled) << c.name;
        }
        // The status counts entries in use, e.g. "2 itens" after two adds.
        EXPECT_EQ(view.status, std::to_string(c.entries) + " itens") << c.name;
        EXPECT_EQ(view.rowCount(), c.entries) << c.name;
        EXPECT_FALSE(view.closed) << c.name;
    }
}

TEST_F(AddressBookWindowsTest, ListShowsEntriesInUseWithTheHostColumnNarrowedPastTwentyRows)
{
    // Twenty-one adds take codes 1 to 21; removing 21 leaves exactly twenty entries in use, at
    // which count the host column is still 2800 wide.
    for (int i = 1; i <= 21; ++i)
        addAddressBookEntry(book(), entry(std::string("S").append(std::to_string(i)), "", ""));
    ASSERT_EQ(removeAddressBookEntry(book(), 21), BookStatus::Ok);
    open(-1);
    EXPECT_EQ(view.rowCount(), 20);
    EXPECT_EQ(view.hostColumnWidth, 2800);
    // Loading selects the first row, code 1.
    EXPECT_EQ(view.selected, "1");
    // An entry without an address shows no port.
    EXPECT_EQ(view.rows[0], (CatEndRow { "S1", "", "", "", "1" }));

    // Code 21 is free again, so this add reuses it; the name holds one non-ASCII byte, which the
    // row must show converted to UTF-8 as "SÃ".
    addAddressBookEntry(book(), entry("S\xC3", "", ""));
    addAddressBookEntry(book(), entry("WITH HOST", "55", "h.example", 4000));
    view = FakeCatEndView {};
    open(-1);
    EXPECT_EQ(view.rowCount(), 22);
    // At 22 rows the host column narrows from 2800 to 2570.
    EXPECT_EQ(view.hostColumnWidth, 2570);
    EXPECT_EQ(view.rows[20], (CatEndRow { "SÃ", "", "", "", "21" }));
    // Row fields run name, phone, port, host, code; with a host present the port 4000 is shown.
    EXPECT_EQ(view.rows[21], (CatEndRow { "WITH HOST", "55", "4000", "h.example", "22" }));
}

TEST_F(AddressBookWindowsTest, LoadFailureShowsItsMessageAndClosesOnActivation)
{
    struct Case {
        std::optional<std::string> content;
        std::string message;
    };
    // A missing file fails with the opening message and a two-byte file with the reading message;
    // both end with the full path.
    const Case cases[] = {
        { std::nullopt, "Erro na abertura do arquivo: " + book().string() },
        { std::string("\x1C\x02", 2), "Erro na leitura do arquivo: " + book().string() },
    };
    for (const auto& c : cases) {
        // Removing first makes the no-content case start without a file, whatever the previous
        // case wrote.
        std::filesystem::remove(book());
        if (c.content) writeFile(book(), *c.content);
        boxes.shown.clear();
        view = FakeCatEndView {};
        gAddressBook.gCatEndConnecting = 0;
        window = std::make_unique<FrmCatEnd>(view);
        window->Form_Load();
        // Load alone must not close the window; only activation does.
        EXPECT_FALSE(view.closed);
        window->Form_Activate();
        EXPECT_TRUE(view.closed);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(boxes.shown[0].style, uint32_t(MsgExclamation));
        EXPECT_EQ(view.rowCount(), 0);
    }
}

// The editor fills from the record: an entry without an address keeps its port, so OK without a
// change writes and logs nothing.
TEST_F(AddressBookWindowsTest, EditWithoutChangeLeavesTheFileIdenticalAndLogsNothing)
{
    // Record 1 has no host but a stored port of 2000; the editor must show that port unchanged so
    // OK sees no difference and writes nothing.
    addAddressBookEntry(book(), entry("PHONE ONLY", "5551234", "", 2000));
    addAddressBookEntry(book(), entry("BY IP", "", "10.0.0.2", 2002));
    const std::string before = bookFile();
    open(-1);
    // select stores the code's decimal text, matching the code column of the rows.
    view.select(1);
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) { editor.CmdOK_Click(); });
    window->CmdEdit_Click();

    EXPECT_EQ(view.editorModes, std::vector<uint8_t> { CatEditChange });
    EXPECT_EQ(view.lastEditor.title, "Catálogo de endereços  (Editar)");
    EXPECT_EQ(view.lastEditor.fields[CatEditField::Name].text, "PHONE ONLY");
    EXPECT_EQ(view.lastEditor.fields[CatEditField::Port].text, "2000");
    EXPECT_EQ(view.lastEditor.fields[CatEditField::Host].text, "");
    EXPECT_TRUE(view.lastEditor.closed);
    // The file must match, byte for byte, the copy taken before the edit.
    EXPECT_EQ(bookFile(), before);
    EXPECT_TRUE(logLines().empty());
    EXPECT_TRUE(boxes.shown.empty());

    // A change is written to that record alone, logged, and shown in its row.
    view.select(2);
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) {
        // Blanks around the typed name are trimmed, and the name is stored in CP1252, so "â"
        // becomes the byte E2 seen in the expected record.
        type(editor, { { CatEditField::Name, "  Câmeras Sul " }, { CatEditField::Port, "2010" } });
        editor.CmdOK_Click();
    });
    window->CmdEdit_Click();
    const std::string after = bookFile();
    CatEndRecord expected = entry("C\xE2meras Sul", "", "10.0.0.2", 2010);
    expected.code = 2;
    EXPECT_EQ(recordAt(after, 2), expected);
    // Only record 2 changes, so the leading 298 bytes must match the copy from before.
    EXPECT_EQ(after.substr(0, 298), before.substr(0, 298));
    // The row shows the name back in UTF-8 along with the new port.
    EXPECT_EQ(view.rows[1], (CatEndRow { "Câmeras Sul", "", "2010", "10.0.0.2", "2" }));
    EXPECT_EQ(logLines(),
        std::vector<std::string> { "Editou no catálogo de endereços o computador:\"Câmeras Sul\"" });
}

TEST_F(AddressBookWindowsTest, EditorRefusesAnUnusableEntryWithItsOwnMessageAndStaysOpen)
{
    struct Case {
        std::map<CatEditField, std::string> typed;
        std::string message;
        CatEditField focus;
    };
    // Each case types into an empty Add editor; the rule it breaks decides both the message and
    // the field that gets focus. A blank port with a host is refused like 70000.
    const Case cases[] = {
        { { { CatEditField::Host, "10.0.0.300" } }, "Endereço IP ou nome de computador inválido.",
            CatEditField::Host },
        { { { CatEditField::Host, "dvr.example" }, { CatEditField::Port, "70000" } },
            "Porta inválida: informe um número de 1 a 65535.", CatEditField::Port },
        { { { CatEditField::Host, "dvr.example" }, { CatEditField::Port, "" } },
            "Porta inválida: informe um número de 1 a 65535.", CatEditField::Port },
        { { { CatEditField::Phone, "5555;ATZ" } },
            "Telefone de dados inválido: use somente dígitos, espaços, hífens, parênteses e * # , W @ $ ? ! "
            "P T.",
            CatEditField::Phone },
        { { { CatEditField::Phone, "-" } }, // nothing the modem could dial
            "Telefone de dados inválido: use somente dígitos, espaços, hífens, parênteses e * # , W @ $ ? ! "
            "P T.",
            CatEditField::Phone },
    };
    open(-1);
    const std::string before = bookFile();
    for (const auto& c : cases) {
        boxes.shown.clear();
        // Capturing the case by reference holds because the script runs inside this iteration's
        // CmdAdd_Click.
        view.editors.push_back([&](FrmCatEdit& editor, FakeCatEditView&) {
            type(editor, c.typed);
            editor.CmdOK_Click();
        });
        window->CmdAdd_Click();
        ASSERT_EQ(boxes.shown.size(), 1u) << c.message;
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(view.lastEditor.focused, c.focus) << c.message;
        // A refused OK leaves the editor open, and nothing reaches the file or the list.
        EXPECT_FALSE(view.lastEditor.closed) << c.message;
        EXPECT_EQ(bookFile(), before);
        EXPECT_EQ(view.rowCount(), 0);
    }
    EXPECT_TRUE(logLines().empty());
}

TEST_F(AddressBookWindowsTest, EditorFieldsByMode)
{
    struct Case {
        uint8_t mode;
        bool name, phone, port, host; // enabled
        std::string portText;
        int32_t workingPort;
    };
    // Add enables every field; NewHost locks name and phone; NewPhone locks name, port and host,
    // starting with a blank port and a working port of 0, the port a new number is later stored
    // with.
    const Case cases[] = {
        { CatEditAdd, true, true, true, true, "2000", 2000 },
        { CatEditNewHost, false, false, true, true, "2000", 2000 },
        { CatEditNewPhone, false, true, false, false, "", 0 },
    };
    for (const auto& c : cases) {
        FakeCatEditView v;
        FrmCatEdit editor(v, c.mode, std::nullopt);
        editor.Form_Load();
        // All three modes share the same adding title.
        EXPECT_EQ(v.title, "Catálogo de endereços  (Adicionar...)");
        EXPECT_EQ(v.fields[CatEditField::Name].enabled, c.name) << int(c.mode);
        EXPECT_EQ(v.fields[CatEditField::Phone].enabled, c.phone) << int(c.mode);
        EXPECT_EQ(v.fields[CatEditField::Port].enabled, c.port) << int(c.mode);
        EXPECT_EQ(v.fields[CatEditField::Host].enabled, c.host) << int(c.mode);
        EXPECT_EQ(v.fields[CatEditField::Port].text, c.portText) << int(c.mode);
        EXPECT_EQ(editor.working().port, c.workingPort) << int(c.mode);
    }
}

TEST_F(AddressBookWindowsTest, RemoveAsksFirstThenFreesTheRecordAndLogs)
{
    addFive();
    open(-1);
    view.select(3);
    // Answering no first must leave the file and all five rows as they were; the question text is
    // the fake's "title: text" join.
    view.answerYes = false;
    const std::string before = bookFile();
    window->CmdRemove_Click();
    EXPECT_EQ(view.questions,
        std::vector<std::string> {
            "Catálogo de endereços  (Remover): Tem certeza que deseja remover o item \"SERVER3\"?" });
    EXPECT_EQ(bookFile(), before);
    EXPECT_EQ(view.rowCount(), 5);

    view.answerYes = true;
    window->CmdRemove_Click();
    EXPECT_EQ(view.rowCount(), 4);
    EXPECT_EQ(view.status, "4 itens");
    // Record 3 is freed in place, at its own offset, while the other records stay where they are.
    EXPECT_EQ(recordAt(bookFile(), 3), CatEndRecord::freed(3));
    EXPECT_EQ(
        logLines(), std::vector<std::string> { "Removeu do catálogo de endereços o computador:\"SERVER3\"" });

    // The add that follows takes code 3 again and shows it in the list.
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) {
        type(editor, { { CatEditField::Name, "NOVO" }, { CatEditField::Host, "10.9.9.9" } });
        editor.CmdOK_Click();
    });
    // This add takes the freed code 3, and its row goes to the end of the list.
    window->CmdAdd_Click();
    EXPECT_EQ(view.rows.back(), (CatEndRow { "NOVO", "", "2000", "10.9.9.9", "3" }));
    EXPECT_EQ(view.status, "5 itens");
    EXPECT_EQ(headOf(bookFile()), (CatEndHeader { 540, 0, 5, 0 }));
    EXPECT_EQ(logLines().back(), "Adicionou no catálogo de endereços o computador:\"NOVO\"");
}

TEST_F(AddressBookWindowsTest, ConnectStartsTheTransportOfTheButtonWithTheSelectedRecord)
{
    struct Case {
        const char* name;
        bool byPhone;
        int32_t code;
        bool result;
        std::vector<std::string> calls;
        int16_t connecting;
        uint8_t linkKind;
        bool closed;
        std::vector<std::string> told = {};
    };
    // Record 1 has both a phone and an address, record 2 has no phone and record 3 has no host. A
    // started connection sets the connecting flag to -1 and the link kind to 1 for phone or 2 for
    // IP. A refused start leaves both at 0 yet still closes the window. Choosing a record that
    // lacks the needed field does nothing: no call, no message, and the window stays open.
    const Case cases[] = {
        { "phone", true, 1, true, { "startModem 2", "dial 1 P 555-0001" }, -1, 1, true },
        { "phone refused", true, 1, false, { "startModem 2", "dial 1 P 555-0001" }, 0, 0, true,
            { "O modem n\u00E3o discou o n\u00FAmero \"555-0001\"." } },
        { "phone, none stored", true, 2, true, {}, 0, 0, false },
        { "ip", false, 1, true, { "finishModem", "startNetwork 10.0.0.1 2001" }, -1, 2, true },
        { "ip refused", false, 1, false, { "finishModem", "startNetwork 10.0.0.1 2001" }, 0, 0, true },
        { "ip, none stored", false, 3, true, {}, 0, 0, false },
    };
    addAddressBookEntry(book(), entry("ONE", "555-0001", "10.0.0.1", 2001));
    addAddressBookEntry(book(), entry("NO PHONE", "", "10.0.0.2"));
    addAddressBookEntry(book(), entry("NO HOST", "555", ""));
    gStationConfig.comm.modem = 2;
    gStationConfig.comm.networkEnabled = 1;
    gStationConfig.comm.dialMode = "P";
    for (const auto& c : cases) {
        calls.clear();
        boxes.shown.clear();
        dialResult = c.result ? 1 : 0;
        networkResult = c.result;
        gLink.gLinkKind = 0;
        // Set to 4 so that the reset to 0 after a successful dial can be seen.
        gLink.gRedialAttempts = 4;
        // Cleared so each case can see whether the window copied the selected record into the
        // connection target.
        gAddressBook.gCatEndEntry = CatEndRecord {};
        view = FakeCatEndView {};
        open(0);
        view.select(c.code);
        if (c.byPhone)
            window->CmdPhone_Click();
        else
            window->CmdIP_Click();
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(gAddressBook.gCatEndConnecting, c.connecting) << c.name;
        EXPECT_EQ(gLink.gLinkKind, c.linkKind) << c.name;
        EXPECT_EQ(view.closed, c.closed) << c.name;
        EXPECT_EQ(shownTexts(), c.told) << c.name;
        if (c.closed) {
            // Whenever the window closes, even after a refused start, the target holds the
            // selected record and Cancel is disabled.
            EXPECT_EQ(gAddressBook.gCatEndEntry.code, c.code) << c.name;
            EXPECT_EQ(gAddressBook.gCatEndEntry.host, "10.0.0.1") << c.name;
            EXPECT_FALSE(window->button(CatEndButton::Cancel).enabled) << c.name;
        } else {
            EXPECT_EQ(gAddressBook.gCatEndEntry, CatEndRecord {}) << c.name;
        }
        if (c.byPhone && c.connecting == -1) {
            EXPECT_EQ(gLink.gRedialAttempts, 0);
            EXPECT_EQ(logLines().back(), "Discou para computador:\"ONE\" tel.:(555-0001)");
        }
    }
}

// Entries another program wrote: a phone the modem would refuse is told and dials nothing, the
// book staying open; such an entry can still be renamed, its other fields kept as they are.
TEST_F(AddressBookWindowsTest, EntriesOfOtherProgramsAreToldBeforeDiallingAndCanBeRenamed)
{
    // Written straight into the file as bytes, this record carries a phone with "+", a host with a
    // space and port 0, each of which the entry rules refuse.
    CatEndRecord foreign = entry("DE FORA", "+55 11 5555", "servidor central", 0);
    foreign.code = 1;
    writeFile(book(), bookBytes(CatEndHeader { 540, 0, 1, 0 }, { foreign }));
    gStationConfig.comm.modem = 1;
    gStationConfig.comm.networkEnabled = 1;
    open(0);
    view.select(1);
    // The phone is checked before any modem start, so nothing is called and the window stays open
    // with Cancel enabled.
    window->CmdPhone_Click();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(shownTexts(),
        std::vector<std::string> { "Telefone de dados inv\u00E1lido: use somente d\u00EDgitos, "
                                   "espa\u00E7os, h\u00EDfens, par\u00EAnteses e * # , W @ $ ? ! P T." });
    EXPECT_FALSE(view.closed);
    EXPECT_TRUE(window->button(CatEndButton::Cancel).enabled);
    EXPECT_EQ(gAddressBook.gCatEndEntry, CatEndRecord {});

    boxes.shown.clear();
    view = FakeCatEndView {};
    open(-1);
    view.select(1);
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) {
        type(editor, { { CatEditField::Name, "RENOMEADO" } });
        editor.CmdOK_Click();
    });
    // Only the name changed, so the stored phone, host and port are kept and no message is shown.
    window->CmdEdit_Click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(view.lastEditor.closed);
    CatEndRecord renamed = foreign;
    renamed.name = "RENOMEADO";
    EXPECT_EQ(recordAt(bookFile(), 1), renamed);
    EXPECT_EQ(view.rows.at(0).name, "RENOMEADO");
}

// The entry being connected to changes only when a connection starts: loading, editing, adding
// and cancelling work on the address book's own copies.
TEST_F(AddressBookWindowsTest, ConnectionTargetChangesOnlyWhenAConnectionStarts)
{
    addFive();
    CatEndRecord target = entry("CONNECTED", "777", "10.7.7.7", 2777);
    target.code = 2;
    // The target is set by hand to code 2 so the test can see that no later step overwrites it.
    gAddressBook.gCatEndEntry = target;

    open(0);
    view.select(2);
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) { editor.CmdCancel_Click(); });
    window->CmdNewIP_Click(); // "?" then Cancel: the book stays open and connects nothing
    EXPECT_FALSE(view.closed);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(gAddressBook.gCatEndEntry, target);
    // The editor queue is empty here, so the fake cancels this editor.
    window->CmdNewPhone_Click(); // closed without a button
    EXPECT_EQ(gAddressBook.gCatEndEntry, target);
    window->CmdCancel_Click();
    EXPECT_TRUE(view.closed);
    // Cancel leaves the connecting flag at the 0 it was opened with; Close later leaves it at -1
    // in the same way.
    EXPECT_EQ(gAddressBook.gCatEndConnecting, 0);
    EXPECT_EQ(gAddressBook.gCatEndEntry, target);

    view = FakeCatEndView {};
    open(-1);
    view.select(4);
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) {
        type(editor, { { CatEditField::Name, "RENAMED" } });
        editor.CmdOK_Click();
    });
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) {
        type(editor, { { CatEditField::Name, "ADDED" }, { CatEditField::Phone, "1" } });
        editor.CmdOK_Click();
    });
    // The scripts run in queue order: Edit changes the selected record 4 and Add creates a new
    // one.
    window->CmdEdit_Click();
    window->CmdAdd_Click();
    window->CmdClose_Click();
    EXPECT_EQ(gAddressBook.gCatEndEntry, target);
    EXPECT_EQ(gAddressBook.gCatEndConnecting, -1);
}

TEST_F(AddressBookWindowsTest, NewAddressIsStoredThenConnectedTo)
{
    gStationConfig.comm.modem = 1;
    gStationConfig.comm.networkEnabled = 1;
    gStationConfig.comm.dialMode = "T";
    open(0);
    // With an empty book the IP button is off, so a first connection has to go through New.
    EXPECT_FALSE(window->button(CatEndButton::IP).enabled);
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) {
        // Blanks around the host are trimmed before it is stored and connected to.
        type(editor, { { CatEditField::Host, " dvr.example.com " }, { CatEditField::Port, "2100" } });
        editor.CmdOK_Click();
    });
    window->CmdNewIP_Click();
    EXPECT_EQ(view.editorModes, std::vector<uint8_t> { CatEditNewHost });
    EXPECT_EQ(calls, (std::vector<std::string> { "finishModem", "startNetwork dvr.example.com 2100" }));
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(gAddressBook.gCatEndConnecting, -1);
    EXPECT_EQ(gLink.gLinkKind, 2);
    // The new entry is stored as code 1 with an empty name and becomes the connection target
    // exactly as written.
    CatEndRecord stored = entry("", "", "dvr.example.com", 2100);
    stored.code = 1;
    EXPECT_EQ(gAddressBook.gCatEndEntry, stored);
    EXPECT_EQ(recordAt(bookFile(), 1), stored);

    // A new number: the entry keeps port 0 and is dialled.
    view = FakeCatEndView {};
    calls.clear();
    open(0);
    view.editors.push_back([](FrmCatEdit& editor, FakeCatEditView&) {
        type(editor, { { CatEditField::Phone, "0800 123" } });
        editor.CmdOK_Click();
    });
    // Dial mode T from the configuration and modem 1 give "dial 0 T"; the entry takes the next
    // code, 2.
    window->CmdNewPhone_Click();
    EXPECT_EQ(calls, (std::vector<std::string> { "startModem 2", "dial 0 T 0800 123" }));
    EXPECT_EQ(gAddressBook.gCatEndEntry.code, 2);
    EXPECT_EQ(gAddressBook.gCatEndEntry.port, 0);
    EXPECT_EQ(recordAt(bookFile(), 2).port, 0);
    EXPECT_EQ(gLink.gLinkKind, 1);
}

} // namespace
} // namespace qz::test
