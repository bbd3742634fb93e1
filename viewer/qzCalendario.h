// The month calendar of the search panel: 42 day labels, seven columns (Sunday first) by six
// rows; only days whose folder holds a file of the chosen recording type can be chosen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "shared/OleDate.h"

namespace qz::viewer {

constexpr int kDayLabels = 42;
constexpr int16_t kCalendarFirstYear = 2000;
constexpr int16_t kCalendarLastYear = 2099;

struct DayLabel {
    std::string caption; // day of the month, or empty
    bool enabled = false;
    bool chosen = false; // white background instead of the normal one
    bool operator==(const DayLabel&) const = default;
};

// Days 1..31 of one month that have at least one image file of the recording type, found with
// one listing of the folder. Index 0 is unused.
using MonthDays = std::array<bool, 32>;
MonthDays daysWithImageFiles(const std::filesystem::path& folder, int year, int month, uint8_t recordingType);

// The extension of a recording type: ".HRR" for 0 (schedule), ".SNS" for 1 (sensor).
const char* recordingTypeExtension(uint8_t recordingType);

// Days in a month and weekday of its first day (Sunday = 1 .. Saturday = 7).
int daysInMonth(int year, int month);
int firstWeekday(int year, int month);
// The whole OLE day count of a date: the day number in image-file names.
int32_t dayNumberOf(int year, int month, int day);

class Calendar {
public:
    using TodayFn = std::function<DateTime()>;
    explicit Calendar(TodayFn today);

    // Draws the month: a month or year of 0 becomes the current one (written back to the shown
    // month and year). Today is chosen when it is shown and has files.
    void qzDrawMonth(uint8_t month, int16_t year, const std::filesystem::path& folder, uint8_t recordingType);
    void qzSelectDay(int index);
    // Move one month and redraw; nothing at December 2099 and January 2000.
    void qzNextMonth(const std::filesystem::path& folder, uint8_t recordingType);
    void qzPreviousMonth(const std::filesystem::path& folder, uint8_t recordingType);
    // A click on a day label: disabled labels receive none.
    void LblDiaCal_Click(int index);

    uint8_t month() const { return month_; }
    int16_t year() const { return year_; }
    int16_t selectedDayIndex() const { return selected_; }
    void clearSelection();
    const std::string& title() const { return title_; }
    const std::array<DayLabel, kDayLabels>& labels() const { return labels_; }
    // The chosen day's date (time 00:00:00); nothing when no day is chosen.
    std::optional<DateTime> chosenDate() const;

private:
    TodayFn today_;
    uint8_t month_ = 0;
    int16_t year_ = 0;
    int16_t selected_ = -1;
    std::string title_;
    std::array<DayLabel, kDayLabels> labels_;
};

} // namespace qz::viewer
