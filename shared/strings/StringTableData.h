// The numbered texts of the two programs, generated at build time from station.tsv and
// viewer.tsv in this folder. Each table is sorted by number; texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qz::strings {

struct TextEntry {
    int32_t number;
    std::string_view text;
};

extern const TextEntry kStationTexts[];
extern const std::size_t kStationTextsCount;
extern const TextEntry kViewerTexts[];
extern const std::size_t kViewerTextsCount;

} // namespace qz::strings
