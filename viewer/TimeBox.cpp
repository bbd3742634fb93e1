/*
 * Parses and formats "hh:mm:ss" times and filters key presses for the time boxes. After each typed
 * digit, the filter rebuilds the box text from its digits. On Enter it checks the text with
 * parseTimeOfDay and writes it back through formatTimeOfDay.
 */
#include "viewer/TimeBox.h"

#include <algorithm>
#include <cstdio>

namespace qz::viewer {

namespace {

std::string trimBlanks(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

} // namespace

std::optional<int32_t> parseTimeOfDay(const std::string& text)
{
    const std::string t = trimBlanks(text);
    int parts[3] = { 0, 0, 0 };
    int partCount = 0, digits = 0;
    // The loop runs one step past the last character, so the end of the text closes the last part
    // as a ':' would. "7:05" gives parts 7, 5 and 0, that is 25500 seconds, while an empty part as
    // in "12::30" or a trailing ':' fails.
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == ':') {
            if (digits == 0 || partCount == 3) return std::nullopt;
            ++partCount;
            digits = 0;
            continue;
        }
        if (t[i] < '0' || t[i] > '9' || digits == 2 || partCount == 3) return std::nullopt;
        parts[partCount] = parts[partCount] * 10 + (t[i] - '0');
        ++digits;
    }
    if (partCount < 2) return std::nullopt;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string formatTimeOfDay(int32_t seconds)
{
    char buf[16];
    // Hours are taken modulo 100 so that they always fill two places; 3725 seconds gives
    // "01:02:05".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return buf;
}

TimeKeyResult qzKeyPressTimeHms(const TimeBoxEdit& box, int keyAscii)
{
    TimeKeyResult r;
    // Backspace is left to the box unswallowed, and so is a digit typed into a full box without a
    // selection further down.
    if (keyAscii == 8) return r;
    if (keyAscii == 13) {
        r.swallow = true;
        if (const auto t = parseTimeOfDay(box.text)) {
            r.newText = formatTimeOfDay(*t);
            r.postTab = true;
        } else {
            r.invalidTime = true;
        }
        return r;
    }
    if (keyAscii < '0' || keyAscii > '9') {
        r.swallow = true;
        return r;
    }
    const int size = static_cast<int>(box.text.size());
    // A caret or selection outside the text is clamped to it, and a caret outside it counts as the
    // end.
    const int selStart = std::clamp(box.selectionStart, 0, size);
    const int selLength = std::clamp(box.selectionLength, 0, size - selStart);
    // A full box without a selection: the box itself takes or refuses the digit.
    if (selLength == 0 && trimBlanks(box.text).size() >= kTimeBoxMaxLength) return r;
    std::string edited = box.text;
    if (selLength > 0)
        edited.replace(
            static_cast<size_t>(selStart), static_cast<size_t>(selLength), 1, static_cast<char>(keyAscii));
    else
        edited.insert(static_cast<size_t>(box.cursor < 0 || box.cursor > size ? size : box.cursor), 1,
            static_cast<char>(keyAscii));
    std::string digits;
    for (char c : edited)
        if (c >= '0' && c <= '9') digits += c;
    r.swallow = true;
    if (digits.size() > 6) return r; // no room for another digit
    // "hh:mm:ss" as far as the digits go; the ':' follows a finished pair, as the operator types on.
    std::string text;
    // A ':' follows only the second and the fourth digit: digits "12345" give "12:34:5", and six
    // digits give "12:34:56" with no trailing colon.
    for (size_t i = 0; i < digits.size(); ++i) {
        text += digits[i];
        if (i % 2 == 1 && i < 5) text += ':';
    }
    r.newText = text;
    r.postEnd = true;
    return r;
}

} // namespace qz::viewer
