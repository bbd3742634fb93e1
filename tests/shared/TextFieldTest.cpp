#include "shared/TextField.h"
#include "shared/Cp1252.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

TEST(TextField, WritesBlankPaddedAndCutToWidth)
{
    Bytes rec(12, 0);
    ASSERT_TRUE(qz::writeTextField(rec, 1, 5, "AB"));
    ASSERT_TRUE(qz::writeTextField(rec, 6, 4, "TOO LONG"));
    EXPECT_EQ(rec, bytesOf(std::string("\0AB   TOO \0\0", 12)));
    ASSERT_TRUE(qz::writeTextField(rec, 0, 12, ""));
    EXPECT_EQ(rec, bytesOf("            "));
}

TEST(TextField, ReadsTrimmed)
{
    struct Case {
        std::string raw;
        std::string text;
    };
    const Case cases[] = {
        { "NAME      ", "NAME" },
        { "  NAME  ", "NAME" },
        { std::string("NAME\0\0\0\0", 8), "NAME" },
        { std::string("NAME \0 \0", 8), "NAME" }, // zeros and blanks mixed at the end
        { std::string("A B\0C   ", 8), std::string("A B\0C", 5) }, // only the end is trimmed
        { std::string("\0\0\0", 3), "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        const Bytes rec = bytesOf(c.raw);
        EXPECT_EQ(qz::readTextField(rec, 0, rec.size()), c.text) << c.raw;
    }
}

// "ç" and "Â" take one byte each in a record, and come back as the same UTF-8 text.
TEST(TextField, HoldsWindows1252)
{
    Bytes rec(10, 0);
    ASSERT_TRUE(qz::writeTextFieldUtf8(rec, 0, 10, "Açã PÂ"));
    EXPECT_EQ(rec, (Bytes { 'A', 0xE7, 0xE3, ' ', 'P', 0xC2, ' ', ' ', ' ', ' ' }));
    EXPECT_EQ(qz::readTextFieldUtf8(rec, 0, 10), "Açã PÂ");
    // Cut by bytes of the record, so a long UTF-8 text never leaves half a character.
    ASSERT_TRUE(qz::writeTextFieldUtf8(rec, 0, 3, "çççç"));
    EXPECT_EQ(qz::readTextFieldUtf8(rec, 0, 3), "ççç");
}

TEST(TextField, RefusesFieldsOutsideTheBuffer)
{
    Bytes rec(6, 'x');
    EXPECT_FALSE(qz::writeTextField(rec, 4, 3, "abc"));
    EXPECT_EQ(rec, bytesOf("xxxxxx"));
    EXPECT_FALSE(qz::readTextField(rec, 4, 3).has_value());
    EXPECT_FALSE(qz::readTextField(rec, std::size_t(-1), 2).has_value());
    EXPECT_EQ(qz::readTextField(rec, 6, 0), "");
}

TEST(Cp1252, ConvertsBothWays)
{
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const Case cases[] = {
        { "Camera 1", "Camera 1" },
        { "\xC2\x43\xE7\xE3o", "ÂCção" },
        { "\x80 \x99 \x9F", "€ ™ Ÿ" },
        { std::string("a\0b", 3), std::string("a\0b", 3) },
        // Bytes Windows-1252 leaves undefined keep their number, so they survive a round trip.
        { "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qz::cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
        EXPECT_EQ(qz::utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Cp1252, ReplacesWhatItCannotHold)
{
    EXPECT_EQ(qz::utf8ToCp1252("a中b"), "a?b");
    EXPECT_EQ(qz::utf8ToCp1252("x\xFFy"), "x?y"); // not UTF-8 at all
    EXPECT_EQ(qz::utf8ToCp1252("ok\xC3"), "ok?"); // cut in the middle of "ã"
    EXPECT_EQ(qz::utf8ToCp1252("\xC0\xAF"), "??"); // overlong "/"
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(qz::utf8ToCp1252(qz::cp1252ToUtf8(all)), all);
}

TEST(Cp1252, ReplacesAWholeCharacterOnceAndEachBrokenByteOnce)
{
    EXPECT_EQ(qz::utf8ToCp1252("a\xF0\x9F\x98\x80"
                               "b"),
        "a?b"); // a character past the BMP
    EXPECT_EQ(qz::utf8ToCp1252("a\xF0\x9F\x98"
                               "b"),
        "a???b"); // the same, cut short
    EXPECT_EQ(qz::utf8ToCp1252("\xED\xA0\x80"), "???"); // a lone surrogate is not UTF-8
    EXPECT_EQ(qz::utf8ToCp1252("\xE2\x82\xAC\x80\xC3\xA7"), "\x80?\xE7"); // stray byte between two
    EXPECT_EQ(qz::utf8ToCp1252("ok\xF3\xA0\x80\x81!"), "ok!"); // a language tag is left out
}

} // namespace
