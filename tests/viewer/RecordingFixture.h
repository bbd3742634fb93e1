// Recording folders written the way the station writes them, for the viewer's tests: image
// files with head, index and pictures, VIEW.SYS, and chosen last-write times.
#pragma once

#include "shared/OleDate.h"
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"
#include "shared/recfiles/ViewFile.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qz::test {

namespace fs = std::filesystem;

struct FixtureImage {
    uint8_t camera = 1;
    DateTime time;
    std::vector<uint8_t> jpeg = { 0xFF, 0xD8, 0xFF, 0xD9 };
};

inline double oleOf(const DateTime& t)
{
    return *toOleDate(t);
}

inline DateTime at(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return DateTime { year, month, day, hour, minute, second };
}

// The moment of a local date and time.
inline fs::file_time_type localFileTime(const DateTime& t)
{
    std::tm tm {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    return std::chrono::time_point_cast<fs::file_time_type::duration>(std::chrono::file_clock::from_sys(sys));
}

// Writes an image file as the station does: the index at the head, the pictures behind it in
// order. The last write is the time of the last image unless one is given.
inline void writeImageFile(const fs::path& file, const std::vector<FixtureImage>& images,
    std::optional<DateTime> lastWrite = std::nullopt)
{
    auto index = emptyImageIndex();
    std::vector<uint8_t> data;
    for (size_t n = 0; n < images.size(); ++n) {
        const auto& img = images[n];
        ImageEntry e;
        e.camera = img.camera;
        e.time = oleOf(img.time);
        e.size = static_cast<uint32_t>(img.jpeg.size());
        e.offset = static_cast<uint32_t>(kImageIndexSize + data.size());
        e.encode(std::span(index).subspan(imageEntryOffset(static_cast<int>(n))));
        data.insert(data.end(), img.jpeg.begin(), img.jpeg.end());
    }
    ImageFileHead head;
    head.count = static_cast<int16_t>(images.size());
    head.encode(index);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!lastWrite && !images.empty()) lastWrite = images.back().time;
    if (lastWrite) fs::last_write_time(file, localFileTime(*lastWrite));
}

// Images of one camera set every `stepSeconds` from `from`, cameras in turn.
inline std::vector<FixtureImage> imagesEvery(
    DateTime from, int count, int stepSeconds, std::vector<uint8_t> cameras = { 1 })
{
    std::vector<FixtureImage> v;
    const double start = oleOf(from);
    for (int i = 0; i < count; ++i) {
        FixtureImage img;
        img.camera = cameras[static_cast<size_t>(i) % cameras.size()];
        img.time = *fromOleDate(start + static_cast<double>(i) * stepSeconds / 86400.0);
        v.push_back(std::move(img));
    }
    return v;
}

inline void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "norvview-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

} // namespace qz::test
