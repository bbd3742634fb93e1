#include "viewer/RecordedImage.h"

#include "shared/recfiles/ImageFile.h"

#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::viewer {

namespace {

class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool readAt(int fd, uint64_t offset, std::span<uint8_t> out)
{
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::optional<RecordedImage> readRecordedImage(
    const std::filesystem::path& file, int entryNumber, uint8_t camera, std::span<uint8_t> buffer)
{
    if (entryNumber < 1 || entryNumber > kImageEntryCount) return std::nullopt;
    const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);

    std::array<uint8_t, kImageFileHeadSize> headBytes {};
    if (!readAt(fd.get(), 0, headBytes)) return std::nullopt;
    const auto head = ImageFileHead::decode(headBytes);
    if (!head || !head->countValid() || entryNumber > head->count) return std::nullopt;

    std::array<uint8_t, kImageEntrySize> entryBytes {};
    if (!readAt(fd.get(), imageEntryOffset(entryNumber - 1), entryBytes)) return std::nullopt;
    const auto entry = ImageEntry::decode(entryBytes);
    if (!entry || entry->camera < 1 || entry->camera > 32 || entry->camera != camera) return std::nullopt;
    if (!entry->dataWithin(fileSize) || entry->size > buffer.size()) return std::nullopt;
    if (!readAt(fd.get(), entry->offset, buffer.first(entry->size))) return std::nullopt;
    return RecordedImage { entry->camera, entry->size };
}

} // namespace qz::viewer
