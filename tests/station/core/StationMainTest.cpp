#include "station/core/StationMain.h"
#include "station/StationFakes.h"
#include "station/core/CommandLine.h"
#include "station/core/StationFile.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"

#include "platform/paths/Paths.h"
#include "station/core/EventLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kAsk = MsgYesNo | MsgQuestion | MsgDefaultButton2;

class StationMainTest : public StationTest {
protected:
    // A program folder as "createsys" leaves it, marked used, and a backup folder.
    void prepareFolder(bool emptyFlag = false)
    {
        makeProgramFolder(emptyFlag);
        fs::create_directories(backupDir());
        boxes.shown.clear();
    }
    void backUp()
    {
        copyMatchingFiles(systemDir(), backupDir(), ".SYS"),
            copyMatchingFiles(systemDir(), backupDir(), ".LOG");
    }
    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.shown)
            texts.push_back(b.text);
        return texts;
    }
};

TEST_F(StationMainTest, CommandLineIsComparedWholeAndWithCase)
{
    struct Case {
        const char* line;
        StationSwitch sw;
    };
    const Case cases[] = {
        { "createsys", StationSwitch::CreateSys },
        { " createsys", StationSwitch::None },
        { "CreateSys", StationSwitch::None },
        { "createsys ", StationSwitch::None },
        { "smallmemory", StationSwitch::SmallMemory },
        { "debugcomm_E", StationSwitch::DebugComm },
        { "RudaV_Slow", StationSwitch::Slow },
        { "Monitor_2", StationSwitch::SecondMonitor },
        { "createsys smallmemory", StationSwitch::None },
        { "", StationSwitch::None },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseStationSwitch(c.line), c.sw) << '"' << c.line << '"';

    const char* argv[] = { "norvmon", "createsys", "x" };
    EXPECT_EQ(commandLineOf(3, argv), "createsys x");
    const char* blank[] = { "norvmon", " createsys" };
    EXPECT_EQ(commandLineOf(2, blank), " createsys");
}

TEST_F(StationMainTest, SwitchesSetDebugPacingAndMonitor)
{
    prepareFolder();
    ASSERT_EQ(Main("RudaV_Slow"), MainResult::ShowMaster);
    EXPECT_EQ(gCommandLine.gDrawPacing, (std::array<int32_t, 7> { 200, 200, 200, 200, 200, 200, 200 }));
    ASSERT_EQ(Main("debugcomm_E"), MainResult::ShowMaster);
    EXPECT_EQ(gCommandLine.gDebugComm, -1);
    EXPECT_EQ(gCommandLine.gDrawPacing, (std::array<int32_t, 7> { 0, 0, 14, 14, 14, 14, 0 }));
    ASSERT_EQ(Main("Monitor_2"), MainResult::ShowMaster);
    EXPECT_EQ(gCommandLine.gMonitorNumber, 2);
    EXPECT_EQ(gCommandLine.gDebugComm, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(system.calls[0], "initiate");
    EXPECT_EQ(system.calls[1], "screenSaver 0");
}

TEST_F(StationMainTest, CreatesysCreatesAndEnds)
{
    fs::remove_all(systemDir());
    EXPECT_EQ(Main("createsys"), MainResult::End);
    EXPECT_EQ(fs::file_size(systemDir() / "RUDAV.SYS"), 1214u);
    EXPECT_TRUE(system.calls.empty()); // the system library is not even prepared
}

TEST_F(StationMainTest, MemoryCheck)
{
    prepareFolder();
    struct Case {
        int64_t bytes;
        const char* line;
        bool starts;
    };
    const Case cases[] = {
        { int64_t(28) << 20, "", true },
        { int64_t(27.4 * 1048576), "", false },
        { int64_t(27.5 * 1048576), "", true }, // rounds half to even: 28
        { 0, "smallmemory", true },
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        system.memory = c.bytes;
        EXPECT_EQ(Main(c.line) == MainResult::ShowMaster, c.starts) << c.bytes;
        if (!c.starts) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, stationText(551, { { "|1", 28 }, { "|2", 27 } }));
            EXPECT_EQ(boxes.shown[0].style, uint32_t(MsgCritical));
        }
    }
}

// A missing system file or log: restore from the backup when it has files of that kind and the
// operator agrees, else end.
TEST_F(StationMainTest, MissingFilesAndTheOfferToRestore)
{
    struct Case {
        const char* name;
        const char* missing;
        bool backupHasIt;
        bool backupHasOthers;
        std::deque<int> answers;
        std::vector<std::string> texts;
        bool starts;
    };
    const std::string ask = stationText(523), none = stationText(503);
    const Case cases[] = {
        { "no backup", "NORV_SD3.SYS", false, false, {}, { none }, false },
        { "backup has it, yes", "NORV_SD3.SYS", true, true, { MsgAnswerYes }, { ask }, true },
        { "backup has it, no", "NORV_SD3.SYS", true, true, { MsgAnswerNo }, { ask }, false },
        { "backup lacks it: asked again", "NORV_SD3.SYS", false, true, { MsgAnswerYes, MsgAnswerNo },
            { ask, ask }, false },
        { "log, no backup", "RUDAV_4.LOG", false, false, {}, { none }, false },
        { "log restored", "RUDAV_4.LOG", true, true, { MsgAnswerYes }, { ask }, true },
    };
    for (const auto& c : cases) {
        fs::remove_all(systemDir());
        fs::remove_all(backupDir());
        prepareFolder();
        backUp();
        if (!c.backupHasIt) fs::remove(backupDir() / c.missing);
        if (!c.backupHasOthers) {
            for (const auto& e : fs::directory_iterator(backupDir()))
                if (e.path().extension() == fs::path(c.missing).extension()) fs::remove(e.path());
        }
        fs::remove(systemDir() / c.missing);
        boxes.answers = c.answers;

        EXPECT_EQ(Main("") == MainResult::ShowMaster, c.starts) << c.name;
        EXPECT_EQ(shownTexts(), c.texts) << c.name;
        for (const auto& b : boxes.shown)
            EXPECT_EQ(b.style, b.text == ask ? kAsk : uint32_t(MsgCritical)) << c.name;
        EXPECT_EQ(fs::exists(systemDir() / c.missing), c.starts) << c.name;
    }
}

// An alarm that chatters all day makes a long log, which is no damage: with yesterday's log of
// 65 MB and no logs in the backup the station starts without a word, today's first event begins
// the next file, yesterday's stays as it was, and the backup keeps it.
TEST_F(StationMainTest, ALongLogOfYesterdayKeepsNothingFromStarting)
{
    prepareFolder();
    const uint64_t size = (uint64_t { 65 } << 20) + 7;
    const std::string first = "[14/12/2026 00:00:01] Alarme dispositivo \"M1\" \"E1\"\r\n";
    writeFile(eventLogPath(1), first);
    fs::resize_file(eventLogPath(1), size);
    gStationConfig.logIndex = 1;
    saveStationConfig();
    clock.time = DateTime { 2026, 12, 15, 0, 0, 5 };

    ASSERT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(qzAccessEventLog(EventLogDateOf, "1", {}), "14/12/2026");

    qzAccessEventLog(EventLogAppend, "Carregou o sistema", "");
    EXPECT_EQ(gStationConfig.logIndex, 2);
    EXPECT_EQ(readFile(eventLogPath(2)), "[15/12/2026 00:00:05] Carregou o sistema\r\n");
    EXPECT_EQ(fs::file_size(eventLogPath(1)), size);
    EXPECT_EQ(readFile(eventLogPath(1)).substr(0, first.size()), first);

    backUp();
    EXPECT_EQ(fs::file_size(backupDir() / "RUDAV_1.LOG"), size);
}

// Under an open umask (000) "createsys" and the station's first steps make the program folder
// and what decides where the station connects and what it trusts for their owner alone: no
// other user may point the address book elsewhere or put files of their own beside them.
TEST_F(StationMainTest, NothingIsLeftForOthersToWriteUnderAnOpenUmask)
{
    const fs::path home = root / "fresh";
    const auto env = [&home](const char* name) -> const char* {
        return std::string_view(name) == "NORV_HOME" ? home.c_str() : nullptr;
    };
    const mode_t umask = ::umask(0);
    const auto previous = setProcessPaths(std::make_shared<Paths>(Paths::fromEnvironment(env)));
    EXPECT_EQ(Main("createsys"), MainResult::End);
    Main(""); // makes the backup folder, then misses the sounds
    loadStationConfig();
    saveStationConfig();
    qzAccessEventLog(EventLogAppend, "Carregou o sistema", "");
    copyMatchingFiles(processPaths()->systemDir(), processPaths()->backupDir(), ".SYS");
    setProcessPaths(previous);
    ::umask(umask);

    std::vector<std::string> open;
    for (const auto& e : fs::recursive_directory_iterator(home)) {
        struct stat st { };
        if (::stat(e.path().c_str(), &st) == 0 && (st.st_mode & 077) != 0)
            open.push_back(e.path().lexically_relative(home).string());
    }
    EXPECT_TRUE(fs::exists(home / "SYSTEM" / "RUDAV_CT.SYS"));
    EXPECT_EQ(open, std::vector<std::string> {});
    struct stat st { };
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(StationMainTest, HiddenOrReadOnlyLogsCountAndBecomePlain)
{
    prepareFolder();
    fs::permissions(eventLogPath(4), fs::perms::owner_read);
    ASSERT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_NE(fs::status(eventLogPath(4)).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(StationMainTest, VersionGate)
{
    prepareFolder();
    gStationConfig.version = 550;
    saveStationConfig();
    const std::string before = readFile(systemDir() / "RUDAV.SYS");
    EXPECT_EQ(Main(""), MainResult::End);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].first, executableDir() / "qzCnvt");
    EXPECT_EQ(starter.started[0].second, (std::vector<std::string> { "update", "estação" }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(readFile(systemDir() / "RUDAV.SYS"), before);

    // Below 500: told on every start, and the record is used as it is.
    gStationConfig.version = 499;
    saveStationConfig();
    for (int run = 0; run < 2; ++run) {
        boxes.shown.clear();
        EXPECT_EQ(Main(""), MainResult::ShowMaster);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, stationText(555));
        EXPECT_EQ(boxes.shown[0].style, uint32_t(MsgInformation));
        EXPECT_EQ(gStationConfig.version, 499);
    }
    EXPECT_EQ(starter.started.size(), 1u);

    gStationConfig.version = 600;
    saveStationConfig();
    boxes.shown.clear();
    EXPECT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(StationMainTest, EmptyRecordQuestion)
{
    // Without a backup there is nothing to offer. The station runs on the record, which is then
    // no longer empty: the backup its orderly end makes does not ask at the next start.
    prepareFolder(true);
    EXPECT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(gStationConfig.emptyFlag, 0);
    backUp();
    EXPECT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_TRUE(boxes.shown.empty());

    // A record made empty again while a backup exists asks; No keeps the defaults and the
    // question does not come again.
    fs::remove_all(systemDir());
    prepareFolder(true);
    EXPECT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_EQ(shownTexts(), std::vector<std::string> { stationText(541) });
    EXPECT_EQ(boxes.shown[0].style, kAsk);
    EXPECT_EQ(gStationConfig.emptyFlag, 0);
    EXPECT_EQ(gStationConfig.mosaicStyle, 6);
    boxes.shown.clear();
    EXPECT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(StationMainTest, EmptyRecordRestoredFromTheBackup)
{
    prepareFolder();
    gStationConfig.mosaicStyle = 2;
    gStationConfig.emptyFlag = -1; // the backup itself is marked empty: cleared after restoring
    saveStationConfig();
    writeFile(eventLogPath(2), "[04/03/2010 10:00:00] backed up\r\n");
    backUp();
    fs::remove_all(systemDir());
    ASSERT_TRUE(qzCreateSystemFiles(-1));
    for (int i = 1; i <= 5; ++i)
        writeFile(systemDir() / ("NORV_SD" + std::to_string(i) + ".SYS"), "");

    boxes.answers = { MsgAnswerYes };
    EXPECT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_EQ(shownTexts(), std::vector<std::string> { stationText(541) });
    EXPECT_EQ(gStationConfig.mosaicStyle, 2);
    EXPECT_EQ(gStationConfig.emptyFlag, 0);
    EXPECT_EQ(readFile(eventLogPath(2)), "[04/03/2010 10:00:00] backed up\r\n");
    EXPECT_EQ(readFile(systemDir() / "NORV_SD1.SYS"), "RIFF");
    loadStationConfig();
    EXPECT_EQ(gStationConfig.emptyFlag, 0);
}

TEST_F(StationMainTest, KioskModeLocksCtrlAltDel)
{
    prepareFolder();
    ASSERT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "ctrlAltDel 1"), 0);
    gStationConfig.dvrMode = -1;
    saveStationConfig();
    ASSERT_EQ(Main(""), MainResult::ShowMaster);
    EXPECT_EQ(system.calls.back(), "ctrlAltDel 1");
}

} // namespace
} // namespace qz::test
