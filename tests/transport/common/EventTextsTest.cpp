/*
 * Tests the lookup of event texts by code in the network and modem tables, and the splitting of a
 * 32-bit value by execMacro. The `text` helper runs copyEventText on a buffer pre-filled with '#',
 * so each test can check both what was copied and whether the buffer was touched.
 */
#include "transport/common/EventTexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qz {
namespace {

std::string text(std::span<const EventTextEntry> table, int32_t code, int16_t* result = nullptr)
{
    char buf[100];
    std::memset(buf, '#', sizeof buf);
    const int16_t r = copyEventText(table, code, buf);
    if (result) *result = r;
    // On failure only the first five bytes are kept, so "#####" proves nothing was written. On
    // success the copy is read up to its NUL.
    return r ? std::string(buf) : std::string(buf, 5);
}

TEST(EventTexts, TextsByCode)
{
    int16_t r = 0;
    // The copied text leaves out the "7107 " prefix that the entry stores.
    EXPECT_EQ(text(kNetworkEventTexts, 7107, &r), "Erro de checksum (rede).");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(text(kNetworkEventTexts, 7030, &r), "");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(text(kNetworkEventTexts, 7002, &r), "");
    EXPECT_EQ(text(kModemEventTexts, 7050), "TX-ACK");
    EXPECT_EQ(text(kModemEventTexts, 7106),
        "N\xE3o conseguiu ler as configura\xE7\xF5"
        "es.");
    EXPECT_EQ(text(kNetworkEventTexts, 7001),
        "Quantidade de conex\xF5"
        "es simult\xE2neas excedida.");
}

// Codes outside a table give 0 and leave the buffer alone.
TEST(EventTexts, CodesOutsideTheTable)
{
    // 6999 and 7108 sit just outside the network table's range of codes 7000 to 7107.
    for (int32_t code : { 6999, 7108, 6000, 0, -1 }) {
        int16_t r = 1;
        EXPECT_EQ(text(kNetworkEventTexts, code, &r), "#####") << code;
        EXPECT_EQ(r, 0) << code;
    }
    int16_t r = 1;
    text(kModemEventTexts, 7107, &r);
    EXPECT_EQ(r, 0);
}

// Every entry starts with its own code and a blank, and leaves room for the NUL.
TEST(EventTexts, EntriesAreWellFormed)
{
    auto check = [](std::span<const EventTextEntry> table) {
        for (size_t i = 0; i < table.size(); ++i) {
            // Entry i holds code 7000+i, so the table index is the code minus 7000. For example,
            // 7107 is index 107.
            EXPECT_EQ(std::string(table[i].text, 5), std::to_string(7000 + i) + " ");
            EXPECT_LT(strnlen(table[i].text, 80), 80u);
        }
    };
    check(kNetworkEventTexts);
    check(kModemEventTexts);
}

TEST(EventTexts, ExecMacroSplitsValue)
{
    const struct {
        int32_t op, value;
        int16_t result;
    } cases[] = {
        { 0, 0x00050007, 5 },
        { 1, 0x00050007, 7 },
        { 2, 0x00050007, 0 },
        { 0x100, 0x00050007, 5 }, // only the op's low byte counts
        { 0, static_cast<int32_t>(0xFFFF0001u), -1 },
        { 1, 0x1234ABCD, static_cast<int16_t>(0xABCD) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(execMacro(c.op, c.value), c.result) << c.op << " " << c.value;
}

} // namespace
} // namespace qz
