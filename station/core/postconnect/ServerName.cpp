/*
 * Turns a server name into one folder component: path and wildcard characters become blanks, the
 * result is trimmed, and any name isSafeComponent rejects yields kServerNameFallback.
 */
#include "station/core/postconnect/ServerName.h"

#include "platform/paths/Paths.h"
#include "shared/TextField.h"

namespace qz::inline station {

std::string cleanServerName(std::string_view name1252)
{
    static constexpr std::string_view kReplaced = ".\\/:*?<>|";
    std::string name(name1252);
    for (char& c : name)
        if (kReplaced.find(c) != std::string_view::npos) c = ' ';
    name = trimField(name);
    if (!isSafeComponent(name)) return std::string(kServerNameFallback);
    return name;
}

} // namespace qz::station
