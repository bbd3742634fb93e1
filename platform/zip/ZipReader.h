// The zip library's three operations (open an archive, extract it into a folder, close it) on
// an archive held in memory. Extraction takes only the entries a caller expects, by flat name
// and without regard to case, each under a size cap, and writes each into a new file of the one
// folder. An archive with any entry that could reach outside that folder or hide what it is
// (a path, "..", a drive letter, a link or other special file, an encrypted entry, a name given
// twice) is refused whole and nothing of it stays written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// An entry the caller wants: the name it is extracted under (matched without regard to case)
// and the most bytes it may hold. An entry over its cap refuses the archive, unless the caller
// reads only the head of the file: then its first maxSize bytes are written and the rest is
// neither decompressed nor checked.
struct ZipEntryRule {
    std::string_view name;
    uint64_t maxSize;
    bool keepHead = false;
};

enum class ZipStatus {
    Ok,
    NotOpen, // extract without a successful open
    Unreadable, // not an archive, or damaged (bad header, check sum, compression)
    UnsafeName, // a separator, "..", a drive letter, an absolute path, an empty name
    Duplicate, // two entries whose names differ only in case, or not at all
    SpecialEntry, // a link, a folder or another kind of file that is not plain data
    Encrypted,
    TooLarge, // an entry over its cap that may not be cut to its head
    TotalTooLarge, // the entries together over the cap on the total
    WriteFailed, // the folder cannot be opened, or a file exists already or cannot be written
};

struct ZipExtractResult {
    ZipStatus status = ZipStatus::NotOpen;
    std::string entry; // the entry that was refused (raw name), if any
    std::vector<std::string> extracted; // names written (as the rules spell them), on success
};

class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens an archive held in memory. The bytes are copied; the caller's buffer may be reused.
    // False for anything that is not a readable archive.
    bool open(std::span<const uint8_t> archive);
    bool isOpen() const;
    void close();

    // Checks every entry, then extracts the entries named by the rules into the folder. Entries
    // with other (safe, flat) names are skipped. Files are created new: an existing file or link
    // of the same name fails the extraction. On any failure the files written so far are
    // removed again.
    ZipExtractResult extract(
        const std::filesystem::path& folder, std::span<const ZipEntryRule> rules, uint64_t totalCap);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// True when an entry name names one file of a folder and nothing more: not empty, not "." or
// "..", without "/", "\", ":" or a control character.
bool isFlatEntryName(std::string_view name);

} // namespace qz
