// The real drive measurements and file handles of recording: the system-utility library's
// routines (_qzGetDiskSpace_Msc, _qzGetDirSpace_Msc, _qzCreateFile_Msc, _qzCloseHandle_Msc)
// through their C++ side, on an explicit drive table.
#pragma once

#include "platform/paths/Paths.h"
#include "platform/sysutil/HandleIo.h"
#include "station/core/recording/RecordingPorts.h"

#include <atomic>
#include <thread>

namespace qz::inline station {

class SystemDiskMeter final : public DiskMeter {
public:
    explicit SystemDiskMeter(const Paths& paths)
        : paths_(paths)
    {
    }
    int64_t diskSpace(std::string_view drive, DriveMeasure kind) override;
    int64_t dirSpace(const std::filesystem::path& folder) override;
    std::optional<uint64_t> device(std::string_view drive) override;

private:
    const Paths& paths_;
};

// Positioned reads and writes on the handle, so no file pointer is shared.
class SystemImageFileIo : public ImageFileIo {
public:
    int32_t createFile(const std::filesystem::path& file, int32_t disposition, int32_t& error) override;
    void closeHandle(int32_t handle) override;
    void closeSynced(int32_t handle, const std::filesystem::path& folder) override;
    bool writeAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data) override;
    bool readAt(int32_t handle, uint64_t offset, std::span<uint8_t> data) override;
    std::optional<uint64_t> fileSize(int32_t handle) override;
    std::optional<uint64_t> linkCount(int32_t handle) override;
    bool removeFile(const std::string& path, std::error_code& ec) override;

private:
    SyncedCloser closer_;
};

// Measures on a thread of its own, started with the first measure and ended with the sizer. The
// request and the figure change hands through the two counters of measures begun and done.
class ThreadFolderSizer final : public FolderSizer {
public:
    ThreadFolderSizer() = default;
    ~ThreadFolderSizer() override;
    ThreadFolderSizer(const ThreadFolderSizer&) = delete;
    ThreadFolderSizer& operator=(const ThreadFolderSizer&) = delete;

    bool begin(const std::filesystem::path& folder, const std::filesystem::path& leaveOut) override;
    std::optional<FolderBytes> done() override;

private:
    void run();

    std::thread thread_;
    std::atomic<uint32_t> begun_ { 0 }; // measures asked for; a change wakes the thread
    std::atomic<uint32_t> finished_ { 0 }; // measures done; the figure is written before
    std::atomic<bool> stop_ { false };
    uint32_t taken_ = 0; // the measure whose figure was taken (the window's thread only)
    // Written by the window's thread only while no measure runs, read by the measuring thread only
    // while one does.
    std::filesystem::path folder_, leaveOut_;
    FolderBytes figure_; // written by the measuring thread before it counts the measure done
};

} // namespace qz::station
