/*
 * Lists a folder's entry names through a callback, either from a descriptor the caller keeps open
 * or from a path that is opened and closed around a single listing.
 */
#include "viewer/FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace qz::viewer {

int openFolder(const std::filesystem::path& folder)
{
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool forEachFolderName(int folderFd, const std::function<void(std::string_view)>& take)
{
    if (folderFd < 0) return false;
    // closedir closes the descriptor that fdopendir took, so a duplicate is listed and the
    // caller's descriptor stays open.
    const int listed = ::dup(folderFd); // the listing closes its own
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return false;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") take(name);
    }
    ::closedir(dir);
    return true;
}

bool forEachFolderName(const std::filesystem::path& folder, const std::function<void(std::string_view)>& take)
{
    const int fd = openFolder(folder);
    const bool read = forEachFolderName(fd, take);
    if (fd >= 0) ::close(fd);
    return read;
}

} // namespace qz::viewer
