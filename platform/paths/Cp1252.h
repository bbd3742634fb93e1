// Windows-1252 names of records and texts against the UTF-8 names of the Linux file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz::cp1252 {

// Every byte has a form: the five bytes Windows-1252 leaves undefined pass as U+0081 etc.
std::string toUtf8(std::string_view text);

// nullopt when the UTF-8 text is malformed or holds a character Windows-1252 cannot write.
std::optional<std::string> fromUtf8(std::string_view utf8);

// Upper case as the system's string routines give it (ç -> Ç, ã -> Ã, ÿ -> Ÿ, š -> Š).
char toUpper(char c);
std::string toUpper(std::string_view text);

bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace qz::cp1252
