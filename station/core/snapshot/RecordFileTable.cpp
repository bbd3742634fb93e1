/*
 * Holds Files in an array indexed by handle 1..16, leaving slot 0 unused. Every file is opened
 * without following links and only when it is a regular file. Reads and writes go to the File at a
 * given offset. Every method ignores handles outside the range.
 */
#include "station/core/snapshot/RecordFileTable.h"

#include <cerrno>

namespace qz::inline station {

namespace {

// The server's files are records kept in place: a pipe, device or folder in a file's place is
// refused, never waited on.
constexpr FileOptions kNoLinks {
    .followLinks = false, .regularOnly = true, .createMode = kOwnerOnlyFileMode
};

} // namespace

RecordFileTable::RecordFileTable() = default;

RecordFileTable::~RecordFileTable() = default;

bool RecordFileTable::create(const std::filesystem::path& path)
{
    // Only whether the open succeeded is returned; the File is not kept in the table.
    return File::open(path, FileOpen::Create, kNoLinks).isOpen();
}

bool RecordFileTable::open(int handle, const std::filesystem::path& path)
{
    if (handle < 1 || handle > kHandles) return false;
    // Closing first means a failed open leaves the number empty rather than still holding the old
    // file.
    close(handle);
    File file = File::open(path, FileOpen::ReadWrite, kNoLinks);
    // Falls back to read-only only for permission denied or a read-only filesystem. Any other
    // error, such as a missing file, fails the open.
    if (!file.isOpen() && (file.openError() == EACCES || file.openError() == EROFS))
        file = File::open(path, FileOpen::Read, kNoLinks);
    if (!file.isOpen()) return false;
    files_[static_cast<std::size_t>(handle)] = std::move(file);
    return true;
}

void RecordFileTable::close(int handle)
{
    if (handle < 1 || handle > kHandles) return;
    files_[static_cast<std::size_t>(handle)].close();
}

void RecordFileTable::closeAll()
{
    for (int h = 1; h <= kHandles; ++h)
        close(h);
}

bool RecordFileTable::isOpen(int handle) const
{
    return handle >= 1 && handle <= kHandles && files_[static_cast<std::size_t>(handle)].isOpen();
}

std::size_t RecordFileTable::readAt(int handle, uint64_t offset, std::span<uint8_t> buffer) const
{
    if (!isOpen(handle)) return 0;
    // readSomeAt may stop early; .bytes is the count actually read.
    return files_[static_cast<std::size_t>(handle)].readSomeAt(offset, buffer).bytes;
}

bool RecordFileTable::writeAt(int handle, uint64_t offset, std::span<const uint8_t> bytes)
{
    return isOpen(handle) && files_[static_cast<std::size_t>(handle)].writeAt(offset, bytes);
}

} // namespace qz::station
