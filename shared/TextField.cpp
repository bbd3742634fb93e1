/*
 * Reads and writes fixed-width text fields in record buffers, either at a given offset or through
 * FieldReader and FieldWriter. These two advance an offset field by field and stay failed once a
 * field does not fit. Reads trim the field and writes cut and blank-pad it.
 */
#include "shared/TextField.h"

#include "shared/ByteFields.h"
#include "shared/Cp1252.h"

#include <algorithm>

namespace qz {

std::string trimField(std::string_view raw)
{
    std::size_t end = raw.size();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
        --end;
    std::size_t begin = 0;
    // Only blanks are trimmed at the front, so a leading zero byte stays: "\0AB" is kept whole.
    while (begin < end && raw[begin] == ' ')
        ++begin;
    return std::string(raw.substr(begin, end - begin));
}

std::optional<std::string> readTextField(std::span<const uint8_t> data, std::size_t offset, std::size_t width)
{
    if (!fieldFits(data.size(), offset, width)) return std::nullopt;
    return trimField(std::string_view(reinterpret_cast<const char*>(data.data() + offset), width));
}

std::optional<std::string> readTextFieldUtf8(
    std::span<const uint8_t> data, std::size_t offset, std::size_t width)
{
    auto text = readTextField(data, offset, width);
    if (!text) return std::nullopt;
    return cp1252ToUtf8(*text);
}

bool writeTextField(std::span<uint8_t> data, std::size_t offset, std::size_t width, std::string_view text1252)
{
    if (!fieldFits(data.size(), offset, width)) return false;
    // Windows-1252 has one byte for each character, so the cut at `width` bytes never splits a
    // character.
    const std::size_t n = std::min(width, text1252.size());
    std::copy_n(reinterpret_cast<const uint8_t*>(text1252.data()), n, data.begin() + offset);
    // With width 5 and "AB" the field becomes 'A','B',' ',' ',' '.
    std::fill_n(data.begin() + offset + n, width - n, uint8_t(' '));
    return true;
}

bool writeTextFieldUtf8(std::span<uint8_t> data, std::size_t offset, std::size_t width, std::string_view utf8)
{
    return writeTextField(data, offset, width, utf8ToCp1252(utf8));
}

std::string FieldReader::text(std::size_t width)
{
    // A failed read gives an empty span and so an empty text, which looks the same as a blank
    // field.
    auto raw = bytes(width);
    return trimField(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

std::span<const uint8_t> FieldReader::bytes(std::size_t width) noexcept
{
    // Once ok_ is false every later read fails. A failed read leaves offset_ where it was, so a
    // chain of reads can be checked once at its end.
    if (!ok_ || !fieldFits(data_.size(), offset_, width)) {
        ok_ = false;
        return {};
    }
    auto raw = data_.subspan(offset_, width);
    offset_ += width;
    return raw;
}

FieldWriter& FieldWriter::text(std::string_view text1252, std::size_t width) noexcept
{
    // A field that does not fit is not written, so the buffer and offset stay as they were and the
    // writer stays failed.
    if (ok_ && writeTextField(data_, offset_, width, text1252))
        offset_ += width;
    else
        ok_ = false;
    return *this;
}

FieldWriter& FieldWriter::bytes(std::span<const uint8_t> raw) noexcept
{
    if (ok_ && fieldFits(data_.size(), offset_, raw.size())) {
        std::copy(raw.begin(), raw.end(), data_.begin() + offset_);
        offset_ += raw.size();
    } else {
        ok_ = false;
    }
    return *this;
}

FieldWriter& FieldWriter::fill(std::size_t width, uint8_t value) noexcept
{
    if (ok_ && fieldFits(data_.size(), offset_, width)) {
        std::fill_n(data_.begin() + offset_, width, value);
        offset_ += width;
    } else {
        ok_ = false;
    }
    return *this;
}

} // namespace qz
