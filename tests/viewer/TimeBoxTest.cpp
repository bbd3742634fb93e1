// The "hh:mm:ss" time boxes: valid times and the key filter.
#include "viewer/TimeBox.h"

#include <gtest/gtest.h>

namespace qz::viewer {
namespace {

TEST(TimeBox, ValidTimes)
{
    const std::pair<const char*, int32_t> valid[] = { { "00:00:00", 0 }, { "23:59:59", 86399 },
        { "10:00", 36000 }, { " 9:5:7 ", 9 * 3600 + 5 * 60 + 7 } };
    for (const auto& [text, seconds] : valid)
        EXPECT_EQ(parseTimeOfDay(text), seconds) << text;
    for (const char* text :
        { "", "24:00:00", "12:60:00", "12:00:60", "12", "12:", "123:00", "1a:00", "1:2:3:4", "::" })
        EXPECT_FALSE(parseTimeOfDay(text)) << text;
}

// Types the characters into a box as the view does with the filter's answer.
std::string type(std::string box, const std::string& keys)
{
    for (char k : keys) {
        const auto r = qzKeyPressTimeHms(box, static_cast<unsigned char>(k));
        if (r.newText) box = *r.newText;
        if (!r.swallow && box.size() < kTimeBoxMaxLength) box += k;
    }
    return box;
}

TEST(TimeBox, DigitsBuildTheTime)
{
    EXPECT_EQ(type("", "123456"), "12:34:56");
    EXPECT_EQ(type("", "12a3"), "12:3");
    // a ninth digit reaches the box, whose length limit refuses it
    EXPECT_EQ(type("", "1234567"), "12:34:56");
    const auto passed = qzKeyPressTimeHms("12:34:56", '7');
    EXPECT_FALSE(passed.swallow);
    EXPECT_FALSE(passed.newText);
    const auto digit = qzKeyPressTimeHms("1", '2');
    EXPECT_TRUE(digit.postEnd);
}

TEST(TimeBox, EnterAndBackspace)
{
    const auto enter = qzKeyPressTimeHms("9:5", 13);
    EXPECT_TRUE(enter.swallow);
    EXPECT_EQ(enter.newText, "09:05:00");
    EXPECT_TRUE(enter.postTab);
    EXPECT_FALSE(enter.invalidTime);

    const auto bad = qzKeyPressTimeHms("25:00:00", 13);
    EXPECT_TRUE(bad.swallow && bad.invalidTime);
    EXPECT_FALSE(bad.postTab || bad.newText);

    const auto back = qzKeyPressTimeHms("12:3", 8);
    EXPECT_FALSE(back.swallow || back.newText);
}

} // namespace
} // namespace qz::viewer
