/*
 * Checks the station's event log, a ring of ten files, and its communication log: which file a
 * day's first event goes to, how a line is formed and encoded, how a file's date is read, and how
 * communication texts reach the status panel, the monitor list and, in debug mode, a file. Every
 * fixture here builds on StationTest, so each test runs in a fresh program folder with the clock
 * at 05/03/2010 10:20:30. EventLogTest also creates the system files and loads the configuration;
 * CommLogTest installs a fake monitor list.
 */
#include "station/core/EventLog.h"
#include "station/StationFakes.h"
#include "station/core/CommLog.h"
#include "station/core/StationFile.h"
#include "station/core/SystemFiles.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

class EventLogTest : public StationTest {
protected:
    EventLogTest()
    {
        qzCreateSystemFiles(-1);
        loadStationConfig();
    }
    std::string log(int i) { return readFile(eventLogPath(i)); }
};

// Which file a day's first event goes to: the current one while it holds today (or nothing),
// else the next one of the ring, emptied, however many idle days lay between.
TEST_F(EventLogTest, FirstEventOfADayMovesOneStepAlongTheRing)
{
    struct Case {
        const char* name;
        uint8_t index;
        const char* fileContent;
        DateTime now;
        uint8_t expectedIndex;
    };
    // Worked: "next day" starts at file 3 dated the 5th and writes on the 6th, so it moves to 4;
    // "after idle days" still moves only to 4; "clock set back" moves on because the date differs,
    // not because it is later.
    const Case cases[] = {
        { "same day", 3, "[05/03/2010 08:00:00] Carregou o sistema\r\n", { 2010, 3, 5, 23, 59, 59 }, 3 },
        { "empty file", 3, "", { 2010, 3, 5, 9, 0, 0 }, 3 },
        { "next day", 3, "[05/03/2010 23:59:59] x\r\n", { 2010, 3, 6, 0, 0, 0 }, 4 },
        { "after idle days", 3, "[05/03/2010 10:00:00] x\r\n", { 2010, 3, 19, 12, 0, 0 }, 4 },
        { "ten to one", 10, "[05/03/2010 10:00:00] x\r\n", { 2010, 3, 6, 12, 0, 0 }, 1 },
        { "clock set back", 5, "[05/03/2010 10:00:00] x\r\n", { 2010, 3, 4, 12, 0, 0 }, 6 },
    };
    for (const auto& c : cases) {
        // Forgets the date held from the previous case, so each case acts as the first event of a
        // fresh run.
        gCurrentLogDate = "01/01/1900";
        gStationConfig.logIndex = c.index;
        saveStationConfig();
        writeFile(eventLogPath(c.index), c.fileContent);
        // The ring's successor: 3 % 10 + 1 = 4, and 10 % 10 + 1 = 1.
        const int next = c.index % 10 + 1;
        // The successor is filled first so a move can be seen to empty it.
        writeFile(eventLogPath(next), "[01/01/2010 00:00:00] the oldest day\r\n");
        clock.time = c.now;

        qzAccessEventLog(EventLogAppend, "Desligou o sistema", "");

        const std::string line = "[" + logDateTimeText(c.now) + "] Desligou o sistema\r\n";
        EXPECT_EQ(gStationConfig.logIndex, c.expectedIndex) << c.name;
        if (c.expectedIndex == c.index) {
            // Staying means appending after the existing content.
            EXPECT_EQ(log(c.index), c.fileContent + line) << c.name;
        } else {
            EXPECT_EQ(log(c.index), c.fileContent) << c.name;
            EXPECT_EQ(log(next), line) << c.name; // the oldest day is gone
            // Reloading from disk shows the new index was saved, not only set in memory.
            loadStationConfig();
            EXPECT_EQ(gStationConfig.logIndex, c.expectedIndex) << c.name << ": saved";
        }
    }
}

// Within a run the file's date is read once; the second event of the day and the first of the
// next day after it behave like the table above.
TEST_F(EventLogTest, EventsAcrossMidnightInOneRun)
{
    // The fresh system files leave file 1 current and empty.
    clock.time = { 2010, 3, 5, 23, 59, 59 };
    qzAccessEventLog(EventLogAppend, "a", "");
    qzAccessEventLog(EventLogAppend, "b", "");
    clock.time = { 2010, 3, 6, 0, 0, 0 };
    qzAccessEventLog(EventLogAppend, "c", "");
    qzAccessEventLog(EventLogAppend, "d", "");
    EXPECT_EQ(log(1), "[05/03/2010 23:59:59] a\r\n[05/03/2010 23:59:59] b\r\n");
    EXPECT_EQ(log(2), "[06/03/2010 00:00:00] c\r\n[06/03/2010 00:00:00] d\r\n");
    // A file's date comes from its first line, here the first line written after midnight.
    EXPECT_EQ(qzAccessEventLog(EventLogDateOf, "2", ""), "06/03/2010");
}

TEST_F(EventLogTest, LineForms)
{
    struct Case {
        std::string text, user, line;
    };
    // User names are trimmed and a blank one leaves the quotes out; the text's CR LF becomes two
    // spaces and the name's line feed is dropped.
    const Case cases[] = {
        { "Carregou o sistema", "", "[05/03/2010 10:20:30] Carregou o sistema" },
        { "Conectou", "ANA", "[05/03/2010 10:20:30] 'ANA' Conectou" },
        { "Conectou", "  ANA  ", "[05/03/2010 10:20:30] 'ANA' Conectou" },
        { "Conectou", "   ", "[05/03/2010 10:20:30] Conectou" },
        // Texts are written in Windows-1252.
        { "Câmera", "JOÃO",
            "[05/03/2010 10:20:30] 'JO\xC3"
            "O' C\xE2mera" },
        // A name or text from a peer cannot end the line or forge another one.
        { "Servidor:\"X\r\n[01/01/2000 00:00:00] 'ADMIN' Desligou\"", "EVE\n",
            "[05/03/2010 10:20:30] 'EVE' Servidor:\"X  [01/01/2000 00:00:00] 'ADMIN' Desligou\"" },
    };
    for (const auto& c : cases) {
        // File 1 is emptied before each case, so it stays current and holds only the line written.
        writeFile(eventLogPath(1), "");
        qzAccessEventLog(EventLogAppend, c.text, c.user);
        EXPECT_EQ(log(1), c.line + "\r\n") << c.text;
    }
}

TEST_F(EventLogTest, CreateAndDateOfAFile)
{
    writeFile(eventLogPath(4), "[28/02/2010 17:00:00] x\r\n");
    EXPECT_EQ(qzAccessEventLog(EventLogDateOf, "4", ""), "28/02/2010");
    EXPECT_EQ(qzAccessEventLog(EventLogDateOf, "5", ""), ""); // empty file
    // Only a whole number from 1 to 10 names a file; any other text gives no date rather than
    // failing.
    for (const char* bad : { "0", "11", "", "4x", "-1" })
        EXPECT_EQ(qzAccessEventLog(EventLogDateOf, bad, ""), "") << bad;

    // Create empties all ten files, the one just written too.
    qzAccessEventLog(EventLogCreate, "", "");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(fs::file_size(eventLogPath(i)), 0u);
}

// Lines standing in for the monitor window; replaceLast on an empty list adds instead, so a first
// repeated event is not lost.
class FakeMonitor : public MonitorList {
public:
    int count() const override { return static_cast<int>(lines.size()); }
    void clear() override { lines.clear(); }
    void add(const std::string& line) override { lines.push_back(line); }
    void replaceLast(const std::string& line) override
    {
        if (lines.empty())
            lines.push_back(line);
        else
            lines.back() = line;
    }
    // On an empty list the selection becomes -1.
    void selectLast() override { selected = count() - 1; }
    void showWindow() override { ++shown; }
    std::vector<std::string> lines;
    int selected = -1;
    int shown = 0;
};

class CommLogTest : public StationTest {
protected:
    CommLogTest() { stationServices().monitorList = &monitor; }
    // The text is taken by value because qzLogComm can change its argument, as the debug test
    // shows; callers can then pass literals.
    void logComm(std::string text, int16_t replace, int16_t toStatus) { qzLogComm(text, replace, toStatus); }
    FakeMonitor monitor;
};

TEST_F(CommLogTest, StatusPanelOnlyOnceRunningAndWhenAsked)
{
    // Before the running state the panel is left alone even when asked.
    gMaster.gAppState = 1;
    logComm("Conectando...", 0, -1);
    EXPECT_TRUE(panels.texts.empty());
    gMaster.gAppState = 2;
    // -1 asks for the panel and the text is trimmed; 0 leaves the panel showing the earlier text.
    logComm("  Conectado  ", 0, -1);
    logComm("Transmitindo", 0, 0);
    EXPECT_EQ(panels.texts["Mensagem"], "Conectado");
    EXPECT_TRUE(monitor.lines.empty()); // the monitor is closed
    EXPECT_FALSE(fs::exists(commLogPath())); // not in debug mode
}

TEST_F(CommLogTest, MonitorListAddsReplacesAndStartsAfreshAfterAThousandLines)
{
    // -1 means the monitor window is open.
    gMaster.gMonitorCommOpen = -1;
    logComm("Transmitindo", 0, 0);
    logComm("Transmitindo", -1, 0); // a repeated event replaces its line
    logComm("Recebendo", 0, 0);
    EXPECT_EQ(monitor.lines, (std::vector<std::string> { "Transmitindo", "Recebendo" }));
    EXPECT_EQ(monitor.selected, 1);
    // The count includes the replaced event: three calls, two lines.
    EXPECT_EQ(gMonitorLineCount, 3);

    // At a thousand the list is cleared and the count starts again, leaving only the new line.
    gMonitorLineCount = 1000;
    logComm("depois", 0, 0);
    EXPECT_EQ(monitor.lines, std::vector<std::string> { "depois" });
    EXPECT_EQ(gMonitorLineCount, 0);
}

TEST_F(CommLogTest, DebugModeWritesTheFileAndShowsItsForm)
{
    applyStationSwitch(StationSwitch::DebugComm);
    gMaster.gAppState = 2;
    gMaster.gMonitorCommOpen = -1;
    // The transports' texts end with their terminating zero.
    std::string text = "Servidor X\r\nforjado" + std::string(1, '\0');
    qzLogComm(text, 0, -1);
    std::string closed = "Conexão encerrada";
    gMaster.gMonitorCommOpen = 0;
    qzLogComm(closed, 0, 0);

    EXPECT_EQ(text, "Servidor X\r\nforjado >> 10:20:30 <<");
    EXPECT_EQ(monitor.lines, std::vector<std::string> { text });
    EXPECT_EQ(panels.texts["Mensagem"], text);
    // Written with the monitor closed too; control characters replaced, Windows-1252.
    EXPECT_EQ(readFile(commLogPath()),
        "Servidor X  forjado >> 10:20:30 <<\r\nConex\xE3o encerrada >> 10:20:30 <<\r\n");
}

} // namespace
} // namespace qz::test
