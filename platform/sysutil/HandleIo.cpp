#include "platform/sysutil/HandleIo.h"

#include "platform/files/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

bool writeHandleAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data)
{
    return writeHandleFully(handle, offset, data);
}

bool readHandleAt(int32_t handle, uint64_t offset, std::span<uint8_t> data)
{
    return readHandleFully(handle, offset, data);
}

std::optional<uint64_t> handleSize(int32_t handle)
{
    struct stat st { };
    if (handle < 0 || ::fstat(handle, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<uint64_t> handleLinkCount(int32_t handle)
{
    struct stat st { };
    if (handle < 0 || ::fstat(handle, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_nlink);
}

bool syncHandleData(int32_t handle)
{
    return handle >= 0 && ::fdatasync(handle) == 0;
}

bool syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool closeFileHandle(int32_t handle)
{
    return handle >= 0 && ::close(handle) == 0;
}

} // namespace qz
