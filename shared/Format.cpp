#include "shared/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qz {
namespace {

using Fixed = __int128; // count x 10,000: four decimals, as the system's currency type

// a / b rounded half to even (b > 0).
Fixed divideHalfEven(Fixed a, Fixed b)
{
    Fixed q = a / b;
    Fixed r = a % b;
    if (r < 0) {
        r += b;
        --q;
    }
    if (2 * r > b || (2 * r == b && (q & 1) != 0)) ++q;
    return q;
}

std::string digits(Fixed v)
{
    if (v == 0) return "0";
    std::string s;
    for (; v > 0; v /= 10)
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    return s;
}

} // namespace

std::string qzFormatBytes(double count, std::string_view decimalSeparator)
{
    static constexpr const char* kUnits[] = { " bytes", " KB", " MB", " GB", " TB" };
    if (!std::isfinite(count)) count = 0;
    // Sizes past the range of the fixed-point type are not disk sizes; keep the arithmetic sound.
    count = std::clamp(count, -1e24, 1e24);
    Fixed value = static_cast<Fixed>(std::nearbyint(static_cast<long double>(count) * 10000));
    const bool negative = value < 0;
    if (negative) value = -value;

    std::size_t unit = 0;
    while (!negative && value >= Fixed(1024) * 10000 && unit + 1 < std::size(kUnits)) {
        value = divideHalfEven(value, 1024);
        ++unit;
    }

    std::string text;
    const Fixed whole = divideHalfEven(value, 10000);
    if (whole >= 100) {
        text = digits(whole);
    } else if (value == 0) {
        text = "0";
    } else {
        // Two decimals at most, rounded half away from zero as a format pattern does; trailing
        // zeros and a zero integer part are not written, the separator always is.
        const Fixed hundredths = (value + 50) / 100;
        const Fixed integer = hundredths / 100;
        std::string decimals = digits(hundredths % 100 + 100).substr(1);
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
        text = (integer > 0 ? digits(integer) : std::string()) + std::string(decimalSeparator) + decimals;
    }
    return (negative ? "-" : "") + text + kUnits[unit];
}

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string oneDecimalText(double value, std::string_view decimalSeparator)
{
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, -1e17, 1e17);
    const auto tenths = static_cast<long long>(std::nearbyint(value * 10.0));
    const unsigned long long magnitude = tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths)
                                                    : static_cast<unsigned long long>(tenths);
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + std::string(decimalSeparator)
        + std::to_string(magnitude % 10);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

int qzGetBit(uint32_t flags, int n)
{
    if (n < 1 || n > 31) return 0;
    return static_cast<int>((flags >> (n - 1)) & 1u);
}

std::string qzPtrToString(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string qzPtrToString(std::span<const uint8_t> buffer)
{
    const auto end = std::find(buffer.begin(), buffer.end(), uint8_t(0));
    return std::string(buffer.begin(), end);
}

std::string versionText(int major, int minor, int revision)
{
    char text[48];
    std::snprintf(text, sizeof text, "%d.%02d.%04d", major, minor, revision);
    return text;
}

std::string versionText(int major, int minor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", major, minor);
    return text;
}

} // namespace qz
