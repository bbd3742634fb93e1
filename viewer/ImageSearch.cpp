#include "viewer/ImageSearch.h"

#include "platform/files/File.h"
#include "shared/OleDate.h"
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"
#include "viewer/FolderNames.h"
#include "viewer/qzCalendario.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::viewer {

SearchCameras SearchCameras::fromRows(
    const std::array<uint8_t, 32>& order, const std::array<bool, 32>& ticked)
{
    SearchCameras c;
    for (int r = 0; r < 32; ++r) {
        if (!ticked[static_cast<size_t>(r)]) continue;
        const uint8_t m = order[static_cast<size_t>(r)];
        if (m < 1 || m > 32) continue;
        c.cameraToPicture[m] = c.count;
        c.pictureToCamera[static_cast<size_t>(c.count)] = m;
        c.searched[m] = true;
        ++c.count;
    }
    return c;
}

namespace {

// The folder's image files of the day, listed from its descriptor.
std::vector<std::string> listDayImageFiles(int folderFd, int32_t dayNumber, uint8_t recordingType)
{
    char pattern[40];
    std::snprintf(
        pattern, sizeof pattern, "IMG_?????????_%d%s", dayNumber, recordingTypeExtension(recordingType));
    std::vector<std::string> names;
    forEachFolderName(folderFd, [&](std::string_view name) {
        if (matchFileNamePattern(pattern, name)) names.emplace_back(name);
    });
    std::sort(names.begin(), names.end());
    return names;
}

// The last write of a file of the folder as a local time of day in whole seconds; nothing when
// unknown.
std::optional<int32_t> lastWriteTimeOfDay(int folderFd, const char* name)
{
    struct stat st { };
    if (::fstatat(folderFd, name, &st, 0) != 0) return std::nullopt;
    const auto sys = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    const DateTime t = localDateTime(sys);
    return t.hour * 3600 + t.minute * 60 + t.second;
}

} // namespace

std::vector<std::string> listDayImageFiles(
    const std::filesystem::path& folder, int32_t dayNumber, uint8_t recordingType)
{
    const int fd = openFolder(folder);
    auto names = listDayImageFiles(fd, dayNumber, recordingType);
    if (fd >= 0) ::close(fd);
    return names;
}

uint8_t fileKindOfName(const std::string& fileName)
{
    const std::string ext = fileName.size() > 20 ? fileName.substr(20, 4) : std::string();
    std::string up;
    for (char c : ext)
        up += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (up == "HRR_") return KindHrrMark;
    if (up == "SNS") return KindSns;
    if (up == "SNS_") return KindSnsMark;
    return KindHrr;
}

namespace {

// Reads up to `out.size()` bytes from the start of a file of the folder, opened for reading only,
// so that the station may go on writing it; the number read, or nothing when the file cannot be
// opened or read. Only a regular file is read: a pipe or device of an image file's name is
// opened without waiting for a writer, and passed over.
std::optional<size_t> readFileStart(int folderFd, const char* name, std::span<uint8_t> out)
{
    if (folderFd < 0) return std::nullopt;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const ReadSome got = readHandleSome(fd, 0, out);
    ::close(fd);
    if (got.failed) return std::nullopt;
    return got.bytes;
}

// A little-endian float64 field.
double loadDouble(const uint8_t* p)
{
    uint64_t bits;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, p, sizeof bits);
    } else {
        bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | p[i];
    }
    return std::bit_cast<double>(bits);
}

// Whether a time near an edge of the range, within a millisecond of it, rounds to a second inside
// it.
bool roundsIntoRange(double time, const SearchRange& range)
{
    const auto t = oleDateSeconds(time);
    return t && *t >= range.start && *t <= range.end;
}

} // namespace

// Files are opened relative to the folder, which is looked up once for the search.
class FolderFiles {
public:
    explicit FolderFiles(const std::filesystem::path& folder)
        : fd(openFolder(folder))
    {
    }
    ~FolderFiles()
    {
        if (fd >= 0) ::close(fd);
    }
    FolderFiles(const FolderFiles&) = delete;
    FolderFiles& operator=(const FolderFiles&) = delete;
    const int fd; // the folder, or -1 when it cannot be opened
    std::vector<std::string> names;
};

int32_t ImageSearch::qzSearchImages()
{
    files_ = std::make_shared<FolderFiles>(range_.folder);
    files_->names = listDayImageFiles(files_->fd, range_.dayNumber, range_.recordingType);
    const auto& files = files_->names;
    fileCount_ = files.size();
    filesOpened_ = 0;
    int32_t count = 0;
    // Files whose last image is older than the start hold nothing of the range (the recorder begins
    // a new file when the clock goes back, so the times in a file rise, and its last write is that
    // of its last image): skip them without opening them.
    searchFileIndex_ = 0;
    while (searchFileIndex_ < fileCount_) {
        const auto written = lastWriteTimeOfDay(files_->fd, files[searchFileIndex_].c_str());
        if (!written || *written >= range_.startTimeOfDay) break;
        ++searchFileIndex_;
    }
    for (; searchFileIndex_ < fileCount_; ++searchFileIndex_)
        count += indexFile(static_cast<int32_t>(searchFileIndex_));
    return count;
}

IndexOutcome indexImageIndex(std::span<const uint8_t> index, const std::string& fileName,
    const SearchCameras& cameras, const SearchRange& range, ResultBlock& results)
{
    IndexOutcome outcome;
    if (results.full()) return outcome;
    const auto head = ImageFileHead::decode(index);
    if (!head || !head->countValid()) return outcome;
    // A short file holds only the entries it has whole.
    const size_t whole
        = index.size() < kImageFileHeadSize ? 0 : (index.size() - kImageFileHeadSize) / kImageEntrySize;
    const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(head->count), whole));
    if (count < 1) return outcome;

    // Every entry is looked at: the clock set back can give a file, and the files of a day, times
    // in any order, so neither a file's first and last times nor its place in the list bound the
    // times it holds.
    const auto parts = parseImageFileName(fileName);
    const int32_t fileNumber = parts ? static_cast<int32_t>(parts->number) : 0;
    const uint8_t kind = fileKindOfName(fileName);
    // An image time well inside (or well outside) the range rounds to a second inside (or
    // outside) it whatever the rounding; only times within a millisecond of a rounding edge are
    // rounded exactly. The bounds are in days, as the times are; a range lies after 1899, where
    // an OLE date counts forward, and every earlier time falls below it on both reckonings.
    constexpr double day = 86400.0, edge = 0.5, slack = 1e-3;
    const double insideFrom = (static_cast<double>(range.start) - edge + slack) / day;
    const double insideTo = (static_cast<double>(range.end) + edge - slack) / day;
    const double outsideBelow = (static_cast<double>(range.start) - edge - slack) / day;
    const double outsideAbove = (static_cast<double>(range.end) + edge + slack) / day;
    // Each match is written whole, camera and time as the file gave them; a block that fills up
    // takes the first matches only. A time near an edge of the range is written too, marked, and
    // decided after the loop, which then calls nothing and keeps what it needs in registers.
    const std::span<ResultRecord> out = results.space(count);
    ResultRecord* next = out.data();
    ResultRecord* const end = out.data() + out.size();
    const uint8_t* entry = index.data() + kImageFileHeadSize;
    std::array<uint64_t, (kImageEntryCount + 63) / 64> nearEdge {}; // by place in `out`
    int n = 0;
    for (;;) {
        // Each entry writes one record at most: as many as the room holds are read with no look at
        // the room.
        const int stop = n + static_cast<int>(std::min<ptrdiff_t>(count - n, end - next));
        if (n >= stop) break;
        bool marked = false;
        for (; n < stop; ++n, entry += kImageEntrySize) {
            const uint8_t camera = entry[0];
            if (camera > 32 || !cameras.searched[camera]) continue; // 0 and 33..63 are never searched
            const double time = loadDouble(entry + 4);
            if (!(time > insideFrom && time < insideTo)) {
                if (!(time > outsideBelow && time < outsideAbove)) continue;
                const auto place = static_cast<size_t>(next - out.data());
                nearEdge[place / 64] |= uint64_t { 1 } << (place % 64);
                marked = true;
            }
            *next++ = ResultRecord { fileNumber, static_cast<int16_t>(n + 1), camera, kind, time };
        }
        if (!marked) continue;
        // Those outside are taken out; with the block full, the entries left may fill the room.
        ResultRecord* kept = out.data();
        for (ResultRecord* r = out.data(); r != next; ++r) {
            const auto place = static_cast<size_t>(r - out.data());
            const bool near = (nearEdge[place / 64] >> (place % 64) & 1) != 0;
            if (near && !roundsIntoRange(r->time, range)) continue;
            *kept++ = *r;
        }
        next = kept;
        nearEdge = {};
    }
    const auto added = static_cast<size_t>(next - out.data());
    results.commit(static_cast<int32_t>(added));
    outcome.added = static_cast<int32_t>(added);
    return outcome;
}

int32_t ImageSearch::indexFile(int32_t file)
{
    if (results_.full()) return 0;
    ++filesOpened_;
    const std::string& fileName = files_->names[static_cast<size_t>(file)];
    const auto got = readFileStart(files_->fd, fileName.c_str(), index_);
    if (!got) return 0;
    return indexImageIndex(
        std::span<const uint8_t>(index_.data(), *got), fileName, cameras_, range_, results_)
        .added;
}

} // namespace qz::viewer
