// The event codes' texts of the two transports, and the two small exports both libraries share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qz {

// 80 bytes of Windows-1252 text padded with NULs: the code's four digits, a blank, the text.
struct EventTextEntry {
    char text[80];
};

constexpr uint16_t kFirstEventCode = 7000;

extern const std::array<EventTextEntry, 108> kNetworkEventTexts; // 7000 .. 7107
extern const std::array<EventTextEntry, 107> kModemEventTexts; // 7000 .. 7106

// The text of code (its low 16 bits) without the code digits, NUL-terminated, at most 75 bytes.
// 1 written, 0 for a code outside the table (the buffer is left alone).
int16_t copyEventText(std::span<const EventTextEntry> table, int32_t code, char* out);

// op 0: the value's high 16 bits; op 1: its low 16 bits; any other op: 0.
int16_t execMacro(int32_t op, int32_t value);

} // namespace qz
