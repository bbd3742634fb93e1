#include "shared/Cp1252.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace qz {
namespace {

// One converter per direction and thread: an iconv descriptor must not be shared by threads.
class Converter {
public:
    Converter(const char* to, const char* from)
        : cd_(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; `in` is advanced past what was converted. Returns the errno
    // of the stop (0 when all of the input was converted).
    int convert(std::string_view& in, std::string& out)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        while (!in.empty()) {
            char* src = const_cast<char*>(in.data());
            std::size_t srcLeft = in.size();
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int err = r == static_cast<std::size_t>(-1) ? errno : 0;
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            in.remove_prefix(in.size() - srcLeft);
            if (err != 0 && err != E2BIG) return err;
        }
        return 0;
    }

private:
    iconv_t cd_;
};

void appendUtf8(std::string& out, uint32_t cp)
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

// The Windows-1252 table, for when iconv itself is missing (a libc without gconv modules).
constexpr uint16_t kHigh[32] = { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178 };

uint32_t cp1252CodePoint(uint8_t b)
{
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

// Length of the UTF-8 sequence that starts `s` when it is well formed, else 0.
std::size_t utf8SequenceLength(std::string_view s, uint32_t& cp)
{
    const auto b0 = static_cast<uint8_t>(s[0]);
    std::size_t n;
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
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<uint8_t>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

char cp1252Byte(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

std::string cp1252ToUtf8(std::string_view text1252)
{
    thread_local Converter conv("UTF-8", "WINDOWS-1252");
    std::string out;
    out.reserve(text1252.size() + text1252.size() / 4);
    while (!text1252.empty()) {
        if (conv.valid() && conv.convert(text1252, out) == 0) break;
        // A byte iconv refused (an undefined one) or no iconv at all: take it from the table.
        appendUtf8(out, cp1252CodePoint(static_cast<uint8_t>(text1252[0])));
        text1252.remove_prefix(1);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view utf8)
{
    thread_local Converter conv("WINDOWS-1252", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        if (conv.valid() && conv.convert(utf8, out) == 0) break;
        // Malformed UTF-8 (one "?" per byte) or a character iconv could not place.
        uint32_t cp = 0;
        const std::size_t n = utf8SequenceLength(utf8, cp);
        out += n == 0 ? '?' : cp1252Byte(cp);
        utf8.remove_prefix(n == 0 ? 1 : n);
    }
    return out;
}

} // namespace qz
