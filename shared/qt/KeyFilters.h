// Key filters of text boxes, and select-all on focus.
//
// A filter gets the character code of a key press by reference (13 Enter, 8 Backspace, else the
// character's Unicode code) and swallows the key by setting it to 0. Where a filter moves on to
// the next control it posts a Tab key press to `next` (the text box itself or its window), so the
// focus moves once the current key has been handled.
#pragma once

#include <functional>

class QEvent;
class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;

namespace qz {

inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyBackspace = 8;

// Enter moves to the next control and is swallowed; every other key passes.
void qzKeyPressEnter(int& keyAscii, QWidget* next);
// Digits and Backspace pass; Enter moves to the next control; everything else is swallowed.
void qzKeyPressNumeric(int& keyAscii, QWidget* next);
// Enter moves to the next control; every other character becomes its upper-case form.
void qzKeyPressUpper(int& keyAscii, QWidget* next);
// Entry of "hh:mm": digits build the text ("12:30" from 1, 2, 3, 0) until it has five characters,
// after which they pass to the box unchanged; Backspace passes; Enter writes the text as "hh:mm"
// when it reads as a time and moves to the next control; everything else is swallowed.
void qzKeyPressTime(QLineEdit* box, int& keyAscii, QWidget* next);

// Selects the box's whole text once the current event (the focus change, the click that gave
// the focus) has been handled, so the click does not undo the selection. Line edits and plain or
// rich text edits.
void qzSelectText(QWidget* box);

// Whether the event brings the focus to a box anew, for select-all on focus: the focus that comes
// back to the box as its own context menu closes is none, so a paste chosen there ("Colar") leaves
// the cursor after the pasted text, as the paste keys do.
bool focusArrives(const QEvent* event);

// The character code of a key press as the filters take it, or -1 for keys the filters never see
// (navigation, function keys, Tab, Escape, shortcuts with Ctrl or Alt).
int keyAsciiOf(const QKeyEvent& event);

// Text pasted or dropped into a box goes through its filter one character at a time, as if typed:
// the paste keys (Ctrl+V, Shift+Insert), the middle button's paste of the selection, the paste of
// the box's context menu ("Colar") and text dropped on it (typed where it is dropped). When `event`
// is such a paste or drop, hands each printable character of the text to `typeKey` and answers
// true (the event is handled); for the context menu that is when its paste is chosen. False for
// any other event.
bool filterPaste(QLineEdit* box, QEvent* event, const std::function<void(int keyAscii)>& typeKey);

enum class KeyFilter { Enter, Numeric, Upper, Time };

// Runs one of the filters on every key press of the box: a swallowed key never reaches it, a
// changed one reaches it as the changed character; pasted and dropped text goes through it too
// (filterPaste). The filter object is a child of the box.
QObject* installKeyFilter(QLineEdit* box, KeyFilter filter);

} // namespace qz
