// The connected server's name as the station uses it: for the recording folder, the main window's
// caption, the connection table and the log lines.
#pragma once

#include <string>
#include <string_view>

namespace qz::inline station {

// The name that stands for a server whose own name cannot name a folder.
constexpr std::string_view kServerNameFallback = "SERVIDOR";

// Each of . \ / : * ? < > | becomes a blank; the result is trimmed. When nothing usable is left
// (empty, or a character no folder name may hold), the fallback. Windows-1252 in and out.
std::string cleanServerName(std::string_view name1252);

} // namespace qz::station
