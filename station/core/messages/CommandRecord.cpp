/*
 * Converts the command record between its struct form and the 80 bytes on the line, and reads and
 * writes its blank-padded text. decode takes the ten int16 fields and then the 60 text bytes in
 * that order, and encode writes them back in the same order.
 */
#include "station/core/messages/CommandRecord.h"

#include "shared/ByteFields.h"
#include "shared/TextField.h"

#include <algorithm>

namespace qz::inline station {

CommandRecord gCommandRecord;

void CommandRecord::setText(std::string_view text1252)
{
    // Blanks go in first so that a shorter text leaves nothing of the previous one: "AB" gives
    // 'A', 'B' and 58 blanks, and a 70-character text keeps only its first 60.
    text.fill(' ');
    std::copy_n(text1252.begin(), std::min(text1252.size(), text.size()), text.begin());
}

std::string CommandRecord::trimmedText() const
{
    return trimField({ text.data(), text.size() });
}

std::string_view CommandRecord::textChars(std::size_t first, std::size_t count) const
{
    // first is 1-based, so 0 or anything past 60 gives an empty view; first 59 with count 6 gives
    // only characters 59 and 60.
    if (first < 1 || first > text.size()) return {};
    const std::size_t start = first - 1;
    return { text.data() + start, std::min(count, text.size() - start) };
}

std::optional<CommandRecord> CommandRecord::decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() != kCommandRecordSize) return std::nullopt;
    FieldReader in(bytes);
    CommandRecord r;
    r.kind = in.i16();
    r.type = in.i16();
    r.value1 = in.i16();
    r.value2 = in.i16();
    r.value3 = in.i16();
    r.value4 = in.i16();
    r.value5 = in.i16();
    r.value6 = in.i16();
    r.value7 = in.i16();
    r.value8 = in.i16();
    const auto raw = in.bytes(kCommandTextWidth);
    // A reader that reports a failure yields nothing rather than a partly filled record.
    if (!in.ok()) return std::nullopt;
    std::copy(raw.begin(), raw.end(), r.text.begin());
    return r;
}

std::array<uint8_t, kCommandRecordSize> CommandRecord::encode() const
{
    std::array<uint8_t, kCommandRecordSize> out {};
    FieldWriter w(out);
    w.i16(kind).i16(type).i16(value1).i16(value2).i16(value3).i16(value4);
    w.i16(value5).i16(value6).i16(value7).i16(value8);
    // The text goes out as it stands, trailing blanks included, so the record always fills all 80
    // bytes.
    w.bytes({ reinterpret_cast<const uint8_t*>(text.data()), text.size() });
    return out;
}

} // namespace qz::station
