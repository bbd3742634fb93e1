// Small shared routines: a byte count as text, a bit of a flag word, a zero-terminated text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qz {

// A byte count as "<number> <unit>": bytes, KB, MB, GB, TB (each step 1,024). The count is kept
// with four decimals, as the disk settings compute it. Below 100 the number is written with at
// most two decimals and the decimal separator always shown, with no zero before it ("1,5 KB",
// "512, bytes", ",5 bytes"); from 100 on as a whole number, rounded half to even ("100 MB").
// A count of 0 is "0 bytes".
std::string qzFormatBytes(double count, std::string_view decimalSeparator = ",");

// A number rounded to one decimal, half to even, with the decimal separator always shown: "0,0",
// "20,0", "66,7". The same whatever the process's locale.
std::string oneDecimalText(double value, std::string_view decimalSeparator = ",");

// A program version as its windows show it: "7.30.0110" (minor in two digits, revision in four)
// and the short "7.30".
std::string versionText(int major, int minor, int revision);
std::string versionText(int major, int minor);

// Bit n-1 of the word for n = 1..31 (1 or 0); 0 for any other n.
int qzGetBit(uint32_t flags, int n);

// A copy of the zero-terminated 8-bit text at `text` (empty for a null pointer).
std::string qzPtrToString(const char* text);
// The same, never reading past the buffer: the text ends at the first zero or the buffer's end.
std::string qzPtrToString(std::span<const uint8_t> buffer);

} // namespace qz
