// Names of recorded-image files: "IMG_" + 9-digit file number + "_" + 5-digit day number + an
// extension (".HRR" recorded by schedule, ".SNS" by sensor), and the older "IMG" + 5 digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

constexpr uint32_t kImageFileNumberMax = 999'999'999;

// "IMG_000000042_45123.HRR" for (42, 45123, ".HRR").
std::string imageFileName(uint32_t number, int32_t day, std::string_view extension = ".HRR");

struct ImageFileNameParts {
    bool oldStyle = false; // "IMG" + 5 digits
    uint32_t number = 0;
    int32_t day = 0; // 0 for old-style names
    std::string extension; // what follows the dot, as it stands ("HRR", "HRR_", "SNS", ...)
};

// Reads a name of either form, ignoring the case of "IMG"; nothing for any other name.
std::optional<ImageFileNameParts> parseImageFileName(std::string_view name);

// Wildcard match of one file name against a pattern of "?" (any one character) and "*" (any
// run), ASCII case ignored, as a folder listing with a name pattern matches. Only the name is
// matched: no path, no bracket classes.
bool matchFileNamePattern(std::string_view pattern, std::string_view name);

} // namespace qz
