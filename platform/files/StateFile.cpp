#include "platform/files/StateFile.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>

namespace qz {

namespace fs = std::filesystem;

namespace {

// Free space a copy must leave on the target's disk: 1 % of the disk, at most 64 MiB, so that a
// backup never takes the last space the recording or the logs would need.
uint64_t reserveOf(const struct statvfs& disk)
{
    const uint64_t total = static_cast<uint64_t>(disk.f_blocks) * disk.f_frsize;
    return std::min<uint64_t>(total / 100, uint64_t { 64 } << 20);
}

bool roomFor(const fs::path& folder, uint64_t bytes)
{
    struct statvfs disk { };
    if (::statvfs(folder.c_str(), &disk) != 0) return false;
    const uint64_t free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    return free >= bytes && free - bytes >= reserveOf(disk);
}

} // namespace

bool isStateFile(const fs::path& path, StateFileSize size)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto bytes = static_cast<uint64_t>(st.st_size);
    return bytes >= size.min && bytes <= size.max;
}

bool copyStateFile(const fs::path& from, const fs::path& to, StateFileSize size)
{
    const File in = File::open(from, FileOpen::Read, stateFileOptions(size.max, false));
    const auto length = in.size();
    if (!length || *length < size.min || !roomFor(to.parent_path(), *length)) return false;

    fs::path tmp = to;
    tmp += ".tmp";
    std::error_code ec;
    fs::remove(tmp, ec);
    File out
        = File::open(tmp, FileOpen::CreateNew, { .followLinks = false, .createMode = kOwnerOnlyFileMode });
    bool copied = out.isOpen();
    // The length measured above, no more: a file that grows meanwhile is not followed.
    std::array<uint8_t, 65536> chunk {};
    for (uint64_t at = 0; copied && at < *length;) {
        const auto want = static_cast<std::size_t>(std::min<uint64_t>(chunk.size(), *length - at));
        const ReadSome got = in.readSomeAt(at, std::span(chunk).first(want));
        copied = !got.failed && got.bytes > 0 && out.writeAt(at, std::span(chunk).first(got.bytes));
        at += got.bytes;
    }
    copied = out.close() && copied;
    if (copied) fs::rename(tmp, to, ec);
    if (!copied || ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace qz
