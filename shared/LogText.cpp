/*
 * Blanks each control byte of a copy in place, so the result keeps the input's length.
 */
#include "shared/LogText.h"

namespace qz {

std::string logSafeText(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return out;
}

} // namespace qz
