/*
 * Builds and reads recorded-image file names and matches names against wildcard patterns. The
 * helpers are ASCII-only: letters other than a to z are compared as they stand.
 */
#include "shared/recfiles/ImageFileName.h"

#include <cstdio>

namespace qz {

namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool allDigits(std::string_view s)
{
    // An empty run is not a number, so a name with a missing field fails to parse.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

uint32_t digitsValue(std::string_view s)
{
    // Callers pass at most 9 digits, so 999,999,999 fits in uint32_t without overflow.
    uint32_t v = 0;
    for (char c : s)
        v = v * 10 + static_cast<uint32_t>(c - '0');
    return v;
}

bool startsWithImg(std::string_view name)
{
    return name.size() >= 3 && upper(name[0]) == 'I' && upper(name[1]) == 'M' && upper(name[2]) == 'G';
}

} // namespace

std::string imageFileName(uint32_t number, int32_t day, std::string_view extension)
{
    char buf[32];
    // Fields are zero-padded to 9 and 5 digits, and the extension is appended as given with no dot
    // added. Even 10-digit and 11-character values fit in 32 bytes.
    std::snprintf(buf, sizeof buf, "IMG_%09u_%05d", number, day);
    return std::string(buf) + std::string(extension);
}

std::optional<ImageFileNameParts> parseImageFileName(std::string_view name)
{
    if (!startsWithImg(name)) return std::nullopt;
    ImageFileNameParts p;
    // The new form is tried first: "IMG_000000042_45123.HRR" has '_' at 3 and 13 and '.' at 19,
    // giving number 42, day 45123 and extension "HRR". Only "IMG" ignores case.
    if (name.size() >= 20 && name[3] == '_' && name[13] == '_' && name[19] == '.'
        && allDigits(name.substr(4, 9)) && allDigits(name.substr(14, 5))) {
        p.number = digitsValue(name.substr(4, 9));
        p.day = static_cast<int32_t>(digitsValue(name.substr(14, 5)));
        p.extension = std::string(name.substr(20));
        return p;
    }
    // The old form is "IMG12345.HRR": 5 digits at 3 to 7, then '.' at 8. The day stays 0.
    if (name.size() >= 9 && allDigits(name.substr(3, 5)) && name[8] == '.') {
        p.oldStyle = true;
        p.number = digitsValue(name.substr(3, 5));
        p.extension = std::string(name.substr(9));
        return p;
    }
    return std::nullopt;
}

bool matchFileNamePattern(std::string_view pattern, std::string_view name)
{
    // Iterative match with backtracking to the last "*".
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Records the star's position and the name position it was reached at; at first the
            // star matches nothing.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch, the last star absorbs one more character of the name and matching
            // resumes after it. "*.hrr" against "A.B.HRR" retries from each '.'.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace qz
