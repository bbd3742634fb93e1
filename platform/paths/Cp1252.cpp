/*
 * Converts between Windows-1252 bytes and UTF-8 and gives the case folding used to compare such
 * names. toUtf8 maps each byte through toCodePoint and encodes the result, while fromUtf8 decodes
 * one sequence at a time with decodeUtf8 and maps it back through fromCodePoint, failing the whole
 * text on the first sequence that cannot be read or written.
 */
#include "platform/paths/Cp1252.h"

#include <array>
#include <cstdint>

namespace qz::cp1252 {

namespace {

// 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

// Writes one, two or three bytes, so only code points below 0x10000 are encoded; for 0xE9,
// 0xC0|(0xE9>>6) gives 0xC3 and 0x80|(0xE9&0x3F) gives 0xA9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string toUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        appendUtf8(out, toCodePoint(static_cast<unsigned char>(c)));
    return out;
}

char32_t toCodePoint(unsigned char byte)
{
    // Only the 32 bytes 0x80..0x9F use the table, indexed from 0; every other byte is its own code
    // point.
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

std::optional<unsigned char> fromCodePoint(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    // A code point outside the ranges above is looked up by a linear search of the table; one not
    // found there has no byte.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::size_t decodeUtf8(std::string_view utf8, char32_t& cp)
{
    if (utf8.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(utf8[0]);
    std::size_t n = 0;
    // Continuation bytes, the lead bytes 0xC0 and 0xC1 and everything from 0xF5 up fall to the
    // final branch and give 0.
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (utf8.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E4 B8 80 gives 0x4, then 0x138, then 0x4E00.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong three- and four-byte forms, surrogates and values past U+10FFFF can only be caught
    // once the whole value is built.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

std::optional<std::string> fromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t cp = 0;
        const std::size_t n = decodeUtf8(utf8, cp);
        if (n == 0) return std::nullopt;
        const auto byte = fromCodePoint(cp);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        utf8.remove_prefix(n);
    }
    return out;
}

char toUpper(char c)
{
    auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
    // Bytes 0xE0..0xFE move down by 0x20 (0xE7 becomes 0xC7); 0xF7 is left unchanged.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A:
        return static_cast<char>(0x8A); // š
    case 0x9C:
        return static_cast<char>(0x8C); // œ
    case 0x9E:
        return static_cast<char>(0x8E); // ž
    case 0xFF:
        return static_cast<char>(0x9F); // ÿ
    default:
        return c;
    }
}

std::string toUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = toUpper(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toUpper(a[i]) != toUpper(b[i])) return false;
    return true;
}

} // namespace qz::cp1252
