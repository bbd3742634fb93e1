#include "platform/sysutil/HandleIo.h"

#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

namespace {

bool offsetFits(uint64_t offset, std::size_t size)
{
    constexpr auto max = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= max && size <= max - offset;
}

} // namespace

bool writeHandleAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data)
{
    if (handle < 0 || !offsetFits(offset, data.size())) return false;
    while (!data.empty()) {
        const ssize_t n = ::pwrite(handle, data.data(), data.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data = data.subspan(static_cast<std::size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool readHandleAt(int32_t handle, uint64_t offset, std::span<uint8_t> data)
{
    if (handle < 0 || !offsetFits(offset, data.size())) return false;
    while (!data.empty()) {
        const ssize_t n = ::pread(handle, data.data(), data.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false; // the file ends before the bytes asked for
        data = data.subspan(static_cast<std::size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

std::optional<uint64_t> handleSize(int32_t handle)
{
    struct stat st { };
    if (handle < 0 || ::fstat(handle, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool closeFileHandle(int32_t handle)
{
    return handle >= 0 && ::close(handle) == 0;
}

} // namespace qz
