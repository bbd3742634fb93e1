#include "platform/sysutil/SystemUtility.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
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
    const unsigned long long blocks = kind == 0 ? st.f_blocks : st.f_bavail;
    const unsigned long long bytes = blocks * st.f_frsize;
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

int64_t dirSpace(const fs::path& folder, const fs::path& leaveOut)
{
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return 0;
    int64_t total = 0;
    // The iterator does not enter linked folders unless told to; a link is not a regular file.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return 0;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code sec;
        const fs::file_status st = it->symlink_status(sec);
        if (sec) continue;
        if (fs::is_directory(st) && !leaveOut.empty() && fs::equivalent(it->path(), leaveOut, sec))
            it.disable_recursion_pending();
        if (!fs::is_regular_file(st)) continue;
        const auto size = it->file_size(sec);
        if (!sec) total += static_cast<int64_t>(size);
    }
    return total;
}

int32_t createFile(const fs::path& file, int32_t disposition, int32_t& error)
{
    int flags = O_RDWR | O_CLOEXEC;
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
    int fd = ::open(file.c_str(), flags, 0666);
    if (fd < 0) {
        error = windowsError(errno, file);
        return -1;
    }
    error = 0;
    return fd;
}

std::optional<fs::path> nativePath(const Paths& paths, std::string_view name)
{
    if (!name.empty() && name.front() == '/') return fs::path(name);
    return paths.translate(name);
}

std::string computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    std::string host(name);
    if (auto dot = host.find('.'); dot != std::string::npos) host.resize(dot);
    return host;
}

int64_t physicalMemory()
{
    struct sysinfo info { };
    if (sysinfo(&info) != 0) return 0;
    return static_cast<int64_t>(info.totalram) * static_cast<int64_t>(info.mem_unit);
}

} // namespace qz
