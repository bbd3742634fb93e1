#include "station/core/snapshot/RecordFileTable.h"

#include "platform/sysutil/HandleIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qz::inline station {

RecordFileTable::RecordFileTable()
{
    fds_.fill(-1);
}

RecordFileTable::~RecordFileTable()
{
    closeAll();
}

bool RecordFileTable::create(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool RecordFileTable::open(int handle, const std::filesystem::path& path)
{
    if (handle < 1 || handle > kHandles) return false;
    close(handle);
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    fds_[static_cast<std::size_t>(handle)] = fd;
    return true;
}

void RecordFileTable::close(int handle)
{
    if (handle < 1 || handle > kHandles) return;
    int& fd = fds_[static_cast<std::size_t>(handle)];
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void RecordFileTable::closeAll()
{
    for (int h = 1; h <= kHandles; ++h)
        close(h);
}

int RecordFileTable::fd(int handle) const
{
    return (handle >= 1 && handle <= kHandles) ? fds_[static_cast<std::size_t>(handle)] : -1;
}

std::size_t RecordFileTable::readAt(int handle, uint64_t offset, std::span<uint8_t> buffer) const
{
    const int f = fd(handle);
    if (f < 0) return 0;
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n
            = ::pread(f, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool RecordFileTable::writeAt(int handle, uint64_t offset, std::span<const uint8_t> bytes)
{
    const int f = fd(handle);
    if (f < 0 || !writeHandleAt(f, offset, bytes)) return false;
    ::lseek(f, 0, SEEK_SET);
    return true;
}

} // namespace qz::station
