#include "station/windows/log/FrmLog.h"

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

std::string twoDigits(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string readLogFile(int number)
{
    const auto bytes = readWholeFile(eventLogPath(number), stateFileOptions(kEventLogMaxSize));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

} // namespace

std::string logDayRow(const std::string& date, int number)
{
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
    const int remembered = view_.currentRow();
    // "yyyy/mm/dd     NN" sorts by date, then by number.
    std::vector<std::string> hidden;
    for (int n = 1; n <= kEventLogFiles; ++n) {
        const std::string date = qzAccessEventLog(EventLogDateOf, std::to_string(n), {});
        if (date.size() != 10) continue;
        hidden.push_back(
            date.substr(6, 4) + "/" + date.substr(3, 2) + "/" + date.substr(0, 2) + "     " + twoDigits(n));
    }
    std::sort(hidden.begin(), hidden.end());
    rows_.clear();
    for (const std::string& entry : hidden) {
        const std::string date = entry.substr(8, 2) + "/" + entry.substr(5, 2) + "/" + entry.substr(0, 4);
        rows_.push_back(logDayRow(date, std::stoi(entry.substr(15, 2))));
    }
    view_.setDayRows(rows_);
    if (reselect == -1) {
        busy_ = true;
        if (remembered >= 0 && remembered < static_cast<int>(rows_.size())) view_.setCurrentRow(remembered);
        busy_ = false;
    }
}

void FrmLog::ListLog_Click(int row)
{
    if (busy_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
    const std::string text = rows_[static_cast<std::size_t>(row)];
    const int number = std::stoi(text.substr(kRowNumber, 2));
    view_.setLogText(cp1252ToUtf8(readLogFile(number)));
    logStationEvent(1608, userName_ ? userName_() : std::string {}, { { "|1", text.substr(kRowDate, 10) } });
    qzFillLogList(-1);
}

} // namespace qz::station
