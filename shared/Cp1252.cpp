#include "shared/Cp1252.h"

#include "platform/paths/Cp1252.h"

namespace qz {

std::string cp1252ToUtf8(std::string_view text1252)
{
    return cp1252::toUtf8(text1252);
}

std::string utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        // Malformed UTF-8 gives one "?" per byte; a whole character with no byte gives one "?",
        // save the invisible language tags (U+E0000..U+E007F), which are left out.
        char32_t cp = 0;
        const std::size_t n = cp1252::decodeUtf8(utf8, cp);
        if (n == 0) {
            out += '?';
            utf8.remove_prefix(1);
            continue;
        }
        if (cp < 0xE0000 || cp > 0xE007F) out += static_cast<char>(cp1252::fromCodePoint(cp).value_or('?'));
        utf8.remove_prefix(n);
    }
    return out;
}

} // namespace qz
