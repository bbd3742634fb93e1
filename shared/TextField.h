// Fixed-width Windows-1252 text fields of records: blank-padded when written, trimmed when read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qz {

// Leading blanks and trailing blanks go; zero bytes at the end count as blanks, since some
// writers pad with zeros.
std::string trimField(std::string_view raw);

// The field's Windows-1252 text, trimmed; nothing when the field does not fit in the buffer.
std::optional<std::string> readTextField(
    std::span<const uint8_t> data, std::size_t offset, std::size_t width);
// The same, converted to UTF-8 for the user interface.
std::optional<std::string> readTextFieldUtf8(
    std::span<const uint8_t> data, std::size_t offset, std::size_t width);

// Writes the text cut to `width` bytes and padded with blanks; false (nothing written) when the
// field does not fit in the buffer.
bool writeTextField(
    std::span<uint8_t> data, std::size_t offset, std::size_t width, std::string_view text1252);
// The same from UTF-8 (converted to Windows-1252 first).
bool writeTextFieldUtf8(
    std::span<uint8_t> data, std::size_t offset, std::size_t width, std::string_view utf8);

} // namespace qz
