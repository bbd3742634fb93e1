// Windows-1252 <-> UTF-8 for texts, on the code page table in platform/paths. Records, files and the
// wire hold Windows-1252; the user interface works in UTF-8. Both directions accept any input and never fail.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// Every byte has a character: the five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become the control characters of the same number, as Windows does.
std::string cp1252ToUtf8(std::string_view text1252);

// A character that Windows-1252 cannot hold, and each byte of malformed UTF-8, becomes "?".
std::string utf8ToCp1252(std::string_view utf8);

} // namespace qz
