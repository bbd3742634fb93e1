// Record fields, Windows-1252 text and dates read from arbitrary bytes, as they come from files
// and peers: no read outside the input, and the text conversions keep their promises.
#include "shared/ByteFields.h"
#include "shared/Cp1252.h"
#include "shared/LogText.h"
#include "shared/OleDate.h"
#include "shared/TextField.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> in(data, size);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    // Every Windows-1252 text survives the trip to UTF-8 and back; any bytes read as UTF-8 give
    // text of the same or fewer characters, one byte each.
    if (qz::utf8ToCp1252(qz::cp1252ToUtf8(raw)) != raw) std::abort();
    if (qz::utf8ToCp1252(raw).size() > size) std::abort();
    for (char c : qz::logSafeText(raw))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();

    // A record laid out by the first byte: a width, a text field of that width, then numbers.
    qz::FieldReader r(in);
    const uint8_t width = r.u8();
    const std::string text = r.text(width);
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.back() == '\0')) std::abort();
    const double ole = r.f64();
    (void)r.i16();
    (void)r.u32();
    if (r.ok() && r.offset() > size) std::abort();

    if (auto t = qz::fromOleDate(ole)) {
        if (!qz::isValidDateTime(*t)) std::abort();
        const auto back = qz::toOleDate(*t);
        if (!back || qz::fromOleDate(*back) != t) std::abort();
        if (qz::parseDateText(qz::dateText(*t)) != qz::DateTime { t->year, t->month, t->day, 0, 0, 0 })
            std::abort();
    }
    (void)qz::parseDateText(raw.substr(0, 10));
    return 0;
}
