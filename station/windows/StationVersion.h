// The program's own version, in three parts, and the forms in which its windows show it.
#pragma once

#include <string>

namespace qz::inline station {

constexpr int kVersionMajor = 6;
constexpr int kVersionMinor = 80;
constexpr int kVersionRevision = 110;

// "Deradoz 6.80": text 149, the major version and the minor in two digits.
std::string splashVersionText();
// "Versão: 6.80.0110": text 264 with the revision in four digits.
std::string aboutVersionText();

} // namespace qz::station
