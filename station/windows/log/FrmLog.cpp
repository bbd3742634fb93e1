/*
 * Backs the event-log viewer. It builds one row per existing daily log, sorts the rows by date
 * then number, loads a clicked log as UTF-8 text, and records the consultation. Rows use a fixed
 * layout made by logDayRow, and ListLog_Click slices the log number and date back out of a row by
 * position. busy_ stops the row that qzFillLogList restores from counting as a click.
 */
#include "station/windows/log/FrmLog.h"

#include "platform/files/File.h"
#include "platform/files/StateFile.h"
#include "shared/Cp1252.h"
#include "station/core/EventLog.h"
#include "station/core/StationText.h"

#include <algorithm>
#include <cstdio>

namespace qz::inline station {

namespace {

// The date at characters 4 to 13 of a row, the number at 24 and 25.
constexpr std::size_t kRowDate = 3;
constexpr std::size_t kRowNumber = 23;

// Zero-pads the number, so 7 becomes "07". This keeps both the sort keys and the row columns at a
// fixed width.
std::string twoDigits(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The log as UTF-8 text. A log too long to show whole is shown up to its last whole line within
// the limit, followed by a note that says so.
std::string readLogText(int number)
{
    const File file = File::open(eventLogPath(number), FileOpen::Read, stateFileOptions(UINT64_MAX));
    if (!file.isOpen()) return {};
    const uint64_t size = file.size().value_or(0);
    // At most kEventLogShownMax bytes are read. The vector is then shrunk to what readSomeAt
    // actually returned, so a short read gives shorter text rather than zero bytes.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min(size, kEventLogShownMax)));
    bytes.resize(file.readSomeAt(0, bytes).bytes);
    std::string text(bytes.begin(), bytes.end());
    if (size <= kEventLogShownMax) return cp1252ToUtf8(text);
    const std::size_t end = text.rfind('\n');
    // The text is cut after its last newline so no partial line shows. A cut block with no newline
    // at all shows as empty text with only the note.
    text.resize(end == std::string::npos ? 0 : end + 1);
    return cp1252ToUtf8(text) + "\r\n"
        + stationText(625, { { "|1", std::to_string(kEventLogShownMax >> 20) } });
}

} // namespace

std::string logDayRow(const std::string& date, int number)
{
    // Three blanks, 10 date characters, then 10 blanks put the date at index 3 and the number at
    // index 23 (3 + 10 + 10). These are the offsets kRowDate and kRowNumber read back.
    return "   " + date + std::string(10, ' ') + twoDigits(number);
}

FrmLog::FrmLog(LogView& view, std::function<std::string()> userName)
    : view_(view)
    , userName_(std::move(userName))
{
}

void FrmLog::Form_Load()
{
    busy_ = false;
    qzFillLogList(0);
}

void FrmLog::qzFillLogList(int16_t reselect)
{
    // The row is read before refilling, because the view's setDayRows clears the selection.
    const int remembered = view_.currentRow();
    // "yyyy/mm/dd     NN" sorts by date, then by number.
    std::vector<std::string> hidden;
    for (int n = 1; n <= kEventLogFiles; ++n) {
        const std::string date = qzAccessEventLog(EventLogDateOf, std::to_string(n), {});
        // Any answer that is not 10 characters long means there is no dated log for that number,
        // so it is left out. The date is taken as dd/mm/yyyy and reordered to yyyy/mm/dd so that a
        // string sort orders it by date.
        if (date.size() != 10) continue;
        hidden.push_back(
            date.substr(6, 4) + "/" + date.substr(3, 2) + "/" + date.substr(0, 2) + "     " + twoDigits(n));
    }
    std::sort(hidden.begin(), hidden.end());
    rows_.clear();
    for (const std::string& entry : hidden) {
        // The sort key is turned back into dd/mm/yyyy: day at 8, month at 5, year at 0. The
        // two-digit number sits at 15 (10 date characters + 5 blanks).
        const std::string date = entry.substr(8, 2) + "/" + entry.substr(5, 2) + "/" + entry.substr(0, 4);
        rows_.push_back(logDayRow(date, std::stoi(entry.substr(15, 2))));
    }
    view_.setDayRows(rows_);
    // busy_ is raised because setCurrentRow fires the row-changed signal back into ListLog_Click,
    // which would otherwise reload and log again.
    if (reselect == -1) {
        busy_ = true;
        if (remembered >= 0 && remembered < static_cast<int>(rows_.size())) view_.setCurrentRow(remembered);
        busy_ = false;
    }
}

void FrmLog::ListLog_Click(int row)
{
    // Clicks are ignored while a refill restores the row, and so is an out-of-range row such as
    // the -1 of an emptied list.
    if (busy_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
    // Copied, because the refill at the end replaces rows_ while the text is still in use.
    const std::string text = rows_[static_cast<std::size_t>(row)];
    const int number = std::stoi(text.substr(kRowNumber, 2));
    view_.setLogText(readLogText(number));
    logStationEvent(1608, userName_ ? userName_() : std::string {}, { { "|1", text.substr(kRowDate, 10) } });
    // The list is refilled after logging, since the logged consultation may add or change a day's
    // log. Passing -1 keeps the clicked row current.
    qzFillLogList(-1);
}

} // namespace qz::station
