// FrmLog: the event-log viewer's logic. It lists the days for which a daily event log exists,
// oldest first, shows the chosen day's log as plain text, and logs every consultation. LogView is
// the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qz::inline station {

class LogView {
public:
    virtual ~LogView() = default;
    virtual void setDayRows(const std::vector<std::string>& rows) = 0;
    virtual int currentRow() const = 0; // -1 for none
    virtual void setCurrentRow(int row) = 0;
    virtual void setLogText(const std::string& textUtf8) = 0;
};

class FrmLog {
public:
    // userName: the logged-on user's name (UTF-8, blank when nobody is logged on).
    FrmLog(LogView& view, std::function<std::string()> userName);

    void Form_Load();
    // Lists the logs by date (and by number within a date); with reselect -1 the row that was
    // current stays current.
    void qzFillLogList(int16_t reselect);
    // A day clicked: its log into the text view, the consultation logged, the list refilled.
    void ListLog_Click(int row);

    const std::vector<std::string>& rows() const { return rows_; }

private:
    LogView& view_;
    std::function<std::string()> userName_;
    std::vector<std::string> rows_;
    bool busy_ = false;
};

// The row of a log: three blanks, "dd/mm/yyyy", ten blanks, the number in two digits.
std::string logDayRow(const std::string& date, int number);

} // namespace qz::station
