// CommandRecord: the 80 bytes through which the station steers a server's devices and learns
// their state: kind, type and eight values (little-endian int16), then 60 characters of
// Windows-1252 text padded with blanks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qz::inline station {

constexpr std::size_t kCommandRecordSize = 80;
constexpr std::size_t kCommandTextOffset = 20;
constexpr std::size_t kCommandTextWidth = 60;
static_assert(kCommandTextOffset + kCommandTextWidth == kCommandRecordSize);

struct CommandRecord {
    int16_t kind = 0;
    int16_t type = 0;
    int16_t value1 = 0;
    int16_t value2 = 0;
    int16_t value3 = 0;
    int16_t value4 = 0;
    int16_t value5 = 0;
    int16_t value6 = 0;
    int16_t value7 = 0;
    int16_t value8 = 0;
    // As on the line, not trimmed: receivers take characters at fixed places (a module's name is
    // characters 1 to 6, two more follow).
    std::array<char, kCommandTextWidth> text;

    CommandRecord() { text.fill(' '); }

    // Cut to 60 characters and padded with blanks.
    void setText(std::string_view text1252);
    std::string trimmedText() const;
    // Characters first .. first + count - 1 (1-based), as they stand; fewer at the end.
    std::string_view textChars(std::size_t first, std::size_t count) const;

    // Nothing unless exactly 80 bytes are given: a record of any other length is not a record.
    static std::optional<CommandRecord> decode(std::span<const uint8_t> bytes);
    std::array<uint8_t, kCommandRecordSize> encode() const;

    bool operator==(const CommandRecord&) const = default;
};

// The record last sent or received.
extern CommandRecord gCommandRecord;

} // namespace qz::station
