// The system options' logic with a fake system-utility library: what OK calls in what order,
// what it logs and saves, and the confirmation that stops it.
#include "station/windows/system/FrmSystem.h"
#include "station/StationFakes.h"
#include "station/core/LinkState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationFile.h"
#include "station/core/commands/RemoteState.h"

namespace qz::test {
namespace {

class RecordingSystemView : public SystemOptionsView {
public:
    // Records that rows were added and the state each row opened with.
    void addRows(bool d, bool s) override
    {
        rows = true;
        dvr = d;
        sound = s;
    }
    // Any row other than the DVR row is taken as the sound row.
    void setRowChecked(int row, bool checked) override { (row == RowDvr ? dvr : sound) = checked; }
    void closeWindow() override { closed = true; }
    bool rows = false, dvr = false, sound = false, closed = false;
};

class FakeShell : public SystemShell {
public:
    // The shell program the dialog reads; a test can set it to the station's program.
    std::string appWin() override { return shell; }
    void putAppWin(const std::string& program) override { calls.push_back("putAppWin " + program); }
    void ctrlAltDel(int32_t lock) override { calls.push_back("ctrlAltDel " + std::to_string(lock)); }
    void keys(int32_t lock) override { calls.push_back("keys " + std::to_string(lock)); }
    int16_t isSoundCard() override { return soundCard; }
    void exitWindows(int32_t how) override { calls.push_back("exitWindows " + std::to_string(how)); }
    std::string shell = "Explorer.exe";
    // A sound card is reported by default; a test sets 0 to take it away.
    int16_t soundCard = 1;
    // Every call in order, including stopApplication, so a test can check the full sequence.
    std::vector<std::string> calls;
};

class SystemOptionsTest : public StationTest {
protected:
    SystemOptionsTest()
    {
        // Saved with sound on, so the file on disk starts out matching the station's settings.
        gStationConfig = defaultStationConfig();
        gStationConfig.soundEnabled = -1;
        saveStationConfig();
        // Starts at 0, so the 1792 that Form_Load sets can be seen.
        gMaster.gCtlPanelDialog = 0;
        gLink.gModemConnected = 0;
        gLink.gNetConnection = 0;
        gMosaic.gMotionSoundOn = -1;
    }
    ~SystemOptionsTest() override { gMaster.gCtlPanelDialog = 0; }
    SystemOptionsPorts ports()
    {
        // stopApplication writes to the shell's call list, so its place among the shell calls is
        // checked.
        return { .shell = &shell, .stopApplication = [this] { shell.calls.push_back("stopApplication"); } };
    }
    std::string log() const { return readFile(eventLogPath(gStationConfig.logIndex)); }
    StationConfig onDisk() const
    {
        const std::string bytes = readFile(stationConfigPath());
        // Decodes the file's raw bytes, so the checks see what was really saved, not the in-memory
        // settings.
        return decodeStationConfig(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }

    RecordingSystemView view;
    FakeShell shell;
};

TEST_F(SystemOptionsTest, OkWithoutChangeAsksRewritesLogsNothingAndCloses)
{
    // With the shell already set to the station's program, the DVR row opens checked.
    shell.shell = "/opt/norv/NORVMON.EXE";
    FrmSystem dialog(view, ports());
    dialog.Form_Load();
    EXPECT_TRUE(view.dvr);
    EXPECT_TRUE(view.sound);
    EXPECT_EQ(gMaster.gCtlPanelDialog, 1792);

    boxes.answers = { MsgAnswerNo };
    dialog.CmdOK_Click();
    // The first OK is answered No, so the dialog stays open and applies nothing.
    EXPECT_FALSE(view.closed); // declined: nothing happens
    boxes.answers = { MsgAnswerYes };
    dialog.CmdOK_Click();
    EXPECT_TRUE(view.closed);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "Tem certeza que deseja alterar as propriedades?");
    EXPECT_EQ(boxes.shown[0].style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
    EXPECT_EQ(boxes.titles[0], "Confirmar propriedades");
    // Nothing changed, so OK calls no shell function and writes no log line.
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(log(), "");
    dialog.Form_Unload();
    // Closing clears the dialog value that Form_Load set.
    EXPECT_EQ(gMaster.gCtlPanelDialog, 0);
}

TEST_F(SystemOptionsTest, TurningTheDvrFunctionOnLocksSetsTheShellLogsSavesAndRestarts)
{
    FrmSystem dialog(view, ports());
    dialog.Form_Load();
    dialog.ListSystem_ItemCheck(RowDvr, true);
    boxes.answers = { MsgAnswerYes };
    dialog.CmdOK_Click();
    // Turning DVR on locks Ctrl+Alt+Del and the keys, sets the shell to the station's program in
    // the program folder, stops the application and then restarts Windows, in that order.
    EXPECT_EQ(shell.calls,
        (std::vector<std::string> { "ctrlAltDel 1", "keys 1",
            "putAppWin " + programDir().string() + "\\NORVMON.EXE", "stopApplication", "exitWindows 2" }));
    EXPECT_NE(log().find("Ligou \"Fun\xE7\xE3o DVR (bloqueia o Windows).\""), std::string::npos) << log();
    EXPECT_EQ(onDisk().dvrMode, -1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    // A second box warns of the restart, and the dialog is left open.
    EXPECT_EQ(boxes.shown[1].text, "Aten\u00E7\u00E3o: o computador ser\u00E1 reiniciado.");
    EXPECT_FALSE(view.closed);
}

TEST_F(SystemOptionsTest, WithoutASoundCardTheSoundRowOpensClearedAndCannotBeChecked)
{
    shell.soundCard = 0;
    panels.visible["FalanteDm"] = true;
    gRemote.gSpeakerPanelShown = true;
    FrmSystem dialog(view, ports());
    dialog.Form_Load();
    // Without a sound card the sound row opens cleared even though the saved setting is on.
    EXPECT_FALSE(view.sound);
    view.sound = true;
    dialog.ListSystem_ItemCheck(RowSound, true);
    // Checking the row is undone at once.
    EXPECT_FALSE(view.sound);
    EXPECT_FALSE(dialog.checked(RowSound));

    boxes.answers = { MsgAnswerYes };
    dialog.CmdOK_Click();
    // The option stored on is now off: logged as turned off, and the speaker panel hides.
    EXPECT_NE(log().find("Desligou \"Aviso sonoro.\""), std::string::npos) << log();
    EXPECT_EQ(onDisk().soundEnabled, 0);
    EXPECT_FALSE(panels.visible["FalanteDm"]);
    EXPECT_FALSE(gRemote.gSpeakerPanelShown); // the speaker's sound goes with the panel
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(shell.calls.empty());
}

// A save that fails applies nothing: no lock, no shell, no log line, no panel change and no
// restart; the dialog stays open and the next OK that saves applies and logs each change once.
TEST_F(SystemOptionsTest, AFailedSaveAppliesAndLogsNothingUntilASaveSucceeds)
{
    struct Case {
        const char* name;
        bool dvr;
        bool sound;
        std::vector<std::string> calls; // once the save succeeded
        std::vector<const char*> logged;
    };
    const std::string station = "putAppWin " + programDir().string() + "\\NORVMON.EXE";
    const Case cases[] = {
        { "sound off", false, false, {}, { "Desligou \"Aviso sonoro.\"" } },
        { "dvr on", true, true, { "ctrlAltDel 1", "keys 1", station, "stopApplication", "exitWindows 2" },
            { "Ligou \"Fun\xE7\xE3o DVR (bloqueia o Windows).\"" } },
        { "both", true, false, { "ctrlAltDel 1", "keys 1", station, "stopApplication", "exitWindows 2" },
            { "Ligou \"Fun\xE7\xE3o DVR (bloqueia o Windows).\"", "Desligou \"Aviso sonoro.\"" } },
    };
    // A directory with the name of the save's temporary file makes that file impossible to create.
    const std::filesystem::path obstacle = systemDir() / "RUDAV.SYS.tmp";
    for (const auto& c : cases) {
        // Each case starts from sound on, DVR off, no log file, no calls or boxes, and the speaker
        // panel shown.
        gStationConfig = defaultStationConfig();
        gStationConfig.soundEnabled = -1;
        gStationConfig.dvrMode = 0;
        saveStationConfig();
        std::filesystem::remove(eventLogPath(gStationConfig.logIndex));
        shell.calls.clear();
        boxes.shown.clear();
        panels.visible["FalanteDm"] = true;
        RecordingSystemView v;
        FrmSystem dialog(v, ports());
        dialog.Form_Load();
        dialog.ListSystem_ItemCheck(RowDvr, c.dvr);
        dialog.ListSystem_ItemCheck(RowSound, c.sound);

        // The temporary file the save writes cannot be made.
        std::filesystem::create_directory(obstacle);
        boxes.answers = { MsgAnswerYes };
        dialog.CmdOK_Click();
        // The confirmation and then the error box naming the file.
        ASSERT_EQ(boxes.shown.size(), 2u) << c.name;
        EXPECT_EQ(boxes.shown[1].text, "Erro na grava\u00E7\u00E3o do arquivo: RUDAV.SYS") << c.name;
        EXPECT_FALSE(v.closed) << c.name;
        EXPECT_TRUE(shell.calls.empty()) << c.name;
        EXPECT_EQ(log(), "") << c.name;
        EXPECT_TRUE(panels.visible["FalanteDm"]) << c.name;
        // The in-memory settings are left as they were, as well as the file on disk.
        EXPECT_EQ(gStationConfig.soundEnabled, -1) << c.name;
        EXPECT_EQ(gStationConfig.dvrMode, 0) << c.name;
        EXPECT_EQ(onDisk().soundEnabled, -1) << c.name;
        EXPECT_EQ(onDisk().dvrMode, 0) << c.name;

        // With the obstacle gone the same dialog saves on the next OK.
        std::filesystem::remove(obstacle);
        boxes.answers = { MsgAnswerYes };
        dialog.CmdOK_Click();
        EXPECT_EQ(shell.calls, c.calls) << c.name;
        const std::string lines = log();
        std::size_t count = 0;
        // Counts CRLF line ends, so each change must be logged exactly once after the failed
        // attempt.
        for (std::size_t p = 0; (p = lines.find("\r\n", p)) != std::string::npos; p += 2)
            ++count;
        EXPECT_EQ(count, c.logged.size()) << c.name << ": " << lines;
        for (const char* line : c.logged)
            EXPECT_NE(lines.find(line), std::string::npos) << c.name << ": " << lines;
        EXPECT_EQ(onDisk().soundEnabled, c.sound ? -1 : 0) << c.name;
        EXPECT_EQ(onDisk().dvrMode, c.dvr ? -1 : 0) << c.name;
        EXPECT_EQ(panels.visible["FalanteDm"], c.sound) << c.name;
        // The dialog closes only when DVR was not turned on; turning it on leads to the restart.
        EXPECT_EQ(v.closed, !c.dvr) << c.name;
    }
}

} // namespace
} // namespace qz::test
