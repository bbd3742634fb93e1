/*
 * Provides the calendar arithmetic (month length and first weekday through std::chrono, day
 * numbers through OLE dates) and a single folder scan that marks which days of a month have image
 * files of a recording type. Calendar keeps the shown month and year, 42 day labels and the
 * selected index. qzDrawMonth rebuilds all of them; the next and previous month calls compute the
 * neighbouring month and redraw through it. Clicks select only enabled labels, and chosenDate
 * reads the date back from the selected label's caption.
 */
#include "viewer/qzCalendario.h"

#include "shared/recfiles/ImageFileName.h"
#include "viewer/FolderNames.h"

#include <chrono>

namespace qz::viewer {

namespace {

// Entry 0 is empty, so a month number 1..12 indexes the array directly.
const char* const kMonthNames[13] = { "", "Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho",
    "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro" };

} // namespace

const char* recordingTypeExtension(uint8_t recordingType)
{
    // Every type other than 1 gives ".HRR".
    return recordingType == 1 ? ".SNS" : ".HRR";
}

// Takes the last day of the month, e.g. 2024 month 2 gives 29.
int daysInMonth(int year, int month)
{
    using namespace std::chrono;
    return static_cast<int>(unsigned { (year_month_day_last { std::chrono::year { year }
                                            / std::chrono::month { static_cast<unsigned>(month) } / last })
                                           .day() });
}

int firstWeekday(int year, int month)
{
    using namespace std::chrono;
    const weekday w { sys_days {
        std::chrono::year { year } / std::chrono::month { static_cast<unsigned>(month) } / 1 } };
    // c_encoding counts Sunday 0 to Saturday 6; +1 gives 1..7, e.g. 1 January 2000 (a Saturday)
    // gives 7.
    return static_cast<int>(w.c_encoding()) + 1;
}

int32_t dayNumberOf(int year, int month, int day)
{
    const auto ole = toOleDate(DateTime { year, month, day, 0, 0, 0 });
    // A date that cannot be converted gives day number 0.
    if (!ole) return 0;
    return oleDayNumber(*ole).value_or(0);
}

MonthDays daysWithImageFiles(const std::filesystem::path& folder, int year, int month, uint8_t recordingType)
{
    MonthDays days {};
    const int32_t first = dayNumberOf(year, month, 1);
    const int count = daysInMonth(year, month);
    // Four fixed characters, nine wildcards, an underscore at index 13, then five wildcards at
    // 14..18 before the extension.
    const std::string pattern = std::string("IMG_?????????_?????") + recordingTypeExtension(recordingType);
    forEachFolderName(folder, [&](std::string_view name) {
        if (!matchFileNamePattern(pattern, name)) return;
        // The pattern leaves five digits or other characters at 14..18.
        int32_t day = 0;
        bool digits = true;
        for (size_t i = 14; i < 19; ++i) {
            if (name[i] < '0' || name[i] > '9') digits = false;
            // The number is built even when a character is not a digit; the flag then discards it.
            day = day * 10 + (name[i] - '0');
        }
        // Offset from the month's first day: first 45000 and file day 45004 give d = 5.
        const int32_t d = day - first + 1;
        // Names outside the month or with non-digits are ignored.
        if (digits && d >= 1 && d <= count) days[static_cast<size_t>(d)] = true;
    });
    return days;
}

Calendar::Calendar(TodayFn today)
    : today_(std::move(today))
{
}

void Calendar::qzDrawMonth(
    uint8_t month, int16_t year, const std::filesystem::path& folder, uint8_t recordingType)
{
    const DateTime today = today_();
    if (month == 0) month = static_cast<uint8_t>(today.month);
    if (year == 0) year = static_cast<int16_t>(today.year);
    // Any other month value leaves the whole calendar as it was.
    if (month < 1 || month > 12) return;
    month_ = month;
    year_ = year;
    title_ = std::string(kMonthNames[month]) + " / " + std::to_string(year);
    // All labels and the selection are reset, so leftovers from a longer month do not stay.
    for (auto& l : labels_)
        l = DayLabel {};
    selected_ = -1;

    const int w = firstWeekday(year, month);
    const int count = daysInMonth(year, month);
    const MonthDays withFiles
        = folder.empty() ? MonthDays {} : daysWithImageFiles(folder, year, month, recordingType);
    for (int d = 1; d <= count; ++d) {
        // Day 1 sits at column w - 1 of the first row; a month starting on Saturday (w = 7) puts
        // day 1 at 6 and day 31 at 36, still below 42.
        DayLabel& l = labels_[static_cast<size_t>(w - 1 + d - 1)];
        l.caption = std::to_string(d);
        l.enabled = withFiles[static_cast<size_t>(d)];
    }
    if (month == today.month && year == today.year) {
        const std::string caption = std::to_string(today.day);
        for (int i = 0; i < kDayLabels; ++i)
            if (labels_[static_cast<size_t>(i)].enabled
                && labels_[static_cast<size_t>(i)].caption == caption) {
                // Goes through the click path, so today is chosen only if its label is enabled.
                LblDiaCal_Click(i);
                break;
            }
    }
}

void Calendar::qzSelectDay(int index)
{
    // Reselecting the current index changes nothing; unlike LblDiaCal_Click, this does not check
    // enabled.
    if (index < 0 || index >= kDayLabels || index == selected_) return;
    if (selected_ >= 0) labels_[static_cast<size_t>(selected_)].chosen = false;
    labels_[static_cast<size_t>(index)].chosen = true;
    selected_ = static_cast<int16_t>(index);
}

void Calendar::LblDiaCal_Click(int index)
{
    if (index < 0 || index >= kDayLabels || !labels_[static_cast<size_t>(index)].enabled) return;
    qzSelectDay(index);
}

void Calendar::qzNextMonth(const std::filesystem::path& folder, uint8_t recordingType)
{
    // December 2099 is the last month that can be shown.
    if (month_ == 12 && year_ >= kCalendarLastYear) return;
    uint8_t m = month_;
    int16_t y = year_;
    if (m == 12) {
        m = 1;
        ++y;
    } else {
        ++m;
    }
    qzDrawMonth(m, y, folder, recordingType);
}

void Calendar::qzPreviousMonth(const std::filesystem::path& folder, uint8_t recordingType)
{
    // January 2000 is the first month that can be shown.
    if (month_ == 1 && year_ <= kCalendarFirstYear) return;
    uint8_t m = month_;
    int16_t y = year_;
    if (m == 1) {
        m = 12;
        --y;
    } else {
        --m;
    }
    qzDrawMonth(m, y, folder, recordingType);
}

void Calendar::clearSelection()
{
    if (selected_ >= 0) labels_[static_cast<size_t>(selected_)].chosen = false;
    selected_ = -1;
}

std::optional<DateTime> Calendar::chosenDate() const
{
    if (selected_ < 0) return std::nullopt;
    // The selected label always has a day caption, since selection needs an enabled label.
    const int day = std::stoi(labels_[static_cast<size_t>(selected_)].caption);
    return DateTime { year_, month_, day, 0, 0, 0 };
}

} // namespace qz::viewer
