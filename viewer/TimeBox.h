// The "hh:mm:ss" time boxes of the viewer: what counts as a valid time, and the key filter that
// builds the text as the operator types digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qz::viewer {

// Seconds since midnight of a time text "h:m" or "h:m:s" (one or two digits each, blanks around
// the text allowed); nothing when the text is not a valid time of day.
std::optional<int32_t> parseTimeOfDay(const std::string& text);
// "hh:mm:ss".
std::string formatTimeOfDay(int32_t seconds);

// What the key filter decided for one typed character.
struct TimeKeyResult {
    bool swallow = false; // the key does not reach the box
    std::optional<std::string> newText; // text to write back into the box
    bool postTab = false; // move the focus to the next control
    bool postEnd = false; // move the caret to the end
    bool invalidTime = false; // show message 500
};

constexpr int kTimeBoxMaxLength = 8;

// qzKeyPressTimeHms for the box's current text and the typed character code.
TimeKeyResult qzKeyPressTimeHms(const std::string& boxText, int keyAscii);

} // namespace qz::viewer
