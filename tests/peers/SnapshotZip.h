// Zip archives in memory (libzip), as a server packs its snapshot, and reading them back.
// Hostile archives are made here too: entries that are links, and names that repeat.
#pragma once

#include "peers/ServerFiles.h"

#include <ctime>
#include <optional>
#include <span>
#include <vector>

namespace qz::peers {

struct ZipOptions {
    int level = 6; // deflate 1..9; 0 stores
    std::time_t mtime = 1704106800; // 1 January 2024, so that one input gives one archive
};

// The archive of the files in their order; a name may repeat. nullopt when libzip fails.
std::optional<Bytes> zipFiles(const std::vector<NamedFile>& files, const ZipOptions& options = {});

// Every entry of an archive in its order; nullopt when libzip cannot open or read it.
std::optional<std::vector<NamedFile>> unzipFiles(std::span<const uint8_t> archive);

} // namespace qz::peers
