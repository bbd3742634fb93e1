/*
 * Gives the Linux answers to Windows-style system queries: disk space and device of a drive's
 * folder, a folder's byte total, opening files with Windows error codes, name translation, host
 * name and memory size. Drives are looked up through the Paths table. Failures come back as 0,
 * nullopt, an empty result or a Windows error code rather than as exceptions.
 */
#include "platform/sysutil/SystemUtility.h"

#include "platform/files/File.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace qz {

namespace {

int32_t windowsError(int err, const fs::path& file)
{
    switch (err) {
    case ENOENT: {
        // Windows tells a missing file from a missing folder on the way to it.
        std::error_code ec;
        // A missing file in an existing folder is FileNotFound. If the folder itself is missing,
        // it is PathNotFound.
        return fs::is_directory(file.parent_path(), ec) ? winerr::FileNotFound : winerr::PathNotFound;
    }
    case ENOTDIR:
        return winerr::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return winerr::AccessDenied;
    case EBUSY:
    case ETXTBSY:
        return winerr::SharingViolation;
    case EMFILE:
    case ENFILE:
        return winerr::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
        return winerr::DiskFull;
    case ENAMETOOLONG:
    case EINVAL:
        return winerr::InvalidName;
    default:
        // Any errno not listed here is reported as AccessDenied.
        return winerr::AccessDenied;
    }
}

} // namespace

int64_t diskSpace(const Paths& paths, std::string_view drive, int32_t kind)
{
    if (kind != static_cast<int32_t>(DiskSpaceKind::Total)
        && kind != static_cast<int32_t>(DiskSpaceKind::Free))
        return 0;
    auto root = paths.driveRoot(drive);
    if (!root) return 0;
    std::error_code ec;
    if (!fs::is_directory(*root, ec)) return 0;
    struct statvfs st { };
    if (statvfs(root->c_str(), &st) != 0) return 0;
    // Kind 0 counts every block; the other accepted kind counts the blocks available to an
    // unprivileged user. Results beyond INT64_MAX are clamped.
    const unsigned long long blocks = kind == 0 ? st.f_blocks : st.f_bavail;
    const unsigned long long bytes = blocks * st.f_frsize;
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

std::optional<uint64_t> driveDevice(const Paths& paths, std::string_view drive)
{
    const auto root = paths.driveRoot(drive);
    struct stat st { };
    if (!root || ::stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    // Two drive folders on one file system give the same number.
    return static_cast<uint64_t>(st.st_dev);
}

FolderBytes folderBytes(const fs::path& folder, const FolderWalk& walk)
{
    FolderBytes total;
    std::error_code ec;
    if (!fs::is_directory(fs::status(folder, ec))) return total;
    const auto stopped = [&] { return walk.stop && walk.stop->load(std::memory_order_relaxed); };
    const auto leftOutFolder = [&](const fs::path& p) {
        std::error_code sec;
        // Left-out folders are matched by identity, so a differently spelled path to the same
        // folder is still left out. The left-out file is matched by exact path.
        return !walk.leaveOutFolder.empty() && fs::equivalent(p, walk.leaveOutFolder, sec);
    };
    const auto countFile = [&](const fs::directory_entry& e) {
        if (!walk.leaveOutFile.empty() && e.path() == walk.leaveOutFile) {
            total.leftOutSeen = true;
            return;
        }
        std::error_code sec;
        const auto size = e.file_size(sec);
        if (!sec) total.bytes += static_cast<int64_t>(size);
    };
    constexpr auto options = fs::directory_options::skip_permission_denied;
    fs::directory_iterator top(folder, options, ec);
    for (; !ec && top != fs::directory_iterator(); top.increment(ec)) {
        // A stop request returns an empty total rather than a partial count.
        if (stopped()) return {};
        std::error_code sec;
        // symlink_status is used so that links to files are never counted and links to folders are
        // entered only at the top level, only when followLinksInIt is set.
        const fs::file_status st = top->symlink_status(sec);
        if (sec) continue;
        if (fs::is_regular_file(st)) {
            countFile(*top);
            continue;
        }
        const bool linkedFolder
            = walk.followLinksInIt && fs::is_symlink(st) && fs::is_directory(top->status(sec)) && !sec;
        if ((!fs::is_directory(st) && !linkedFolder) || leftOutFolder(top->path())) continue;
        // Below the folders directly in it, the iterator enters no linked folder.
        fs::recursive_directory_iterator it(top->path(), options, sec);
        for (; !sec && it != fs::recursive_directory_iterator(); it.increment(sec)) {
            if (stopped()) return {};
            std::error_code esec;
            const fs::file_status est = it->symlink_status(esec);
            if (esec) continue;
            // This skips the contents of a left-out folder met below the top level.
            if (fs::is_directory(est) && leftOutFolder(it->path())) it.disable_recursion_pending();
            if (fs::is_regular_file(est)) countFile(*it);
        }
    }
    return total;
}

int32_t createFile(const fs::path& file, int32_t disposition, int32_t& error)
{
    int flags = O_RDWR | O_CLOEXEC;
    // Only two dispositions are accepted. kCreateAlways creates the file or empties an existing
    // one, and kOpenExisting fails if the file is missing.
    if (disposition == kCreateAlways)
        flags |= O_CREAT | O_TRUNC;
    else if (disposition != kOpenExisting) {
        error = winerr::InvalidParameter;
        return -1;
    }
    if (file.empty()) {
        error = winerr::InvalidName;
        return -1;
    }
    // What the station writes this way (recordings among them) is its operator's alone.
    int fd = ::open(file.c_str(), flags, kOwnerOnlyFileMode);
    if (fd < 0) {
        error = windowsError(errno, file);
        return -1;
    }
    // A success sets error to 0, so a caller can read it after any call.
    error = 0;
    return fd;
}

std::optional<fs::path> nativePath(const Paths& paths, std::string_view name)
{
    // A name that is already an absolute Linux path is used as it stands, without translation.
    if (!name.empty() && name.front() == '/') return fs::path(name);
    return paths.translate(name);
}

std::string computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte is kept back so the name always ends in a zero, even when it is cut short.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    std::string host(name);
    // The domain is dropped: "cam1.example.net" becomes "cam1".
    if (auto dot = host.find('.'); dot != std::string::npos) host.resize(dot);
    return host;
}

int64_t physicalMemory()
{
    struct sysinfo info { };
    if (sysinfo(&info) != 0) return 0;
    // totalram is counted in units of mem_unit bytes.
    return static_cast<int64_t>(info.totalram) * static_cast<int64_t>(info.mem_unit);
}

} // namespace qz
