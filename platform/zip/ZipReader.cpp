/*
 * Copies an archive into memory, opens it with libzip from that copy, and extracts chosen entries
 * into one folder in three passes. First every entry is checked: flat name, no case-folded
 * duplicate, plain file, not encrypted, declared size. Next the wanted entries are read whole or
 * cut to their head, under per-entry and total caps. Only then are files created through one
 * descriptor of the folder. open must succeed before extract, and any refusal removes the files
 * this call created.
 */
#include "platform/zip/ZipReader.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace qz {

namespace {

// Folds only ASCII a to z; bytes of other characters, such as accented Windows-1252 letters,
// compare as they are.
char foldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameNameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return foldAscii(x) == foldAscii(y);
    });
}

std::string foldedName(std::string_view name)
{
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), foldAscii);
    return out;
}

// A folder, a link or a device announced by the entry's attributes.
bool isSpecialEntry(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // An entry whose attributes cannot be read is treated as special, which refuses the whole
    // archive.
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return true;
    constexpr zip_uint32_t kDosDirectory = 0x10;
    if (attributes & kDosDirectory) return true;
    if (opsys == ZIP_OPSYS_UNIX) {
        // Unix archivers keep the file mode in the upper 16 bits; a link gives S_IFLNK and is
        // refused, while a type of 0 (no mode recorded) passes.
        const zip_uint32_t type = (attributes >> 16) & S_IFMT;
        if (type != 0 && type != S_IFREG) return true;
    }
    return false;
}

class Fd {
public:
    explicit Fd(int fd = -1)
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

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Any other error, or a write of zero bytes, ends with false so the loop cannot spin; a
        // short write only advances done.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Tested byte by byte: ':' shuts out drive letters and backslash the Windows separator, while
// bytes of 0x80 and up pass.
bool isFlatEntryName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

// archive, when not null, reads from bytes through a source created with freep 0, so bytes must
// stay unchanged until the archive is discarded.
struct ZipReader::State {
    std::vector<uint8_t> bytes;
    zip_t* archive = nullptr;
};

ZipReader::ZipReader()
    : state_(std::make_unique<State>())
{
}

ZipReader::~ZipReader()
{
    close();
}

bool ZipReader::open(std::span<const uint8_t> archive)
{
    close();
    // libzip takes an empty buffer for a new, empty archive; nothing was received here.
    if (archive.empty()) return false;
    state_->bytes.assign(archive.begin(), archive.end());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(state_->bytes.data(), state_->bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    state_->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!state_->archive) {
        // On failure the source stays with the caller and is freed here; on success the archive
        // owns it.
        zip_source_free(source);
        state_->bytes.clear();
        return false;
    }
    return true;
}

bool ZipReader::isOpen() const
{
    return state_->archive != nullptr;
}

void ZipReader::close()
{
    if (state_->archive) zip_discard(state_->archive);
    state_->archive = nullptr;
    state_->bytes.clear();
}

ZipExtractResult ZipReader::extract(
    const std::filesystem::path& folder, std::span<const ZipEntryRule> rules, uint64_t totalCap)
{
    ZipExtractResult result;
    zip_t* za = state_->archive;
    if (!za) return result;

    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) {
        result.status = ZipStatus::Unreadable;
        return result;
    }

    // Every entry is checked before anything is written.
    struct Wanted {
        zip_uint64_t index;
        const ZipEntryRule* rule;
    };
    std::vector<Wanted> wanted;
    std::vector<std::string> seen;
    auto refuse = [&](ZipStatus status, std::string entry) {
        result.status = status;
        result.entry = std::move(entry);
        result.extracted.clear();
        return result;
    };
    // Every entry is walked, not only wanted ones, so one unsafe or special entry anywhere refuses
    // the whole archive.
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
        if (!raw) return refuse(ZipStatus::Unreadable, {});
        const std::string name(raw);
        if (!isFlatEntryName(name)) return refuse(ZipStatus::UnsafeName, name);
        std::string folded = foldedName(name);
        // Names are compared after folding, so "Data.TXT" and "data.txt" count as one name given
        // twice.
        if (std::find(seen.begin(), seen.end(), folded) != seen.end())
            return refuse(ZipStatus::Duplicate, name);
        seen.push_back(std::move(folded));
        if (isSpecialEntry(za, i)) return refuse(ZipStatus::SpecialEntry, name);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0) return refuse(ZipStatus::Unreadable, name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return refuse(ZipStatus::Encrypted, name);
        const auto rule = std::find_if(
            rules.begin(), rules.end(), [&](const ZipEntryRule& r) { return sameNameNoCase(r.name, name); });
        if (rule == rules.end()) continue;
        // The declared size refuses early without decompressing; the read loop enforces the cap
        // again on the bytes actually produced.
        if (!rule->keepHead && (st.valid & ZIP_STAT_SIZE) && st.size > rule->maxSize)
            return refuse(ZipStatus::TooLarge, name);
        wanted.push_back({ i, &*rule });
    }

    // Read the wanted entries whole, or their heads, before creating any file.
    std::vector<std::vector<uint8_t>> contents;
    uint64_t total = 0;
    for (const Wanted& w : wanted) {
        const std::string name = zip_get_name(za, w.index, ZIP_FL_ENC_RAW);
        zip_file_t* file = zip_fopen_index(za, w.index, 0);
        if (!file) return refuse(ZipStatus::Unreadable, name);
        std::vector<uint8_t> data;
        uint8_t chunk[16384];
        bool failed = false;
        bool tooLarge = false;
        for (;;) {
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0) break;
            // data never exceeds maxSize, so room cannot wrap. With maxSize 20000, a first chunk
            // of 16384 leaves room 3616. A second full chunk exceeds that, so a head keeps 3616
            // more bytes and stops, while a whole entry is refused.
            const uint64_t room = w.rule->maxSize - data.size();
            if (static_cast<uint64_t>(n) > room) {
                if (w.rule->keepHead)
                    data.insert(data.end(), chunk, chunk + room);
                else
                    tooLarge = true;
                break;
            }
            data.insert(data.end(), chunk, chunk + n);
        }
        zip_fclose(file);
        if (tooLarge) return refuse(ZipStatus::TooLarge, name);
        if (failed) return refuse(ZipStatus::Unreadable, name);
        total += data.size();
        if (total > totalCap) return refuse(ZipStatus::TotalTooLarge, name);
        contents.push_back(std::move(data));
    }

    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return refuse(ZipStatus::WriteFailed, {});
    std::vector<std::string> written;
    auto undo = [&] {
        for (const std::string& n : written)
            ::unlinkat(dir.get(), n.c_str(), 0);
    };
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        // The file takes the rule's spelling of the name, not the entry's: entry "DATA.TXT" under
        // rule "data.txt" is written as data.txt.
        const std::string name(wanted[k].rule->name);
        const Fd out(
            ::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            undo();
            return refuse(ZipStatus::WriteFailed, name);
        }
        // Recorded before writing, so a failed write also removes its partial file.
        written.push_back(name);
        if (!writeAll(out.get(), contents[k])) {
            undo();
            return refuse(ZipStatus::WriteFailed, name);
        }
    }
    result.status = ZipStatus::Ok;
    result.extracted = std::move(written);
    return result;
}

} // namespace qz
