// Files as the programs use them: opened for reading or writing, read and written at named
// positions (no shared file pointer moves under another reader), measured, and closed with the
// handle. A caller that takes a file name from a folder others can write to refuses links, and
// one that keeps records in place refuses anything but a regular file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace qz {

enum class FileOpen {
    Read, // an existing file, for reading
    ReadWrite, // an existing file, for reading and writing
    Create, // for writing; created when missing, kept as it is otherwise
    CreateNew, // for writing; fails when the name exists (a link included)
    Replace, // for writing; created when missing, emptied otherwise
    Append, // every write goes to the end; created when missing
};

struct FileOptions {
    bool followLinks = true; // false: a link as the last part of the name is refused
    bool regularOnly = false; // true: a folder, device or pipe is refused, without waiting on it
    // With regularOnly: a file longer than this is refused (EFBIG), and readWholeFile reads no
    // further.
    uint64_t maxSize = UINT64_MAX;
    uint32_t createMode = 0666; // permissions of a file it creates, less the process's umask
};

// What a read of up to some bytes got: the bytes before the file's end, or before a read that
// failed.
struct ReadSome {
    std::size_t bytes = 0;
    bool failed = false;
};

class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    static File open(const std::filesystem::path& path, FileOpen how, FileOptions options = {});

    bool isOpen() const { return fd_ >= 0; }
    // errno of a failed open (EACCES, ELOOP, ...); 0 once open.
    int openError() const { return error_; }

    // Exactly data.size() bytes from the offset; false on an error or when the file ends first.
    bool readAt(uint64_t offset, std::span<uint8_t> data) const;
    // Up to data.size() bytes from the offset, fewer where the file ends or a read fails.
    ReadSome readSomeAt(uint64_t offset, std::span<uint8_t> data) const;
    // All the bytes at the offset; false when not all could be written.
    bool writeAt(uint64_t offset, std::span<const uint8_t> data);
    // All the bytes at the end of a file opened with FileOpen::Append.
    bool append(std::span<const uint8_t> data);
    std::optional<uint64_t> size() const;
    // False when it was not open or the system reported a failure on closing.
    bool close();

private:
    int fd_ = -1;
    int error_ = 0;
};

// Reads or writes through a handle the caller keeps open (as the file routines' handle numbers
// are): the loops over partial transfers and interruptions that File uses.
bool readHandleFully(int fd, uint64_t offset, std::span<uint8_t> data);
ReadSome readHandleSome(int fd, uint64_t offset, std::span<uint8_t> data);
bool writeHandleFully(int fd, uint64_t offset, std::span<const uint8_t> data);

// The whole file, as far as it could be read and no further than options.maxSize; nothing when
// it cannot be opened.
std::optional<std::vector<uint8_t>> readWholeFile(
    const std::filesystem::path& path, FileOptions options = {});
// Writes the bytes as the whole file (FileOpen::Replace, ::CreateNew) or at its end
// (FileOpen::Append), closing it; false when any step failed.
bool writeWholeFile(
    const std::filesystem::path& path, FileOpen how, std::span<const uint8_t> data, FileOptions options = {});

// What a program keeps for itself (its settings, address book, logs, a server's files it
// received) is created for its owner alone, whatever the umask: a umask only takes bits away.
constexpr uint32_t kOwnerOnlyFileMode = 0600;
constexpr uint32_t kOwnerOnlyFolderMode = 0700;

// Makes each missing folder of the path with the mode (less the umask); folders that exist are
// left as they are. True when the path names a folder afterwards.
bool createFolders(const std::filesystem::path& dir, uint32_t mode = kOwnerOnlyFolderMode);
// createFolders for the folders above it, then the folder itself made the owner's alone, however
// it was made before: a link in its place is removed and the folder made, never followed. False
// when the path names something else afterwards: a folder of another user, a file.
bool makeOwnerOnlyFolder(const std::filesystem::path& dir);
// A folder that only the process's user may enter or change: no link, that user's, with no bits
// for the group or others.
bool isOwnerOnlyFolder(const std::filesystem::path& dir);
// Deletes what a folder of the process's owner holds: its files (a link counts as one), and with
// subFolders its sub-folders with all they hold. No link is followed on the way, the folder's own
// name included. False, with nothing deleted, when the path names no folder of the owner.
bool emptyOwnFolder(const std::filesystem::path& dir, bool subFolders);

// Deletes what has the name (a file, or an empty folder), as a name pattern deletes: false with no
// error when nothing has it. The path is taken as it stands, unparsed, for deletions by the thousand.
bool removeFileNamed(const std::string& path, std::error_code& ec);

} // namespace qz
