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

// The box as a key press finds it: its text, the caret and the selected stretch, which a typed
// digit replaces. A plain text stands for a box with the caret at its end.
struct TimeBoxEdit {
    TimeBoxEdit(std::string boxText = {}, int caret = -1, int selectionStart = 0, int selectionLength = 0)
        : text(std::move(boxText))
        , cursor(caret)
        , selectionStart(selectionStart)
        , selectionLength(selectionLength)
    {
    }
    TimeBoxEdit(const char* boxText)
        : TimeBoxEdit(std::string(boxText))
    {
    }
    std::string text;
    int cursor = -1; // -1: at the end
    int selectionStart = 0;
    int selectionLength = 0;
};

// qzKeyPressTimeHms for the box as the key finds it and the typed character code. A digit goes
// where the box would put it (over the selection, at the caret) and the digits are laid out again
// as "hh:mm:ss", so that typing over a selection or after Backspace gives the time typed.
TimeKeyResult qzKeyPressTimeHms(const TimeBoxEdit& box, int keyAscii);

} // namespace qz::viewer
