/*
 * Maps Qt key events to Windows virtual-key codes and a shift bitmask. virtualKeyOf tries four
 * sources in order: Qt's letter codes directly, then the kKeys table (picking the keypad column
 * when Qt::KeypadModifier is set), then the physical key position through byPlace, and finally 0.
 * virtualKeyEvent reads the platform name to decide whether the native scan code counts as an xkb
 * keycode. It then adds the bit of a modifier key that is itself being pressed.
 */
#include "station/windows/keys/VirtualKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>

namespace qz::inline station {

namespace {

// One table row per Qt key. A code of 0 in a column means that column has no code and the lookup
// falls through to the key's position.
struct KeyRow {
    int qtKey;
    int16_t code; // without the keypad modifier
    int16_t keypadCode; // with it
};

// Navigation keys give the same codes from the keypad (Num Lock off), as on Windows.
constexpr KeyRow kKeys[] = {
    { Qt::Key_Backspace, 8, 8 },
    { Qt::Key_Tab, 9, 9 },
    { Qt::Key_Clear, 12, 12 },
    { Qt::Key_Return, 13, 13 },
    { Qt::Key_Enter, 13, 13 },
    { Qt::Key_Shift, 16, 16 },
    { Qt::Key_Control, 17, 17 },
    { Qt::Key_Alt, 18, 18 },
    { Qt::Key_Pause, 19, 19 },
    { Qt::Key_Escape, 27, 27 },
    { Qt::Key_Space, 32, 32 },
    { Qt::Key_PageUp, 33, 33 },
    { Qt::Key_PageDown, 34, 34 },
    { Qt::Key_End, 35, 35 },
    { Qt::Key_Home, 36, 36 },
    { Qt::Key_Left, 37, 37 },
    { Qt::Key_Up, 38, 38 },
    { Qt::Key_Right, 39, 39 },
    { Qt::Key_Down, 40, 40 },
    { Qt::Key_Insert, 45, 45 },
    { Qt::Key_Delete, 46, 46 },
    { Qt::Key_0, 48, 96 },
    { Qt::Key_1, 49, 97 },
    { Qt::Key_2, 50, 98 },
    { Qt::Key_3, 51, 99 },
    { Qt::Key_4, 52, 100 },
    { Qt::Key_5, 53, 101 },
    { Qt::Key_6, 54, 102 },
    { Qt::Key_7, 55, 103 },
    { Qt::Key_8, 56, 104 },
    { Qt::Key_9, 57, 105 },
    { Qt::Key_Asterisk, 0, 106 },
    { Qt::Key_Plus, 187, 107 },
    { Qt::Key_Minus, 189, 109 },
    { Qt::Key_Period, 190, 110 },
    { Qt::Key_Slash, 191, 111 },
    { Qt::Key_F1, 112, 112 },
    { Qt::Key_F2, 113, 113 },
    { Qt::Key_F3, 114, 114 },
    { Qt::Key_F4, 115, 115 },
    { Qt::Key_F5, 116, 116 },
    { Qt::Key_F6, 117, 117 },
    { Qt::Key_F7, 118, 118 },
    { Qt::Key_F8, 119, 119 },
    { Qt::Key_F9, 120, 120 },
    { Qt::Key_F10, 121, 121 },
    { Qt::Key_F11, 122, 122 },
    { Qt::Key_F12, 123, 123 },
};

// The xkb keycodes of the digit row (1..9, 0) and of the letters A..Z on their places.
constexpr uint32_t kDigitRowFirst = 10; // "1"; "0" is 19
// Entry i is the keycode that gives 'A' + i. byPlace finds it with a linear search over the 26
// entries.
constexpr std::array<uint32_t, 26> kLetterPlaces = {
    38,
    56,
    54,
    40,
    26,
    41,
    42,
    43,
    31,
    44,
    45,
    46,
    58,
    57,
    32,
    33,
    24,
    27,
    39,
    28,
    30,
    55,
    25,
    53,
    29,
    52,
};

// Keycodes 10..18 give '1'..'9' (49..57), and 19 gives '0' (48). For example, 13 gives 49 + 3 =
// 52, the code of '4'. Otherwise the letter whose entry matches is returned, and 0 when none
// matches.
int16_t byPlace(uint32_t scanCode)
{
    if (scanCode >= kDigitRowFirst && scanCode < kDigitRowFirst + 10)
        return static_cast<int16_t>(scanCode == kDigitRowFirst + 9 ? 48 : 49 + (scanCode - kDigitRowFirst));
    for (std::size_t i = 0; i < kLetterPlaces.size(); ++i)
        if (kLetterPlaces[i] == scanCode) return static_cast<int16_t>('A' + i);
    return 0;
}

} // namespace

int16_t virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t scanCode)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Qt::Key_A..Key_Z have the values of ASCII 'A'..'Z', the same as the virtual-key codes for
    // letters, so they pass unchanged.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<int16_t>(qtKey);
    for (const KeyRow& row : kKeys) {
        if (row.qtKey != qtKey) continue;
        const int16_t code = keypad ? row.keypadCode : row.code;
        // Only the first matching row is used. A 0 in the chosen column, such as Key_Asterisk
        // without the keypad modifier, breaks out to the position lookup rather than returning 0.
        if (code != 0) return code;
        break;
    }
    // A digit-row key gives its digit's code whatever the layout puts on it; a letter that the
    // layout does not give as a Latin one is taken by its place.
    if (!keypad && scanCode != 0) return byPlace(scanCode);
    return 0;
}

int16_t shiftStateOf(Qt::KeyboardModifiers modifiers)
{
    int16_t state = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) state |= 1;
    if (modifiers.testFlag(Qt::ControlModifier)) state |= 2;
    if (modifiers.testFlag(Qt::AltModifier)) state |= 4;
    return state;
}

VirtualKeyEvent virtualKeyEvent(const QKeyEvent& event)
{
    const QString platform = QGuiApplication::platformName();
    // Only xcb and wayland* platforms pass the native scan code. Elsewhere 0 goes in, and keys
    // missing from the table map to 0.
    const bool xkb = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    VirtualKeyEvent out;
    out.keyCode = virtualKeyOf(event.key(), event.modifiers(), xkb ? event.nativeScanCode() : 0);
    out.shift = shiftStateOf(event.modifiers());
    // Only presses add the key's own bit: pressing Shift gives shift 1. A release keeps just the
    // modifiers Qt reports.
    if (event.type() == QEvent::KeyPress) {
        if (event.key() == Qt::Key_Shift) out.shift |= 1;
        if (event.key() == Qt::Key_Control) out.shift |= 2;
        if (event.key() == Qt::Key_Alt) out.shift |= 4;
    }
    return out;
}

} // namespace qz::station
