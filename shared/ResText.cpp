/*
 * Looks up numbered texts in the station's or the viewer's table and fills in their placeholders.
 * qzLoadResText runs the lookup and then the fill, and numberText formats the numbers that
 * placeholder values may carry.
 */
#include "shared/ResText.h"

#include "shared/strings/StringTableData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qz {

std::string numberText(double value, std::string_view decimalSeparator)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    // "%.15G" keeps up to 15 significant digits and drops trailing zeros, so 2.5 gives "2.5" and
    // 3.0 gives "3"; 1e20 takes exponent form, "1E+20".
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string text = buf;
    // A negative zero would otherwise show as "-0".
    if (text == "-0") text = "0";
    if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, decimalSeparator);
    return text;
}

std::optional<std::string_view> resText(Program program, int number)
{
    const bool station = program == Program::Station;
    const strings::TextEntry* begin = station ? strings::kStationTexts : strings::kViewerTexts;
    const strings::TextEntry* end
        = begin + (station ? strings::kStationTextsCount : strings::kViewerTextsCount);
    // The binary search needs each table sorted by ascending number; with duplicates it finds the
    // first.
    const auto* it = std::lower_bound(
        begin, end, number, [](const strings::TextEntry& e, int n) { return e.number < n; });
    if (it == end || it->number != number) return std::nullopt;
    return it->text;
}

std::string fillPlaceholders(std::string_view text, std::span<const ResPair> pairs)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto match = std::find_if(pairs.begin(), pairs.end(),
            [&](const ResPair& p) { return !p.first.empty() && text.substr(i).starts_with(p.first); });
        if (match == pairs.end()) {
            out += text[i++];
        } else {
            out += match->second.text();
            i += match->first.size();
        }
    }
    return out;
}

std::optional<std::string> qzLoadResText(Program program, int number, std::span<const ResPair> pairs)
{
    const auto text = resText(program, number);
    if (!text) return std::nullopt;
    return fillPlaceholders(*text, pairs);
}

std::optional<std::string> qzLoadResText(Program program, int number, std::initializer_list<ResPair> pairs)
{
    return qzLoadResText(program, number, std::span<const ResPair>(pairs.begin(), pairs.size()));
}

} // namespace qz
