/*
 * Tests conversion between DateTime and day counts from 30/12/1899, where the fraction is the time
 * of day. It covers exact known days both ways, a round trip of every second, rounding to the
 * nearest second, refusal of values outside the range, the fixed dd/mm/yyyy texts and readings of
 * the local clock. The converters return optionals, which are dereferenced only after they are
 * checked.
 */
#include "shared/OleDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

using qz::DateTime;

TEST(OleDate, KnownDays)
{
    struct Case {
        DateTime t;
        double ole;
    };
    // For example, 05/03/2010 18:00 is day 40242 plus 18/24, so 40242.75.
    const Case cases[] = {
        { { 2010, 3, 5, 0, 0, 0 }, 40242.0 },
        { { 2010, 3, 5, 18, 0, 0 }, 40242.75 },
        { { 1899, 12, 30, 0, 0, 0 }, 0.0 },
        { { 1900, 1, 1, 12, 0, 0 }, 2.5 },
        { { 2000, 2, 29, 6, 0, 0 }, 36585.25 },
        // Before the epoch the day count is negative but the time of day still adds.
        { { 1899, 12, 29, 6, 0, 0 }, -1.25 },
        { { 100, 1, 1, 0, 0, 0 }, -657434.0 },
        { { 9999, 12, 31, 0, 0, 0 }, 2958465.0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qz::toOleDate(c.t), c.ole) << qz::logDateTimeText(c.t);
        EXPECT_EQ(qz::fromOleDate(c.ole), c.t) << c.ole;
    }
    // 0.999 of a day is 86313.6 seconds, which rounds to 23:58:34, so the day number stays 40242.
    EXPECT_EQ(qz::oleDayNumber(40242.999), 40242);
}

// Every second of a day survives the trip through a double, including the last one.
TEST(OleDate, EverySecondOfADayRoundTrips)
{
    for (int s = 0; s < 86400; ++s) {
        // Splits s into hours, minutes and seconds; s = 86399 gives 23:59:59.
        const DateTime t { 2010, 3, 5, s / 3600, s / 60 % 60, s % 60 };
        const auto ole = qz::toOleDate(t);
        ASSERT_TRUE(ole);
        ASSERT_EQ(qz::fromOleDate(*ole), t) << s;
        // oleDateSeconds counts whole seconds from the epoch, so it gives the day times 86400 plus
        // s.
        ASSERT_EQ(qz::oleDateSeconds(*ole), 40242LL * 86400 + s);
    }
}

TEST(OleDate, RoundsToTheNearestSecond)
{
    constexpr double kSecond = 1.0 / 86400;
    // 1.4 seconds rounds down to 1; the next line's 1.6 rounds up to 2.
    EXPECT_EQ(qz::fromOleDate(40242 + 1.4 * kSecond), (DateTime { 2010, 3, 5, 0, 0, 1 }));
    EXPECT_EQ(qz::fromOleDate(40242 + 1.6 * kSecond), (DateTime { 2010, 3, 5, 0, 0, 2 }));
    // 23:59:59.6 is the next day's midnight: the day number follows the rounding.
    EXPECT_EQ(qz::fromOleDate(40243 - 0.4 * kSecond), (DateTime { 2010, 3, 6, 0, 0, 0 }));
    EXPECT_EQ(qz::oleDayNumber(40243 - 0.4 * kSecond), 40243);
    // 29/12/1899 23:59:59.6, on the negative side, carries forward too.
    EXPECT_EQ(qz::fromOleDate(-1 - (1 - 0.4 * kSecond)), (DateTime { 1899, 12, 30, 0, 0, 0 }));
    // Two stamps a fraction apart that land on the same second compare equal.
    EXPECT_EQ(qz::oleDateSeconds(40242.5 + 0.3 * kSecond), qz::oleDateSeconds(40242.5 - 0.3 * kSecond));
}

TEST(OleDate, RefusesWhatIsNoDate)
{
    // The two finite limits lie one day past the known ends: 9999-12-31 is 2958465 and 100-01-01
    // is -657434.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), 1e300, -1e300, 2958466.0, -657435.0 }) {
        EXPECT_FALSE(qz::fromOleDate(bad).has_value()) << bad;
        EXPECT_FALSE(qz::oleDayNumber(bad).has_value()) << bad;
    }
    // These are calendar fields that do not exist, and years outside 100 to 9999.
    for (const DateTime& bad : { DateTime { 2010, 2, 29, 0, 0, 0 }, DateTime { 2010, 13, 1, 0, 0, 0 },
             DateTime { 2010, 1, 0, 0, 0, 0 }, DateTime { 2010, 1, 1, 24, 0, 0 },
             DateTime { 2010, 1, 1, 0, 60, 0 }, DateTime { 2010, 1, 1, 0, 0, 60 },
             DateTime { 99, 12, 31, 0, 0, 0 }, DateTime { 10000, 1, 1, 0, 0, 0 } })
        EXPECT_FALSE(qz::toOleDate(bad).has_value()) << qz::logDateTimeText(bad);
    EXPECT_FALSE(qz::oleDateFromSeconds(std::numeric_limits<int64_t>::max()).has_value());
    // 40242 days plus 43200 seconds is noon, so 40242.5.
    EXPECT_EQ(qz::oleDateFromSeconds(40242LL * 86400 + 43200), 40242.5);
}

TEST(OleDate, FixedTexts)
{
    const DateTime t { 2010, 3, 5, 7, 8, 9 };
    // Day comes before month, and every field is zero-padded to a fixed width.
    EXPECT_EQ(qz::logDateTimeText(t), "05/03/2010 07:08:09");
    EXPECT_EQ(qz::dateText(t), "05/03/2010");
    EXPECT_EQ(qz::timeText(t), "07:08:09");

    EXPECT_EQ(qz::parseDateText("05/03/2010"), (DateTime { 2010, 3, 5, 0, 0, 0 }));
    EXPECT_EQ(qz::parseDateText("29/02/2000"), (DateTime { 2000, 2, 29, 0, 0, 0 }));
    // Day and month must each have exactly two digits and the year four, with slashes between
    // them, and the date must exist.
    for (const char* bad : { "29/02/2010", "5/3/2010", "05-03-2010", "05/03/201", "05/03/20100", " 5/03/2010",
             "aa/bb/cccc", "00/01/2010", "" })
        EXPECT_FALSE(qz::parseDateText(bad).has_value()) << bad;
}

TEST(OleDate, ClockReadingsInLocalTime)
{
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    // A fixed zone makes localDateTime give the same answer on every host; the old TZ is restored
    // below.
    setenv("TZ", "BRT3", 1); // three hours behind UTC, no summer time
    tzset();
    // 2010-03-05 03:00:01.6 UTC is 00:00:02 in that zone once rounded.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1267758001))
        + std::chrono::milliseconds(600);
    EXPECT_EQ(qz::localDateTime(when), (DateTime { 2010, 3, 5, 0, 0, 2 }));
    // That is day 40242 plus two seconds as a fraction of a day.
    EXPECT_EQ(qz::oleDateOf(when), 40242.0 + 2.0 / 86400);
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // tzset must run again so the restored zone takes effect for later tests.
    tzset();
}

} // namespace
