/*
 * Gives recording its real ports by passing each call to the platform's drive, folder and handle
 * routines, the drive routines resolved through the shared drive table. ThreadFolderSizer adds a
 * worker thread that walks a folder while the window's thread keeps going. The two threads share
 * two counters: begin raises the count of measures asked for, the worker raises the count done
 * once its figure is stored, and done hands each figure over once. A measure is running exactly
 * when the two counters differ.
 */
#include "station/core/recording/SystemRecordingPorts.h"

#include "platform/files/File.h"
#include "platform/sysutil/HandleIo.h"
#include "platform/sysutil/SystemUtility.h"

#include <sys/resource.h>
#include <unistd.h>

namespace qz::inline station {

int64_t SystemDiskMeter::diskSpace(std::string_view drive, DriveMeasure kind)
{
    return qz::diskSpace(paths_, drive, static_cast<int32_t>(kind));
}

int64_t SystemDiskMeter::dirSpace(const std::filesystem::path& folder)
{
    return qz::dirSpace(folder);
}

std::optional<uint64_t> SystemDiskMeter::device(std::string_view drive)
{
    return driveDevice(paths_, drive);
}

int32_t SystemImageFileIo::createFile(const std::filesystem::path& file, int32_t disposition, int32_t& error)
{
    return qz::createFile(file, disposition, error);
}

void SystemImageFileIo::closeHandle(int32_t handle)
{
    closeFileHandle(handle);
}

void SystemImageFileIo::closeSynced(int32_t handle, const std::filesystem::path& folder)
{
    closer_.close(handle, folder);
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

std::optional<uint64_t> SystemImageFileIo::linkCount(int32_t handle)
{
    return handleLinkCount(handle);
}

bool SystemImageFileIo::removeFile(const std::string& path, std::error_code& ec)
{
    return removeFileNamed(path, ec);
}

// A sizer whose thread never started has nothing to stop. Otherwise the counter is raised after
// the stop flag, so the thread's wait returns and it sees the stop before it walks again; join
// then waits for a walk under way, which was handed the same stop flag.
ThreadFolderSizer::~ThreadFolderSizer()
{
    if (!thread_.joinable()) return;
    stop_.store(true);
    begun_.fetch_add(1, std::memory_order_release);
    begun_.notify_one();
    thread_.join();
}

bool ThreadFolderSizer::begin(const std::filesystem::path& folder, const std::filesystem::path& leaveOut)
{
    // Refuses while a measure runs: begun 3 and finished 2 means the worker may still read folder_
    // and leaveOut_.
    if (finished_.load(std::memory_order_acquire) != begun_.load(std::memory_order_relaxed)) return false;
    folder_ = folder;
    leaveOut_ = leaveOut;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    // The release increment publishes folder_ and leaveOut_ to the worker's acquire load.
    begun_.fetch_add(1, std::memory_order_release);
    begun_.notify_one();
    return true;
}

std::optional<FolderBytes> ThreadFolderSizer::done()
{
    // Example: begun 4, finished 4, taken 3 gives the fourth figure and sets taken to 4; a second
    // call then gives nothing until another measure is done.
    const uint32_t finished = finished_.load(std::memory_order_acquire);
    if (finished != begun_.load(std::memory_order_relaxed) || finished == taken_) return std::nullopt;
    taken_ = finished;
    return figure_;
}

void ThreadFolderSizer::run()
{
    // A measure may wait: the pictures come first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    // The count of the last measure begun that this thread took; the wait returns as soon as the
    // counter differs from it.
    uint32_t seen = 0;
    // The stop is looked at before each wait, so the count that the destructor raises is never
    // taken for a measure already done.
    while (!stop_.load()) {
        begun_.wait(seen, std::memory_order_acquire);
        if (stop_.load()) return;
        seen = begun_.load(std::memory_order_acquire);
        figure_ = folderBytes(folder_, { leaveOut_, {}, &stop_, true });
        // The release store orders figure_ before the count, so done reads a complete figure.
        finished_.store(seen, std::memory_order_release);
    }
}

} // namespace qz::station
