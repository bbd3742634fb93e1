// The names, numbers and file checks that the recorder's sources share: the recorder itself, the
// listing of its units and the opening of a new file.
#pragma once

#include "platform/files/File.h"
#include "platform/paths/Paths.h"
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qz::inline station::recorder {

namespace fs = std::filesystem;

// The working name of a new image file until its empty index is written.
constexpr std::string_view kNewImageFileName = "~IMG_NEW.TMP";

// A number as `width` decimal digits with leading zeros.
inline std::string digits(uint32_t value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*u", width, value);
    return buf;
}

// The file number after n: 1 after the last.
inline uint32_t nextFileNumber(uint32_t n)
{
    return n >= kImageFileNumberMax ? 1 : n + 1;
}

// The letter of a drive text ("C:").
inline std::optional<char> driveLetter(std::string_view drive)
{
    if (drive.size() < 2 || drive[1] != ':') return std::nullopt;
    const char c = drive[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c;
    return std::nullopt;
}

// The components of "\ZARUZUDU\<server>", each one a plain folder name; nothing when one could
// climb out of the drive or name something else.
inline std::optional<std::vector<std::string>> suffixParts(std::string_view suffix)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= suffix.size()) {
        std::size_t end = suffix.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = suffix.size();
        const auto part = suffix.substr(at, end - at);
        if (!part.empty()) {
            if (!isSafeComponent(part)) return std::nullopt;
            parts.emplace_back(part);
        }
        at = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

// A file holds no image when its head is missing or counts none.
inline bool holdsNoImage(const fs::path& file, uint64_t size)
{
    if (size < kImageFileHeadSize) return true;
    std::array<uint8_t, kImageFileHeadSize> bytes {};
    if (!File::open(file, FileOpen::Read).readAt(0, bytes)) return false;
    const auto head = ImageFileHead::decode(bytes);
    return head && head->count == 0;
}

// The number of a pattern that names the files of one number ("IMG_" and 9 digits first).
inline std::optional<uint32_t> patternNumber(std::string_view pattern)
{
    if (pattern.size() < 13 || !matchFileNamePattern("IMG_*", pattern)) return std::nullopt;
    uint32_t n = 0;
    for (const char c : pattern.substr(4, 9)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    return n;
}

// A regular file, not reached through a link.
inline bool isRegular(const fs::path& file)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(file, ec)) && !ec;
}

} // namespace qz::station::recorder
