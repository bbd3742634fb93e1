#include "shared/Format.h"
#include "shared/LogText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <vector>

namespace {

TEST(FormatBytes, UnitsAndNumberPattern)
{
    constexpr double KB = 1024, MB = KB * 1024, GB = MB * 1024, TB = GB * 1024;
    struct Case {
        double count;
        const char* text;
    };
    const Case cases[] = {
        { 0, "0 bytes" },
        { 512, "512 bytes" },
        { 99, "99, bytes" },
        { 0.5, ",5 bytes" }, // no zero before the separator
        { 99.5, "100 bytes" }, // whole from 100 on, halves to even
        { 1023, "1023 bytes" },
        { 1536, "1,5 KB" },
        { 1030, "1,01 KB" }, // 1.005859 kept as 1.0059, then two decimals
        { 1025, "1, KB" },
        { 1048576, "1, MB" },
        { 104857600, "100 MB" },
        { 12 * GB, "12, GB" },
        { 500.25 * GB, "500 GB" },
        { 2 * TB, "2, TB" }, // past 1,024 GB the unit stays TB
        { 1.5 * TB, "1,5 TB" },
        { 2048 * TB, "2048 TB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(qz::qzFormatBytes(c.count), c.text) << c.count;
    EXPECT_EQ(qz::qzFormatBytes(1536, "."), "1.5 KB");
}

TEST(FormatBytes, HalvesToEvenWhenWhole)
{
    EXPECT_EQ(qz::qzFormatBytes(100.5), "100 bytes");
    EXPECT_EQ(qz::qzFormatBytes(101.5), "102 bytes");
    EXPECT_EQ(qz::qzFormatBytes(1.125), "1,13 bytes"); // the two-decimal pattern rounds halves up
}

// Percentages of the disk dialog and the status bar: one decimal, the comma of qzFormatBytes,
// whatever locale the process runs under.
TEST(OneDecimal, CommaAndOneDecimalUnderAnyLocale)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        { 0, "0,0" },
        { 20, "20,0" },
        { 66.66, "66,7" },
        { 100, "100,0" },
        { 12.25, "12,2" }, // halves to even
        { 12.75, "12,8" },
        { 0.04, "0,0" },
        { -3.5, "-3,5" },
        { std::nan(""), "0,0" },
    };
    for (const char* locale : { "C", "pt_BR.UTF-8", "de_DE.UTF-8" }) {
        if (!std::setlocale(LC_NUMERIC, locale)) continue; // not installed here
        for (const auto& c : cases)
            EXPECT_EQ(qz::oneDecimalText(c.value), c.text) << c.value << " under " << locale;
    }
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(qz::oneDecimalText(25.25, "."), "25.2");
}

TEST(GetBit, BitsOneToThirtyOne)
{
    struct Case {
        uint32_t flags;
        int n;
        int bit;
    };
    const Case cases[] = {
        { 5, 3, 1 },
        { 5, 2, 0 },
        { 5, 1, 1 },
        { 0x40000000u, 31, 1 },
        { 0xFFFFFFFFu, 32, 0 },
        { 0xFFFFFFFFu, 0, 0 },
        { 0xFFFFFFFFu, -1, 0 },
        { 0xFFFFFFFFu, 255, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(qz::qzGetBit(c.flags, c.n), c.bit) << c.flags << " n=" << c.n;
}

TEST(PtrToString, StopsAtZeroOrTheBufferEnd)
{
    EXPECT_EQ(qz::qzPtrToString("abc"), "abc");
    EXPECT_EQ(qz::qzPtrToString(static_cast<const char*>(nullptr)), "");
    const std::vector<uint8_t> withZero { 'a', 'b', 0, 'c' };
    const std::vector<uint8_t> noZero { 'x', 0xE7 };
    EXPECT_EQ(qz::qzPtrToString(withZero), "ab");
    EXPECT_EQ(qz::qzPtrToString(noZero), "x\xE7");
}

// A peer's text cannot break a log line or forge a new one.
TEST(LogSafeText, ReplacesControlCharacters)
{
    EXPECT_EQ(
        qz::logSafeText("CAM 1\r\n[01/01/2010 00:00:00] forged"), "CAM 1  [01/01/2010 00:00:00] forged");
    EXPECT_EQ(qz::logSafeText(std::string("a\0b\tc\x1B\x7F", 7)), "a b c  ");
    EXPECT_EQ(qz::logSafeText("Câmera \xE7\x80"), "Câmera \xE7\x80");
}

} // namespace
