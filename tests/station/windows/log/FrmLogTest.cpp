// The event-log viewer's logic over real log files in a temporary program folder.
#include "station/windows/log/FrmLog.h"
#include "station/StationFakes.h"
#include "station/core/EventLog.h"
#include "station/core/StationText.h"

namespace qz::test {
namespace {

class RecordingLogView : public LogView {
public:
    // Setting new rows clears the current row, as a newly filled list would; tests call
    // setCurrentRow before a click.
    void setDayRows(const std::vector<std::string>& r) override
    {
        rows = r;
        current = -1;
    }
    int currentRow() const override { return current; }
    void setCurrentRow(int row) override { current = row; }
    void setLogText(const std::string& textUtf8) override { text = textUtf8; }

    std::vector<std::string> rows;
    int current = -1;
    std::string text;
};

class LogViewerTest : public StationTest {
protected:
    // Writes the log numbered number at its event-log path in the temporary program folder.
    void writeLog(int number, const std::string& content) { writeFile(eventLogPath(number), content); }
    RecordingLogView view;
};

TEST_F(LogViewerTest, DaysAreListedByDateThenNumberAndEmptyLogsAreLeftOut)
{
    writeLog(1, "[11/05/2010 08:00:00] um\r\n");
    writeLog(2, "[12/05/2010 08:00:00] dois\r\n");
    writeLog(3, "[10/05/2010 08:00:00] tres\r\n");
    writeLog(4, "");
    // Log 4 is empty and is left out; logs 1 and 5 share a date and are ordered by number.
    writeLog(5, "[11/05/2010 09:00:00] cinco\r\n");
    writeLog(6, "[01/01/2009 09:00:00] seis\r\n");
    FrmLog log(view, {});
    log.Form_Load();
    EXPECT_EQ(view.rows,
        (std::vector<std::string> {
            "   01/01/2009          06",
            "   10/05/2010          03",
            "   11/05/2010          01",
            "   11/05/2010          05",
            "   12/05/2010          02",
        }));
    EXPECT_EQ(view.current, -1);
}

// A day's log too long to show whole (an alarm that chattered all day) is listed by the date of
// its head and shown up to its last whole line within the limit, with a note saying so.
TEST_F(LogViewerTest, ALogTooLongToShowWholeIsShownInPartWithANote)
{
    const std::string line = "[10/05/2010 08:00:00] Alarme dispositivo \"M1\" \"E1\"\r\n";
    std::string content;
    content.reserve(static_cast<std::size_t>(kEventLogShownMax) + 2 * line.size());
    // Whole lines are added until the content passes kEventLogShownMax, so it cannot be shown
    // whole.
    while (content.size() <= kEventLogShownMax)
        content += line;
    writeLog(3, content);
    // The consultation made on click is written to log 1, so log 3 keeps its content.
    gStationConfig.logIndex = 1;
    FrmLog log(view, {});
    log.Form_Load();
    ASSERT_EQ(view.rows, std::vector<std::string> { "   10/05/2010          03" });

    log.ListLog_Click(0);
    // The note follows a CRLF and is station text 625 with "|1" replaced by "64".
    const std::string note = "\r\n" + stationText(625, { { "|1", "64" } });
    ASSERT_GT(view.text.size(), note.size());
    const std::size_t shown = view.text.size() - note.size();
    EXPECT_EQ(view.text.substr(shown), note);
    // The cut falls at a line end: the largest whole number of lines within the limit.
    EXPECT_EQ(shown, kEventLogShownMax / line.size() * line.size());
    EXPECT_EQ(view.text.compare(0, shown, content, 0, shown), 0);
}

TEST_F(LogViewerTest, ChoosingADayShowsItsLogLogsTheConsultationAndKeepsTheRow)
{
    // The byte 0xE0 in the file reaches the view as "à" in UTF-8.
    writeLog(1, "[10/05/2010 08:00:00] Iniciou \xE0 noite\r\n");
    writeLog(2, "[11/05/2010 08:00:00] outro\r\n");
    gStationConfig.logIndex = 2;
    // The date matches log 2, so the consultation is appended to log 2.
    gCurrentLogDate = "11/05/2010";
    clock.time = DateTime { 2010, 5, 11, 9, 30, 0 };
    FrmLog log(view, [] { return std::string("OPERADOR"); });
    log.Form_Load();

    view.setCurrentRow(0);
    log.ListLog_Click(0);
    EXPECT_EQ(view.text, "[10/05/2010 08:00:00] Iniciou \u00E0 noite\r\n");
    EXPECT_EQ(readFile(eventLogPath(2)),
        "[11/05/2010 08:00:00] outro\r\n[11/05/2010 09:30:00] 'OPERADOR' Consultou LOG do dia "
        "\"10/05/2010\"\r\n");
    // The chosen row stays current after the click.
    EXPECT_EQ(view.current, 0);
    EXPECT_EQ(view.rows.size(), 2u);

    // A consultation on a new day begins a log that is then listed.
    clock.time = DateTime { 2010, 5, 12, 7, 0, 0 };
    view.setCurrentRow(1);
    log.ListLog_Click(1);
    // Log 2 now includes the earlier consultation entry.
    EXPECT_EQ(view.text,
        "[11/05/2010 08:00:00] outro\r\n[11/05/2010 09:30:00] 'OPERADOR' Consultou LOG do dia "
        "\"10/05/2010\"\r\n");
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[2], "   12/05/2010          03");
    EXPECT_EQ(view.current, 1);
}

} // namespace
} // namespace qz::test
