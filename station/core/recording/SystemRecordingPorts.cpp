#include "station/core/recording/SystemRecordingPorts.h"

#include "platform/sysutil/HandleIo.h"
#include "platform/sysutil/SystemUtility.h"

namespace qz::inline station {

int64_t SystemDiskMeter::diskSpace(std::string_view drive, DriveMeasure kind)
{
    return qz::diskSpace(paths_, drive, static_cast<int32_t>(kind));
}

int64_t SystemDiskMeter::dirSpace(const std::filesystem::path& folder)
{
    return qz::dirSpace(folder);
}

int32_t SystemImageFileIo::createFile(const std::filesystem::path& file, int32_t disposition, int32_t& error)
{
    return qz::createFile(file, disposition, error);
}

void SystemImageFileIo::closeHandle(int32_t handle)
{
    closeFileHandle(handle);
}

bool SystemImageFileIo::writeAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data)
{
    return writeHandleAt(handle, offset, data);
}

bool SystemImageFileIo::readAt(int32_t handle, uint64_t offset, std::span<uint8_t> data)
{
    return readHandleAt(handle, offset, data);
}

std::optional<uint64_t> SystemImageFileIo::fileSize(int32_t handle)
{
    return handleSize(handle);
}

} // namespace qz::station
