// OLE Automation dates: days since 30 December 1899 with the time of day as the fraction, local
// time. Times are handled in whole seconds, each rounded to the nearest second. Also the fixed
// date and time texts of the event log and the image stamps ("dd/mm/yyyy", "hh:mm:ss").
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// A broken-down local date and time in whole seconds.
struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const DateTime&) const = default;
};

// Years 100 to 9999, real calendar days, 00:00:00 to 23:59:59.
bool isValidDateTime(const DateTime& t);

// The OLE date of a valid date and time; nothing for an invalid one. Before 30 December 1899
// the day count is negative and the time of day still counts forward (-1.25 is 29/12/1899 06:00).
std::optional<double> toOleDate(const DateTime& t);
// The date and time of an OLE date; nothing for NaN, infinities and dates outside years 100..9999
// (dates come from files and peers).
std::optional<DateTime> fromOleDate(double ole);

// Whole seconds since 30/12/1899 00:00:00 (negative before it): the form in which two OLE dates
// are compared.
std::optional<int64_t> oleDateSeconds(double ole);
std::optional<double> oleDateFromSeconds(int64_t seconds);
// The day count of an OLE date (the whole part after rounding to the second): image-file names.
std::optional<int32_t> oleDayNumber(double ole);

// Local date and time of a clock reading, rounded to the nearest second.
DateTime localDateTime(std::chrono::system_clock::time_point when);
// The OLE date of a clock reading (local time, whole seconds).
double oleDateOf(std::chrono::system_clock::time_point when);

// "dd/mm/yyyy hh:mm:ss", "dd/mm/yyyy" and "hh:mm:ss".
std::string logDateTimeText(const DateTime& t);
std::string dateText(const DateTime& t);
std::string timeText(const DateTime& t);
// Reads "dd/mm/yyyy" exactly (two, two and four digits); nothing for any other text or a day
// that does not exist. The time of day is 00:00:00.
std::optional<DateTime> parseDateText(std::string_view text);

} // namespace qz
