// A number with four decimals kept exactly as a count of ten-thousandths, the form in which the
// station keeps byte quotas, used bytes and percentages.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

namespace qz::inline station {

struct FixedPoint4 {
    static constexpr int64_t kScale = 10'000;

    int64_t raw = 0;

    static constexpr FixedPoint4 fromRaw(__int128 value)
    {
        constexpr __int128 max = std::numeric_limits<int64_t>::max();
        constexpr __int128 min = std::numeric_limits<int64_t>::min();
        return { static_cast<int64_t>(value > max ? max : value < min ? min : value) };
    }
    static constexpr FixedPoint4 fromWhole(int64_t value) { return fromRaw(__int128 { value } * kScale); }
    // numerator / denominator, exact when it has at most four decimals, else rounded half to
    // even; 0 for a zero denominator.
    static constexpr FixedPoint4 ratio(__int128 numerator, __int128 denominator)
    {
        if (denominator == 0) return {};
        if (denominator < 0) numerator = -numerator, denominator = -denominator;
        const __int128 scaled = numerator * kScale;
        __int128 q = scaled / denominator;
        __int128 r = scaled % denominator;
        if (r < 0) r += denominator, --q;
        if (2 * r > denominator || (2 * r == denominator && (q & 1) != 0)) ++q;
        return fromRaw(q);
    }
    static FixedPoint4 fromDouble(double value)
    {
        return fromRaw(static_cast<__int128>(std::nearbyint(value * kScale)));
    }

    constexpr double value() const { return static_cast<double>(raw) / kScale; }
    constexpr bool isZero() const { return raw == 0; }

    constexpr FixedPoint4 operator+(FixedPoint4 o) const { return fromRaw(__int128 { raw } + o.raw); }
    constexpr FixedPoint4 operator-(FixedPoint4 o) const { return fromRaw(__int128 { raw } - o.raw); }
    constexpr auto operator<=>(const FixedPoint4&) const = default;
};

} // namespace qz::station
