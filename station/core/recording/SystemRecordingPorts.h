// The real drive measurements and file handles of recording: the system-utility library's
// routines (_qzGetDiskSpace_Msc, _qzGetDirSpace_Msc, _qzCreateFile_Msc, _qzCloseHandle_Msc)
// through their C++ side, on an explicit drive table.
#pragma once

#include "platform/paths/Paths.h"
#include "station/core/recording/RecordingPorts.h"

namespace qz::inline station {

class SystemDiskMeter final : public DiskMeter {
public:
    explicit SystemDiskMeter(const Paths& paths)
        : paths_(paths)
    {
    }
    int64_t diskSpace(std::string_view drive, DriveMeasure kind) override;
    int64_t dirSpace(const std::filesystem::path& folder) override;

private:
    const Paths& paths_;
};

// Positioned reads and writes on the handle, so no file pointer is shared.
class SystemImageFileIo : public ImageFileIo {
public:
    int32_t createFile(const std::filesystem::path& file, int32_t disposition, int32_t& error) override;
    void closeHandle(int32_t handle) override;
    bool writeAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data) override;
    bool readAt(int32_t handle, uint64_t offset, std::span<uint8_t> data) override;
    std::optional<uint64_t> fileSize(int32_t handle) override;
};

} // namespace qz::station
