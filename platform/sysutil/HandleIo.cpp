/*
 * Wraps positional reads and writes and fstat queries on the raw descriptors used as file handles.
 * SyncedCloser moves the fdatasync and close of a handle, and the fsync of its folder, onto one
 * worker thread. close queues a handle and starts that thread the first time. drain waits for the
 * queue. The destructor lets the thread empty the queue before joining it.
 */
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
    // A negative handle is refused before fstat is called.
    if (handle < 0 || ::fstat(handle, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<uint64_t> handleLinkCount(int32_t handle)
{
    struct stat st { };
    if (handle < 0 || ::fstat(handle, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_nlink);
}

bool closeFileHandle(int32_t handle)
{
    return handle >= 0 && ::close(handle) == 0;
}

SyncedCloser::~SyncedCloser()
{
    {
        std::lock_guard lock(mutex_);
        // ending_ is set under the lock so the worker cannot miss it between its check and its
        // wait.
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SyncedCloser::close(int32_t handle, std::filesystem::path folder)
{
    if (handle < 0) return;
    {
        std::lock_guard lock(mutex_);
        waiting_.emplace_back(handle, std::move(folder));
        // The worker is started under the same lock that guards the queue, so at most one thread
        // is ever created.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void SyncedCloser::drain()
{
    std::unique_lock lock(mutex_);
    // working_ is also checked, because a handle already popped from the queue may still be
    // syncing.
    changed_.wait(lock, [this] { return waiting_.empty() && !working_; });
}

void SyncedCloser::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        // This returns only once the queue is empty, so handles queued before the destructor ran
        // are still synced.
        if (waiting_.empty()) return; // ending, with nothing left
        auto [handle, folder] = std::move(waiting_.front());
        waiting_.pop_front();
        working_ = true;
        // The lock is released during the syncs so close() and drain() callers are not held up by
        // the disk.
        lock.unlock();
        ::fdatasync(handle);
        ::close(handle);
        // Syncing the folder puts the file's name in it on the disk as well as the file's data.
        if (!folder.empty()) {
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
        lock.lock();
        working_ = false;
        changed_.notify_all();
    }
}

} // namespace qz
