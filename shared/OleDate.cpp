/*
 * Converts between calendar DateTimes, OLE dates and whole seconds since 30 December 1899, the
 * form every conversion passes through. An OLE date is a double: the day count since that date,
 * with the fraction as the time of day. Day counts come from the civil-date routines shifted by
 * kOleEpoch, and all forms are held to years 100 to 9999. Text is written and read as dd/mm/yyyy
 * and hh:mm:ss.
 */
#include "shared/OleDate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qz {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day falls last and each month's first day follows
    // from one formula.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr void civilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// Subtracting this day count turns a civil day count since 1970 into an OLE day number.
constexpr int64_t kOleEpoch = daysFromCivil(1899, 12, 30);
static_assert(daysFromCivil(2010, 3, 5) - kOleEpoch == 40242);

// Day counts of 1 January 100 and 31 December 9999, the range OLE dates cover.
constexpr int64_t kFirstDay = daysFromCivil(100, 1, 1) - kOleEpoch;
constexpr int64_t kLastDay = daysFromCivil(9999, 12, 31) - kOleEpoch;

int daysInMonth(int year, int month)
{
    static constexpr int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

DateTime fromSeconds(int64_t seconds)
{
    int64_t days = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    // Turns truncating division into floor: -64800 seconds gives days 0 and rest -64800, corrected
    // to day -1 and rest 21600, which is 29 December 1899 06:00.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    DateTime t;
    civilFromDays(days + kOleEpoch, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

bool twoDigits(std::string_view s, int& v)
{
    if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
    v = (s[0] - '0') * 10 + (s[1] - '0');
    return true;
}

} // namespace

bool isValidDateTime(const DateTime& t)
{
    return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1
        && t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0
        && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

std::optional<double> toOleDate(const DateTime& t)
{
    if (!isValidDateTime(t)) return std::nullopt;
    const int64_t days
        = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) - kOleEpoch;
    const double fraction = static_cast<double>(t.hour * 3600 + t.minute * 60 + t.second) / kSecondsPerDay;
    // Before the epoch the time counts away from zero: 29 December 1899 06:00 is day -1 with
    // fraction 0.25, giving -1.25.
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

std::optional<int64_t> oleDateSeconds(double ole)
{
    // This coarse test keeps the value small enough to convert to int64_t; the exact bounds are
    // tested on the seconds below.
    if (!std::isfinite(ole) || ole <= static_cast<double>(kFirstDay - 1)
        || ole >= static_cast<double>(kLastDay + 1))
        return std::nullopt;
    const double whole = std::trunc(ole);
    // The fraction's magnitude reverses toOleDate: -1.25 gives whole -1 and 21600 seconds, so
    // -86400 + 21600 = -64800.
    const auto seconds = static_cast<int64_t>(std::nearbyint(std::fabs(ole - whole) * kSecondsPerDay));
    const int64_t result = static_cast<int64_t>(whole) * kSecondsPerDay + seconds;
    // Rounding can carry a fraction to a whole day: a value a hair below the last day's end rounds
    // to 86400 seconds and lands past the range.
    if (result < kFirstDay * kSecondsPerDay || result >= (kLastDay + 1) * kSecondsPerDay) return std::nullopt;
    return result;
}

std::optional<double> oleDateFromSeconds(int64_t seconds)
{
    if (seconds < kFirstDay * kSecondsPerDay || seconds >= (kLastDay + 1) * kSecondsPerDay)
        return std::nullopt;
    return toOleDate(fromSeconds(seconds));
}

std::optional<DateTime> fromOleDate(double ole)
{
    const auto seconds = oleDateSeconds(ole);
    if (!seconds) return std::nullopt;
    return fromSeconds(*seconds);
}

std::optional<int32_t> oleDayNumber(double ole)
{
    const auto seconds = oleDateSeconds(ole);
    if (!seconds) return std::nullopt;
    int64_t days = *seconds / kSecondsPerDay;
    if (*seconds % kSecondsPerDay < 0) --days;
    return static_cast<int32_t>(days);
}

DateTime localDateTime(std::chrono::system_clock::time_point when)
{
    const auto rounded = std::chrono::round<std::chrono::seconds>(when);
    const std::time_t tt = std::chrono::system_clock::to_time_t(rounded);
    std::tm tm {};
    localtime_r(&tt, &tm);
    return DateTime { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
        std::min(tm.tm_sec, 59) };
}

double oleDateOf(std::chrono::system_clock::time_point when)
{
    // 0.0 when the local date is not valid for toOleDate, such as a year past 9999.
    return toOleDate(localDateTime(when)).value_or(0.0);
}

std::string logDateTimeText(const DateTime& t)
{
    return dateText(t) + ' ' + timeText(t);
}

std::string dateText(const DateTime& t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
    return buf;
}

std::string timeText(const DateTime& t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::optional<DateTime> parseDateText(std::string_view text)
{
    int d = 0, m = 0, c = 0, y = 0;
    // Only exactly dd/mm/yyyy with ASCII digits is accepted. The year is read as two two-digit
    // halves, so "05/03/2010" gives century 20 and year 10, that is 2010.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/' || !twoDigits(text.substr(0, 2), d)
        || !twoDigits(text.substr(3, 2), m) || !twoDigits(text.substr(6, 2), c)
        || !twoDigits(text.substr(8, 2), y))
        return std::nullopt;
    DateTime t { c * 100 + y, m, d, 0, 0, 0 };
    if (!isValidDateTime(t)) return std::nullopt;
    return t;
}

} // namespace qz
