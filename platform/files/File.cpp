/*
 * Wraps POSIX descriptors for the File class and the free file helpers. File::open turns a
 * FileOpen mode into open flags, optionally refuses links and anything but a regular file, and
 * keeps either the descriptor or the errno of the failure. Positional reads and writes go through
 * readHandleSome, readHandleFully and writeHandleFully, which use pread and pwrite and loop over
 * partial transfers and EINTR, so no shared file offset moves. readWholeFile and writeWholeFile
 * chain open, transfer and close. The folder helpers work from open directory descriptors with
 * O_NOFOLLOW, so links on the way are not followed.
 */
#include "platform/files/File.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qz {

namespace {

// True when every byte of [offset, offset + size) can be named by an off_t. It is written as size
// <= max - offset so that the sum itself never overflows. With a 64-bit off_t, offset max - 10
// passes with size 10 and fails with size 11.
bool offsetFits(uint64_t offset, std::size_t size)
{
    constexpr auto max = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= max && size <= max - offset;
}

// A folder of the process's owner, opened (never through a link); -1 for anything else.
int openOwnFolder(int at, const char* name)
{
    // O_NOFOLLOW fails on a link at the name and O_DIRECTORY fails on anything that is not a
    // folder. The fstat check then refuses a folder that belongs to another user.
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return fd;
    ::close(fd);
    return -1;
}

// Deletes what the open folder holds by name, so that no link on the way is followed.
void emptyFolderAt(int dirFd, bool subFolders)
{
    // fdopendir takes over the descriptor it is given, and closedir closes it. A duplicate is
    // handed over so that dirFd stays open for the unlinkat calls below.
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    // All names are collected before anything is deleted, so no deletion runs while readdir is
    // still walking the same folder.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(list);
    for (const std::string& name : names) {
        // With flags 0, unlinkat removes a file or a link itself, never the link's target. Only a
        // failure with EISDIR, which a folder gives, goes on to recursion, and only when
        // subFolders is set. Any other failure leaves the entry in place without a report.
        if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno != EISDIR || !subFolders) continue;
        // The sub-folder is opened relative to the parent's descriptor with O_NOFOLLOW, so a
        // folder that was replaced by a link after the listing is not entered.
        const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        // The recursion goes as deep as the folders are nested. Once the sub-folder is empty,
        // AT_REMOVEDIR deletes it, and a failure there is ignored.
        emptyFolderAt(sub, true);
        ::close(sub);
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
}

// Each mode gives its access and creation flags. The return after the switch is reached only by a
// value outside the enum.
int openFlags(FileOpen how)
{
    switch (how) {
    case FileOpen::Read:
        return O_RDONLY;
    case FileOpen::ReadWrite:
        return O_RDWR;
    case FileOpen::Create:
        return O_WRONLY | O_CREAT;
    case FileOpen::CreateNew:
        return O_WRONLY | O_CREAT | O_EXCL;
    case FileOpen::Replace:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case FileOpen::Append:
        return O_WRONLY | O_CREAT | O_APPEND;
    }
    return O_RDONLY;
}

} // namespace

// A moved-from File is left closed with no error, so its destructor closes nothing.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , error_(std::exchange(other.error_, 0))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // The current descriptor is closed before the other's is taken. The self-check keeps a
        // self-move from closing its own handle.
        close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

File::~File()
{
    close();
}

// On failure the returned File is not open and openError holds errno. On success error_ stays 0.
File File::open(const std::filesystem::path& path, FileOpen how, FileOptions options)
{
    File file;
    // A pipe or device would hold an open for reading until a writer comes: it is opened without
    // waiting, and refused below.
    const int flags = openFlags(how) | O_CLOEXEC | (options.followLinks ? 0 : O_NOFOLLOW)
        | (options.regularOnly ? O_NONBLOCK : 0);
    // The open is retried while a signal interrupts it. createMode is used only when the flags
    // include O_CREAT.
    int fd;
    do
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(options.createMode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        file.error_ = errno;
        return file;
    }
    file.fd_ = fd;
    // The file was opened non-blocking, so a pipe cannot stall the open. fstat then checks that it
    // is a regular file no longer than maxSize; for example, a 101-byte file with maxSize 100
    // gives EFBIG. After the checks, O_NONBLOCK is cleared again.
    if (options.regularOnly) {
        struct stat st { };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // close puts fd_ back to -1, so isOpen reports false. error_ is set afterwards so that
            // it holds the refusal's code.
            file.close();
            file.error_ = EINVAL;
            return file;
        }
        if (static_cast<uint64_t>(st.st_size) > options.maxSize) {
            file.close();
            file.error_ = EFBIG;
            return file;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return file;
}

// A closed File has fd_ at -1, which makes each helper fail at once.
bool File::readAt(uint64_t offset, std::span<uint8_t> data) const
{
    return readHandleFully(fd_, offset, data);
}

ReadSome File::readSomeAt(uint64_t offset, std::span<uint8_t> data) const
{
    return readHandleSome(fd_, offset, data);
}

bool File::writeAt(uint64_t offset, std::span<const uint8_t> data)
{
    return writeHandleFully(fd_, offset, data);
}

// A plain write with no offset: with O_APPEND the kernel puts each write at the current end. A
// write of zero bytes counts as a failure, so the loop cannot spin.
bool File::append(std::span<const uint8_t> data)
{
    if (fd_ < 0) return false;
    while (!data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data = data.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The size is taken from fstat at each call; it is nullopt when the File is closed or fstat fails.
std::optional<uint64_t> File::size() const
{
    struct stat st { };
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool File::close()
{
    if (fd_ < 0) return false;
    // Linux frees the descriptor even when close reports an error: it is never retried.
    return ::close(std::exchange(fd_, -1)) == 0;
}

// A short count counts as a failure even without an error. Asking for 10 bytes where only 6 remain
// gives bytes 6 and false.
bool readHandleFully(int fd, uint64_t offset, std::span<uint8_t> data)
{
    if (fd < 0 || !offsetFits(offset, data.size())) return false;
    const ReadSome got = readHandleSome(fd, offset, data);
    return !got.failed && got.bytes == data.size();
}

// A bad handle or range gives {0, true}. Each pread continues at offset + bytes. A return of 0
// (end of file) stops the loop without setting failed. An error stops it with failed set and keeps
// the bytes already read.
ReadSome readHandleSome(int fd, uint64_t offset, std::span<uint8_t> data)
{
    if (fd < 0 || !offsetFits(offset, data.size())) return { 0, true };
    ReadSome got;
    while (got.bytes < data.size()) {
        const ssize_t n = ::pread(
            fd, data.data() + got.bytes, data.size() - got.bytes, static_cast<off_t>(offset + got.bytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) got.failed = true;
        if (n <= 0) break;
        got.bytes += static_cast<std::size_t>(n);
    }
    return got;
}

// Both the span and the offset advance by n, so the next pwrite continues where the last one
// stopped. A write of zero bytes counts as a failure.
bool writeHandleFully(int fd, uint64_t offset, std::span<const uint8_t> data)
{
    if (fd < 0 || !offsetFits(offset, data.size())) return false;
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data = data.subspan(static_cast<std::size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// The size first reported is read in one piece. Only when that read fills the buffer exactly does
// reading go on in 4096-byte chunks, until a read returns nothing or the limit is reached. The
// final resize trims the buffer if the file shrank. A read failure is not reported: the bytes read
// up to that point are returned.
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path, FileOptions options)
{
    const File file = File::open(path, FileOpen::Read, options);
    if (!file.isOpen()) return std::nullopt;
    std::vector<uint8_t> bytes;
    // The limit applies only with regularOnly, the same case in which File::open checks maxSize.
    const uint64_t limit = options.regularOnly ? options.maxSize : UINT64_MAX;
    // The size is a first guess only: the file may grow or shrink while it is read.
    bytes.resize(static_cast<std::size_t>(std::min(file.size().value_or(0), limit)));
    std::size_t got = file.readSomeAt(0, bytes).bytes;
    if (got == bytes.size()) {
        std::array<uint8_t, 4096> more {};
        // Each chunk is capped at limit - got, so the total never passes the limit. With limit
        // 5000 and got 4500, the next request is for 500 bytes.
        for (std::size_t n; got < limit
             && (n = file.readSomeAt(got,
                             std::span(more).first(
                                 static_cast<std::size_t>(std::min<uint64_t>(more.size(), limit - got))))
                         .bytes)
                 > 0;
             got += n)
            bytes.insert(bytes.end(), more.begin(), more.begin() + static_cast<std::ptrdiff_t>(n));
    }
    bytes.resize(got);
    return bytes;
}

// Append writes through append; every other mode writes from offset 0. close runs even after a
// failed write, and its result counts too.
bool writeWholeFile(
    const std::filesystem::path& path, FileOpen how, std::span<const uint8_t> data, FileOptions options)
{
    File file = File::open(path, how, options);
    if (!file.isOpen()) return false;
    const bool written = how == FileOpen::Append ? file.append(data) : file.writeAt(0, data);
    return file.close() && written;
}

// The path is built up one part at a time, and each missing folder is made. EEXIST is accepted, so
// a folder that appears meanwhile is no failure. The final check catches a name that exists but is
// not a folder.
bool createFolders(const std::filesystem::path& dir, uint32_t mode)
{
    std::error_code ec;
    if (dir.empty()) return false;
    if (std::filesystem::is_directory(dir, ec)) return true;
    std::filesystem::path made;
    for (const auto& part : dir) {
        made /= part;
        if (std::filesystem::is_directory(made, ec)) continue;
        if (::mkdir(made.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    return std::filesystem::is_directory(dir, ec);
}

// The loop makes at most two attempts. If the first finds a link in the folder's place, the link
// is unlinked and the second attempt makes the folder and opens it. fchmod through the open
// descriptor sets 0700 whatever the umask or the folder's earlier mode. If both attempts fail, the
// result is false.
bool makeOwnerOnlyFolder(const std::filesystem::path& dir)
{
    if (dir.empty()) return false;
    const std::filesystem::path parent = dir.parent_path();
    if (!parent.empty() && !createFolders(parent, kOwnerOnlyFolderMode)) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::mkdir(dir.c_str(), kOwnerOnlyFolderMode) != 0 && errno != EEXIST) return false;
        const int fd = openOwnFolder(AT_FDCWD, dir.c_str());
        if (fd >= 0) {
            const bool done = ::fchmod(fd, kOwnerOnlyFolderMode) == 0;
            ::close(fd);
            return done;
        }
        // A link in the folder's place goes, and the folder is made; anything else is refused.
        struct stat st { };
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || ::unlink(dir.c_str()) != 0) return false;
    }
    return false;
}

// lstat does not follow a link at dir. 077 covers every group and other permission bit.
bool isOwnerOnlyFolder(const std::filesystem::path& dir)
{
    struct stat st { };
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

// The result is true once the folder could be opened, even when some entries in it could not be
// deleted.
bool emptyOwnFolder(const std::filesystem::path& dir, bool subFolders)
{
    const int fd = openOwnFolder(AT_FDCWD, dir.c_str());
    if (fd < 0) return false;
    emptyFolderAt(fd, subFolders);
    ::close(fd);
    return true;
}

// unlink is tried first. A missing name gives false with ec cleared. A folder makes unlink fail
// with EISDIR on Linux or EPERM per POSIX, and such a name goes to std::filesystem::remove, which
// sets ec when the folder is not empty. Any other errno is stored in ec.
bool removeFileNamed(const std::string& path, std::error_code& ec)
{
    ec.clear();
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    // A folder: std::filesystem deletes it when it is empty.
    if (errno == EISDIR || errno == EPERM) return std::filesystem::remove(path, ec);
    ec.assign(errno, std::generic_category());
    return false;
}

} // namespace qz
