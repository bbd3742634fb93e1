// Reading, writing and measuring a file through a handle of _qzCreateFile_Msc: each call names
// its own position, so no shared file pointer moves under another reader or writer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>

namespace qz {

// Writes all the bytes at the offset; false when not all could be written.
bool writeHandleAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data);

// Reads exactly data.size() bytes from the offset; false on an error or a short read.
bool readHandleAt(int32_t handle, uint64_t offset, std::span<uint8_t> data);

// The file's size in bytes; nothing for a handle that is not open.
std::optional<uint64_t> handleSize(int32_t handle);

// The names the file still has in its folders: 0 once every one was deleted; nothing for a handle
// that is not open.
std::optional<uint64_t> handleLinkCount(int32_t handle);

// Closes the handle; false when it was not open.
bool closeFileHandle(int32_t handle);

// Closes handles once their files' data, and the names in their folders, are on the disk, on a
// thread of its own (started with the first), so that the caller goes on writing meanwhile.
// Ended, it first finishes what it was given.
class SyncedCloser {
public:
    SyncedCloser() = default;
    ~SyncedCloser();
    SyncedCloser(const SyncedCloser&) = delete;
    SyncedCloser& operator=(const SyncedCloser&) = delete;

    void close(int32_t handle, std::filesystem::path folder);
    // Waits until every handle given so far is synced and closed.
    void drain();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int32_t, std::filesystem::path>> waiting_;
    bool working_ = false; // one is being synced
    bool ending_ = false;
    std::thread thread_;
};

} // namespace qz
