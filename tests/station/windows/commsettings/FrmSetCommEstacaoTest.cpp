// The communication settings' logic with a fake modem transport, on a real RUDAV.SYS.
#include "station/windows/commsettings/FrmSetCommEstacao.h"
#include "station/StationFakes.h"
#include "station/core/StationFile.h"
#include "station/core/link/TransportPorts.h"

#include <map>

namespace qz::test {
namespace {

// handle() returns a fixed 77, so tests can see that this window handle reaches the transport's
// initiate; numbers keeps the last text shown per box.
class RecordingCommView : public CommView {
public:
    QZ_HWND handle() override { return 77; }
    void showPage(int p) override { page = p; }
    void setComputerName(const std::string& name) override { computer = name; }
    void setModems(const std::vector<std::string>& n, int s) override
    {
        modems = n;
        selected = s;
    }
    void setModemFieldsEnabled(bool e) override { modemFields = e; }
    void setNumber(CommNumberBox box, const std::string& text) override { numbers[box] = text; }
    void setOwnIp(const std::string& text) override { ip = text; }
    void setNetwork(bool c) override { network = c; }
    void setOwnIpEnabled(bool e) override { ipEnabled = e; }
    void closeWindow() override { ++closed; }

    int page = 0, selected = -1, closed = 0;
    std::string computer, ip;
    std::vector<std::string> modems;
    std::map<CommNumberBox, std::string> numbers;
    bool modemFields = false, network = false, ipEnabled = false;
};

// Logs every call in order; deviceName answers from names and gives nullopt for any device not in
// the map; each result is settable to simulate failures.
class FakeModemLines : public ModemLineList {
public:
    int16_t initiate(QZ_HWND window) override
    {
        calls.push_back("initiate " + std::to_string(window));
        return started;
    }
    std::optional<std::string> deviceName(int32_t device) override
    {
        const auto it = names.find(device);
        if (it == names.end()) return std::nullopt;
        return it->second;
    }
    int16_t configureDevice(QZ_HWND, int32_t device) override
    {
        calls.push_back("configureDevice " + std::to_string(device));
        return configureResult;
    }
    int16_t configureDial(QZ_HWND, int32_t device, char& dialMode) override
    {
        calls.push_back("configureDial " + std::to_string(device) + " " + dialMode);
        // Only a successful dial dialog rewrites the letter, to 'P', so tests can tell whether the
        // controller keeps what the dialog returned.
        if (dialResult) dialMode = 'P';
        return dialResult;
    }
    int16_t finish() override
    {
        calls.push_back("finish");
        return 1;
    }
    // started = 0 makes initiate report a transport that did not start.
    int16_t started = 1, configureResult = 1, dialResult = 1;
    std::map<int32_t, std::string> names;
    std::vector<std::string> calls;
};

class CommSettingsTest : public StationTest {
protected:
    // The settings are written to RUDAV.SYS here, so loadStationConfig later reads back exactly
    // what CmdOK_Click stored.
    CommSettingsTest()
    {
        gStationConfig = defaultStationConfig();
        gStationConfig.comm.computerName = "ESTACAO";
        gStationConfig.comm.modem = 2;
        gStationConfig.comm.rings = 3;
        gStationConfig.comm.dialAttempts = 5;
        gStationConfig.comm.redialWait = 20;
        gStationConfig.comm.dialMode = "T";
        gStationConfig.comm.networkEnabled = 1;
        saveStationConfig();
        // Devices 1 and 4 become list positions 1 and 2; the trailing blanks and the non-ASCII
        // byte let tests check trimming and conversion.
        lines.names = { { 1, "Modem USB  " }, { 4, "Linha \xC9" } };
    }
    CommPorts ports()
    {
        // systemName is the host name the dialog falls back on for a blank computer name; ownIp
        // carries blanks that the network page must trim.
        return { .lines = &lines,
            .computerName = [this] { return systemName; },
            .ownIp = [] { return std::string(" 192.168.0.7 "); } };
    }
    // Reads the event log for the current logIndex; an empty result means nothing was logged.
    std::string log() const { return readFile(eventLogPath(gStationConfig.logIndex)); }

    FakeModemLines lines;
    std::optional<std::string> systemName = std::string("HOSTNAME");
    RecordingCommView view;
};

// Typed text counts as a number, with empty meaning 0. Out-of-range values wrap to the other end
// (Rings 1..10, Attempts 1..100, Wait 0..59) and non-canonical text such as "00" is rewritten.
// nullopt means the text stands, so "" in Rings shows "10", but "" in Wait shows "0".
TEST(CommNumberBoxes, ValuesOutsideTheRangeWrapToTheOtherEnd)
{
    struct Case {
        CommNumberBox box;
        const char* typed;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        { CommNumberBox::Rings, "0", "10" },
        { CommNumberBox::Rings, "", "10" },
        { CommNumberBox::Rings, "11", "1" },
        { CommNumberBox::Rings, "10", std::nullopt },
        { CommNumberBox::Rings, "1", std::nullopt },
        { CommNumberBox::Attempts, "0", "100" },
        { CommNumberBox::Attempts, "101", "1" },
        { CommNumberBox::Attempts, "100", std::nullopt },
        { CommNumberBox::Wait, "60", "0" },
        { CommNumberBox::Wait, "", "0" },
        { CommNumberBox::Wait, "00", "0" },
        { CommNumberBox::Wait, "0", std::nullopt },
        { CommNumberBox::Wait, "59", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrappedNumber(c.box, c.typed), c.shown) << static_cast<int>(c.box) << " " << c.typed;
}

TEST_F(CommSettingsTest, TheModemPageListsTheLinesAndSelectsTheStoredOne)
{
    FrmSetCommEstacao dialog(view, ports());
    dialog.Form_Load();
    // Loading opens on the identification page with the stored computer name.
    EXPECT_EQ(view.page, PageId);
    EXPECT_EQ(view.computer, "ESTACAO");
    dialog.TabStrip_Click(PageModem);
    // "Nenhum" comes first, then each device name trimmed and converted.
    EXPECT_EQ(view.modems, (std::vector<std::string> { "Nenhum", "Modem USB", "Linha \u00C9" }));
    EXPECT_EQ(view.selected, 1); // device 1 is modem 2
    EXPECT_TRUE(view.modemFields);
    EXPECT_EQ(view.numbers[CommNumberBox::Rings], "3");
    EXPECT_EQ(view.numbers[CommNumberBox::Wait], "20");

    dialog.CmbModem_Click(2);
    // Position 2 is device 4 and is stored as modem 5: the stored number is the device plus one,
    // with 0 for none.
    EXPECT_EQ(dialog.working().modem, 5);
    dialog.CmbModem_Click(0);
    // Choosing "Nenhum" stores 0 and disables the modem fields.
    EXPECT_EQ(dialog.working().modem, 0);
    EXPECT_FALSE(view.modemFields);

    // Typing 0 shows the wrapped "10", and the working copy takes 10 as well.
    dialog.Number_Change(CommNumberBox::Rings, "0");
    EXPECT_EQ(view.numbers[CommNumberBox::Rings], "10");
    EXPECT_EQ(dialog.working().rings, 10);
    // Spinning up from Rings' top (10) wraps to 1; spinning Wait down from 0 leaves 0.
    dialog.Spin(CommNumberBox::Rings, "10", 1);
    EXPECT_EQ(view.numbers[CommNumberBox::Rings], "1");
    dialog.Spin(CommNumberBox::Wait, "0", -1);
    EXPECT_EQ(view.numbers[CommNumberBox::Wait], "0");
    EXPECT_EQ(dialog.working().redialWait, 0);

    // OK saves, closes and logs one line with all four modem values as they now stand.
    dialog.CmdOK_Click();
    EXPECT_EQ(view.closed, 1);
    EXPECT_NE(log().find("Modem selecionado(0) rings(1) tentativas de discagem(5) espera entre discagem(0)"),
        std::string::npos)
        << log();
    loadStationConfig();
    EXPECT_EQ(gStationConfig.comm.modem, 0);
    dialog.Form_Unload();
    // initiate got the view's handle 77 at load, and unloading finishes the transport; no property
    // dialog was called.
    EXPECT_EQ(lines.calls, (std::vector<std::string> { "initiate 77", "finish" }));
}

TEST_F(CommSettingsTest, WithoutTelephonyLinesOnlyNenhumIsListed)
{
    // With no devices, the stored modem 2 matches nothing, so the working copy drops to 0.
    lines.names.clear();
    FrmSetCommEstacao dialog(view, ports());
    dialog.Form_Load();
    dialog.TabStrip_Click(PageModem);
    EXPECT_EQ(view.modems, std::vector<std::string> { "Nenhum" });
    EXPECT_EQ(view.selected, 0);
    EXPECT_FALSE(view.modemFields);
    EXPECT_EQ(dialog.working().modem, 0);
}

TEST_F(CommSettingsTest, ATransportThatDoesNotStartIsToldClosesAndIsStillFinished)
{
    lines.started = 0;
    {
        // The dialog lives in its own block so that destroying it comes before the check that
        // finish was still called.
        FrmSetCommEstacao dialog(view, ports());
        dialog.Form_Load();
        // A failed start shows the critical box during load but does not close; the closing waits
        // for Form_Activate.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Erro ao iniciar o dispositivo de comunica\u00E7\u00E3o.");
        EXPECT_EQ(boxes.shown[0].style, MsgCritical);
        EXPECT_EQ(view.closed, 0);
        dialog.Form_Activate();
        EXPECT_EQ(view.closed, 1);
        EXPECT_FALSE(dialog.loaded());
    }
    EXPECT_EQ(lines.calls, (std::vector<std::string> { "initiate 77", "finish" }));
}

TEST_F(CommSettingsTest, TheLibraryMissingIsAStartFailure)
{
    // A library file that does not exist takes the same path as a transport whose initiate returns
    // 0.
    const auto missing = modemLinesLibrary("libqzCNX32-absent.so");
    CommPorts p = ports();
    p.lines = missing.get();
    FrmSetCommEstacao dialog(view, p);
    dialog.Form_Load();
    dialog.Form_Activate();
    EXPECT_EQ(view.closed, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erro ao iniciar o dispositivo de comunica\u00E7\u00E3o.");
}

TEST_F(CommSettingsTest, ABlankNameTakesTheSystemsAndIsLoggedAndStored)
{
    // With a blank stored name, the system's name is shown, logged on OK and saved as the new
    // name.
    gStationConfig.comm.computerName = "";
    FrmSetCommEstacao dialog(view, ports());
    dialog.Form_Load();
    EXPECT_EQ(view.computer, "HOSTNAME");
    dialog.CmdOK_Click();
    EXPECT_NE(log().find("ID da comunica\xE7\xE3o computador:\"HOSTNAME\""), std::string::npos) << log();
    loadStationConfig();
    EXPECT_EQ(gStationConfig.comm.computerName, "HOSTNAME");
}

TEST_F(CommSettingsTest, SwitchingTheNetworkOffLogsTheAddressShown)
{
    FrmSetCommEstacao dialog(view, ports());
    dialog.Form_Load();
    dialog.TabStrip_Click(PageNetwork);
    EXPECT_EQ(view.ip, "192.168.0.7");
    EXPECT_TRUE(view.network);
    EXPECT_TRUE(view.ipEnabled);
    // Switching the network off disables the address box.
    dialog.ChkNetwork_Click(false);
    EXPECT_FALSE(view.ipEnabled);
    dialog.CmdOK_Click();
    // The log quotes the trimmed address; the port is written as four question marks, escaped so
    // they cannot form a trigraph.
    EXPECT_NE(log().find("Desabilita IP(192.168.0.7)  PORT(\?\?\?\?)"), std::string::npos) << log();
    // Only the network changed, so no modem line is logged.
    EXPECT_EQ(log().find("Modem selecionado"), std::string::npos); // nothing else changed
}

TEST_F(CommSettingsTest, PropertyDialogsReportTheirFailuresAndKeepTheDialModeLetter)
{
    FrmSetCommEstacao dialog(view, ports());
    dialog.Form_Load();
    // The successful dial dialog turns the stored "T" into "P".
    dialog.CmdDialProps_Click();
    EXPECT_EQ(dialog.working().dialMode, "P");
    // Both dialogs now fail, so each shows its own error box and the letter stays "P".
    lines.dialResult = 0;
    lines.configureResult = 0;
    dialog.CmdDialProps_Click();
    dialog.CmdModemProps_Click();
    EXPECT_EQ(dialog.working().dialMode, "P");
    // calls[0] is initiate, so calls[1] is the first dial call, which received the stored "T".
    EXPECT_EQ(lines.calls[1], "configureDial 1 T");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "Erro na propriedades de discagem.");
    EXPECT_EQ(boxes.shown[1].text, "Erro na propriedades do modem.");
    EXPECT_EQ(view.closed, 0);
    // A dial-mode change alone is saved without a log line.
    dialog.CmdOK_Click();
    // A dial-mode change alone is saved but writes nothing to the log.
    EXPECT_EQ(log(), "");
    loadStationConfig();
    EXPECT_EQ(gStationConfig.comm.dialMode, "P");
}

TEST_F(CommSettingsTest, AFailedSaveIsToldKeepsTheDialogOpenAndLogsNothing)
{
    FrmSetCommEstacao dialog(view, ports());
    dialog.Form_Load();
    dialog.TxtComputer_Change("OUTRO");
    // A directory at the RUDAV.SYS.tmp path makes the save fail.
    std::filesystem::create_directory(systemDir() / "RUDAV.SYS.tmp");
    dialog.CmdOK_Click();
    EXPECT_EQ(view.closed, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erro na grava\u00E7\u00E3o do arquivo: RUDAV.SYS");
    // After the failed save, the global settings keep the old name and nothing is logged.
    EXPECT_EQ(gStationConfig.comm.computerName, "ESTACAO");
    EXPECT_EQ(log(), "");
}

} // namespace
} // namespace qz::test
