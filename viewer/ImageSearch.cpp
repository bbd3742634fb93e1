#include "viewer/ImageSearch.h"

#include "shared/OleDate.h"
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"
#include "viewer/qzCalendario.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qz {

SearchCameras SearchCameras::fromRows(const std::array<uint8_t, 32>& order, const std::array<bool, 32>& ticked)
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

std::vector<std::string> listDayImageFiles(const std::filesystem::path& folder, int32_t dayNumber,
                                           uint8_t recordingType)
{
    char pattern[40];
    std::snprintf(pattern, sizeof pattern, "IMG_?????????_%d%s", dayNumber, recordingTypeExtension(recordingType));
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return names;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (matchFileNamePattern(pattern, name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<int32_t> lastWriteTimeOfDay(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto ft = std::filesystem::last_write_time(file, ec);
    if (ec) return std::nullopt;
    const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(ft));
    const DateTime t = localDateTime(sys);
    return t.hour * 3600 + t.minute * 60 + t.second;
}

uint8_t fileKindOfName(const std::string& fileName)
{
    const std::string ext = fileName.size() > 20 ? fileName.substr(20, 4) : std::string();
    std::string up;
    for (char c : ext) up += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (up == "HRR_") return KindHrrMark;
    if (up == "SNS") return KindSns;
    if (up == "SNS_") return KindSnsMark;
    return KindHrr;
}

int32_t ImageSearch::qzSearchImages()
{
    const std::vector<std::string> files = listDayImageFiles(range_.folder, range_.dayNumber, range_.recordingType);
    fileCount_ = files.size();
    filesOpened_ = 0;
    int32_t count = 0;
    // Files whose last image is older than the start hold nothing of the range: skip them
    // without opening them.
    searchFileIndex_ = 0;
    while (searchFileIndex_ < fileCount_) {
        const auto written = lastWriteTimeOfDay(range_.folder / files[searchFileIndex_]);
        if (!written || *written >= range_.startTimeOfDay) break;
        ++searchFileIndex_;
    }
    for (; searchFileIndex_ < fileCount_; ++searchFileIndex_) count += qzIndexImageFile(files[searchFileIndex_]);
    return count;
}

namespace {

// Reads up to `out.size()` bytes from the start of a file, shared for reading; the number read,
// or nothing when the file cannot be opened or read.
std::optional<size_t> readFileStart(const std::filesystem::path& path, std::span<uint8_t> out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return got;
}

}  // namespace

int32_t ImageSearch::qzIndexImageFile(const std::string& fileName)
{
    if (results_.full()) return 0;
    std::array<uint8_t, kImageIndexSize> index {};
    ++filesOpened_;
    const auto got = readFileStart(range_.folder / fileName, index);
    if (!got) return 0;
    const auto head = ImageFileHead::decode(index);
    if (!head || !head->countValid()) return 0;
    // A short file holds only the entries it has whole.
    const int whole = *got < kImageFileHeadSize ? 0 : static_cast<int>((*got - kImageFileHeadSize) / kImageEntrySize);
    const int count = std::min<int>(head->count, whole);
    if (count < 1) return 0;

    const auto secondsOf = [&](int n) { return oleDateSeconds(imageEntryAt(index, n)->time); };
    const auto first = secondsOf(0), last = secondsOf(count - 1);
    if (first && last) {
        if (range_.start >= *first) {
            if (range_.start > *last) return 0;
        } else if (range_.end < *first) {
            // This file and every later one begin after the range.
            searchFileIndex_ = fileCount_;
            return 0;
        }
    }

    const auto parts = parseImageFileName(fileName);
    const int32_t fileNumber = parts ? static_cast<int32_t>(parts->number) : 0;
    const uint8_t kind = fileKindOfName(fileName);
    int32_t added = 0;
    for (int n = 0; n < count; ++n) {
        const ImageEntry e = *imageEntryAt(index, n);
        if (e.camera < 1 || e.camera > 32 || !cameras_.searched[e.camera]) continue;
        const auto t = oleDateSeconds(e.time);
        if (!t || *t < range_.start || *t > range_.end) continue;
        results_.append(ResultRecord {fileNumber, static_cast<int16_t>(n + 1), e.camera, kind, e.time});
        ++added;
        if (results_.full()) break;
    }
    return added;
}

}  // namespace qz
