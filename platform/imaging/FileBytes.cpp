/*
 * readFileBytes loads a whole regular file of limited size into memory. ReplacingFile and
 * replaceFileBytes write the new contents to a unique temporary file beside the target and rename
 * it over the target only after a successful close; on any failure the temporary file is deleted
 * and the target is left alone. Fd closes its descriptor when it leaves scope.
 */
#include "platform/imaging/FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {
namespace {

struct Fd {
    int fd;
    explicit Fd(int f)
        : fd(f)
    {
    }
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

} // namespace

bool readFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!path || !*path) return false;
    Fd f(::open(path, O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return false;
    struct stat st { };
    // Anything that is not a regular file, or is longer than maxBytes, is refused before any
    // memory is allocated.
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxBytes) return false;
    try {
        bytes.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t got = 0;
    // The loop reads until it has the size fstat gave. A file that shrank meanwhile stops at a
    // read of 0 and returns false, keeping the bytes read.
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    bytes.resize(got);
    return got == size_t(st.st_size);
}

// mkostemp replaces the six X's with unique characters and creates the file exclusively. fchmod
// then sets 0644. On any failure fd_ stays negative.
ReplacingFile::ReplacingFile(const char* path)
{
    if (!path || !*path) return;
    try {
        path_ = path;
        temp_ = path_ + ".XXXXXX";
    } catch (const std::bad_alloc&) {
        return;
    }
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) return;
    if (::fchmod(fd_, 0644) != 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
    }
}

// A file that was never committed is closed and deleted, and the target is untouched.
ReplacingFile::~ReplacingFile()
{
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
}

// fd_ is reset before the rename, so the destructor never closes it twice. A failed close skips
// the rename, and the temporary file is deleted.
bool ReplacingFile::commit()
{
    if (fd_ < 0) return false;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (closed && ::rename(temp_.c_str(), path_.c_str()) == 0) return true;
    ::unlink(temp_.c_str());
    return false;
}

// An early return after a failed write leaves the ReplacingFile destructor to delete the temporary
// file.
bool replaceFileBytes(const char* path, std::span<const uint8_t> bytes)
{
    ReplacingFile file(path);
    if (!file.open()) return false;
    size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(file.fd(), bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        put += size_t(n);
    }
    return file.commit();
}

} // namespace qz
