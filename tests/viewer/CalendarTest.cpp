// The month calendar: the grid of a month, which days can be chosen, navigation and choosing.
#include "viewer/qzCalendario.h"

#include "RecordingFixture.h"

#include <gtest/gtest.h>

namespace qz::viewer {
namespace {

using test::at;
using test::TempDir;
using test::writeImageFile;

// Label indices of day 1 and of the month's last day.
struct Grid {
    int firstLabel;
    int lastLabel;
};

// Label of day 1 and of the last day, and every other label empty and disabled.
Grid checkGrid(const Calendar& c, int days)
{
    // Counts the captioned labels. Once day 1 is found, each later caption must be its offset from
    // day 1 plus one. A stray caption before day 1 fails the final count check.
    int first = -1, last = -1, captions = 0;
    for (int i = 0; i < kDayLabels; ++i) {
        const auto& l = c.labels()[static_cast<size_t>(i)];
        if (l.caption.empty()) {
            EXPECT_FALSE(l.enabled) << i;
            continue;
        }
        ++captions;
        if (l.caption == "1") first = i;
        // The last day is found by its caption, so `days` must be the month's real length.
        if (l.caption == std::to_string(days)) last = i;
        if (first >= 0) {
            EXPECT_EQ(l.caption, std::to_string(i - first + 1));
        }
    }
    EXPECT_EQ(captions, days);
    return { first, last };
}

TEST(Calendar, MonthGrids)
{
    struct Case {
        int year, month, days, firstLabel, lastLabel;
        const char* title;
    };
    // Label 0 is Sunday, so a month starting on Monday has day 1 at label 1. Label 36 is in the
    // sixth row of seven labels, because 36 / 7 = 5.
    const Case cases[] = {
        { 2010, 3, 31, 1, 31, "Março / 2010" }, // the 1st is a Monday
        { 2011, 1, 31, 6, 36, "Janeiro / 2011" }, // the 1st is a Saturday: day 31 in the sixth row
        { 2012, 2, 29, 3, 31, "Fevereiro / 2012" }, // leap year
        { 2010, 2, 28, 1, 28, "Fevereiro / 2010" },
        { 2000, 1, 31, 6, 36, "Janeiro / 2000" },
        { 2099, 12, 31, 2, 32, "Dezembro / 2099" },
    };
    // Every case passes its month and year, so the clock is not used here. The empty folder leaves
    // every day disabled.
    Calendar c([] { return at(2020, 6, 15, 12); });
    for (const auto& k : cases) {
        c.qzDrawMonth(static_cast<uint8_t>(k.month), static_cast<int16_t>(k.year), {}, 0);
        EXPECT_EQ(c.title(), k.title);
        const Grid g = checkGrid(c, k.days);
        EXPECT_EQ(g.firstLabel, k.firstLabel) << k.title;
        EXPECT_EQ(g.lastLabel, k.lastLabel) << k.title;
    }
}

TEST(Calendar, DayNumbersAreWholeOleDays)
{
    // These are OLE Automation day numbers counted from 30 December 1899: 1 January 2000 is 36526.
    EXPECT_EQ(dayNumberOf(2010, 3, 5), 40242);
    EXPECT_EQ(dayNumberOf(2000, 1, 1), 36526);
    EXPECT_EQ(dayNumberOf(2099, 12, 31), 73050);
}

TEST(Calendar, OnlyDaysWithFilesOfTheTypeCanBeChosen)
{
    TempDir dir;
    const auto f = dir.path();
    writeImageFile(
        f / imageFileName(1, dayNumberOf(2010, 3, 5), ".HRR"), test::imagesEvery(at(2010, 3, 5, 10), 1, 1));
    writeImageFile(
        f / imageFileName(2, dayNumberOf(2010, 3, 31), ".HRR"), test::imagesEvery(at(2010, 3, 31, 10), 1, 1));
    writeImageFile(
        f / imageFileName(3, dayNumberOf(2010, 3, 7), ".SNS"), test::imagesEvery(at(2010, 3, 7, 10), 1, 1));
    writeImageFile(
        f / imageFileName(4, dayNumberOf(2010, 4, 1), ".HRR"), test::imagesEvery(at(2010, 4, 1, 10), 1, 1));
    // Day number 40244 is 7 March, so that day stays disabled only because the file name does not
    // match.
    test::writeBytes(f / "IMG_000000005_40244.HRR_", {}); // another extension
    test::writeBytes(f / "IMG_00000006_40245.HRR", {}); // eight digits

    Calendar c([] { return at(2020, 6, 15, 12); });
    // Type 0 takes the .HRR files and type 1 the .SNS files. The April file falls outside the
    // month.
    c.qzDrawMonth(3, 2010, f, 0);
    std::vector<int> enabled;
    for (int i = 0; i < kDayLabels; ++i)
        if (c.labels()[static_cast<size_t>(i)].enabled)
            enabled.push_back(std::stoi(c.labels()[static_cast<size_t>(i)].caption));
    EXPECT_EQ(enabled, (std::vector<int> { 5, 31 }));

    c.qzDrawMonth(3, 2010, f, 1);
    enabled.clear();
    for (int i = 0; i < kDayLabels; ++i)
        if (c.labels()[static_cast<size_t>(i)].enabled)
            enabled.push_back(std::stoi(c.labels()[static_cast<size_t>(i)].caption));
    EXPECT_EQ(enabled, (std::vector<int> { 7 }));

    // a folder that does not exist has no days
    c.qzDrawMonth(3, 2010, f / "missing", 0);
    for (const auto& l : c.labels())
        EXPECT_FALSE(l.enabled);
}

TEST(Calendar, TodayIsChosenWhenItHasFiles)
{
    TempDir dir;
    writeImageFile(
        dir.path() / imageFileName(1, dayNumberOf(2010, 3, 5)), test::imagesEvery(at(2010, 3, 5, 10), 1, 1));
    Calendar c([] { return at(2010, 3, 5, 12); });
    // The clock says 5 March 2010 at noon, which becomes the month shown and the day chosen.
    c.qzDrawMonth(0, 0, dir.path(), 0); // 0 means the current month and year
    EXPECT_EQ(c.month(), 3);
    EXPECT_EQ(c.year(), 2010);
    // March 2010 starts on label 1, so day 5 is label 5.
    EXPECT_EQ(c.selectedDayIndex(), 5); // day 5 of a month starting on Monday
    EXPECT_TRUE(c.labels()[5].chosen);
    EXPECT_EQ(c.chosenDate(), at(2010, 3, 5, 0));

    // no sensor recording today: nothing chosen
    c.qzDrawMonth(3, 2010, dir.path(), 1);
    EXPECT_EQ(c.selectedDayIndex(), -1);
    EXPECT_FALSE(c.chosenDate());
}

TEST(Calendar, ChoosingADayReturnsTheOtherToNormal)
{
    TempDir dir;
    for (int d : { 2, 3 })
        writeImageFile(dir.path() / imageFileName(static_cast<uint32_t>(d), dayNumberOf(2010, 3, d)),
            test::imagesEvery(at(2010, 3, d, 10), 1, 1));
    Calendar c([] { return at(2020, 1, 1, 0); });
    c.qzDrawMonth(3, 2010, dir.path(), 0);
    c.LblDiaCal_Click(2);
    c.LblDiaCal_Click(3);
    EXPECT_FALSE(c.labels()[2].chosen);
    EXPECT_TRUE(c.labels()[3].chosen);
    EXPECT_EQ(c.selectedDayIndex(), 3);
    // Day 4 has no file, so its label is disabled.
    c.LblDiaCal_Click(4); // disabled: no click
    EXPECT_EQ(c.selectedDayIndex(), 3);
    c.clearSelection();
    EXPECT_EQ(c.selectedDayIndex(), -1);
    EXPECT_FALSE(c.labels()[3].chosen);
}

TEST(Calendar, NavigationStopsAt2000And2099)
{
    Calendar c([] { return at(2020, 1, 1, 0); });
    c.qzDrawMonth(12, 2099, {}, 0);
    // Moving forward from December 2099 stays put, and moving back from January 2000 does the
    // same. Between those limits, the year changes at the turn of the year.
    c.qzNextMonth({}, 0);
    EXPECT_EQ(c.month(), 12);
    EXPECT_EQ(c.year(), 2099);
    c.qzPreviousMonth({}, 0);
    EXPECT_EQ(c.month(), 11);
    c.qzDrawMonth(1, 2000, {}, 0);
    c.qzPreviousMonth({}, 0);
    EXPECT_EQ(c.title(), "Janeiro / 2000");
    c.qzDrawMonth(12, 2010, {}, 0);
    c.qzNextMonth({}, 0);
    EXPECT_EQ(c.title(), "Janeiro / 2011");
    c.qzPreviousMonth({}, 0);
    EXPECT_EQ(c.title(), "Dezembro / 2010");
}

} // namespace
} // namespace qz::viewer
