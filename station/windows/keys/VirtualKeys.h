// Qt key events as the Windows virtual-key codes and shift states that the station's key
// handlers take, in one table. The numeric keypad is told apart by Qt::KeypadModifier (its digits
// are 96..105, its + and - 107 and 109). Letters and the digit row keep their codes on any
// keyboard layout: where the layout gives no Latin letter or digit, the key's place does.
#pragma once

#include <Qt>

#include <cstdint>

class QKeyEvent;

namespace qz::inline station {

// The virtual-key code of a Qt key; 0 for a key the station has no code for. scanCode is the
// key's xkb keycode (evdev code + 8) where the platform gives one, else 0.
int16_t virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t scanCode = 0);

// 1 Shift, 2 Ctrl, 4 Alt.
int16_t shiftStateOf(Qt::KeyboardModifiers modifiers);

struct VirtualKeyEvent {
    int16_t keyCode = 0;
    int16_t shift = 0;
};

// The event's code and shift state. A pressed modifier key counts in its own state, as it does
// on Windows. The scan code is used on the platforms that give xkb keycodes (xcb, wayland).
VirtualKeyEvent virtualKeyEvent(const QKeyEvent& event);

} // namespace qz::station
