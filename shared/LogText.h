// Text that came from a peer or a file, made safe for one line of a log.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// CR, LF, tab and every other control character (bytes below 0x20 and 0x7F) become a blank, so
// the text cannot break the line or forge another one. Other bytes are kept as they are, which
// suits Windows-1252 and UTF-8 alike.
std::string logSafeText(std::string_view text);

} // namespace qz
