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
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxBytes) return false;
    try {
        bytes.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    bytes.resize(got);
    return got == size_t(st.st_size);
}

bool replaceFileBytes(const char* path, std::span<const uint8_t> bytes)
{
    if (!path || !*path) return false;
    std::string temp;
    try {
        temp = std::string(path) + ".XXXXXX";
    } catch (const std::bad_alloc&) {
        return false;
    }
    Fd f(::mkostemp(temp.data(), O_CLOEXEC));
    if (f.fd < 0) return false;
    bool ok = ::fchmod(f.fd, 0644) == 0;
    size_t put = 0;
    while (ok && put < bytes.size()) {
        const ssize_t n = ::write(f.fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            put += size_t(n);
    }
    ok = ok && ::close(f.fd) == 0;
    f.fd = -1;
    if (ok && ::rename(temp.c_str(), path) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

} // namespace qz
