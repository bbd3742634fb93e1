// Windows-1252 names of records and texts against the UTF-8 names of the Linux file system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qz::cp1252 {

// Every byte has a form: the five bytes Windows-1252 leaves undefined pass as U+0081 etc.
std::string toUtf8(std::string_view text);

// nullopt when the UTF-8 text is malformed or holds a character Windows-1252 cannot write.
std::optional<std::string> fromUtf8(std::string_view utf8);

// The character one byte writes (the undefined bytes give the control character of their number).
char32_t toCodePoint(unsigned char byte);

// The byte that writes `cp`, or nullopt when Windows-1252 has none.
std::optional<unsigned char> fromCodePoint(char32_t cp);

// Reads the UTF-8 sequence at the start of `utf8` into `cp` and returns its length (1 to 4);
// 0 when it is malformed: a stray or invalid lead byte, a cut sequence, an overlong form, a
// surrogate or a character past U+10FFFF.
std::size_t decodeUtf8(std::string_view utf8, char32_t& cp);

// Upper case as the system's string routines give it (ç -> Ç, ã -> Ã, ÿ -> Ÿ, š -> Š).
char toUpper(char c);
std::string toUpper(std::string_view text);

bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace qz::cp1252
