// The viewer's search and calendar against the plain work they cannot avoid:
// - a whole-day search of 2,000 files of 500 images, where each of the 1,000,000 images is a
//   result, against plain reads of the heads of the same 2,000 files that also copy each entry
//   into a result record (goal: at most 1.25);
// - a one-hour search late in the day against the plain reads of the heads alone (goal: at most
//   1.25);
// - a calendar redraw over a folder of 60,000 files against one plain listing of that folder
//   (goal: at most 1.2).
// Each ratio is printed from the fastest and from the median repetition; repetitions take turns
// (--benchmark_repetitions=5 on a busy machine).
#include "bench/support/FastestTimeReporter.h"
#include "shared/OleDate.h"
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"
#include "viewer/ImageSearch.h"
#include "viewer/qzCalendario.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qz;
using namespace qz::viewer;

namespace {

constexpr int kFiles = 2000;
constexpr int kImagesPerFile = 500;
constexpr int kYear = 2010, kMonth = 3, kDay = 5;
constexpr int kListingFiles = 60000;

// mktime reads the fields as local time, and tm_isdst = -1 lets it decide daylight saving; the
// result is then moved to the filesystem clock.
fs::file_time_type localFileTime(const DateTime& t)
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

struct Fixture {
    fs::path root;
    fs::path day; // 2,000 image files of one day
    fs::path listing; // 60,000 files over a month
    std::vector<std::string> dayFiles;

    Fixture()
    {
        std::string tmpl = (fs::temp_directory_path() / "norvbench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the writable string in place, giving a new folder for
        // each run.
        root = ::mkdtemp(tmpl.data());
        day = root / "day";
        listing = root / "listing";
        fs::create_directories(day);
        fs::create_directories(listing);
        const double midnight = *toOleDate(DateTime { kYear, kMonth, kDay, 0, 0, 0 });
        const int32_t dayNumber = dayNumberOf(kYear, kMonth, kDay);
        // 86,400 seconds over 1,000,000 images gives 0.0864 s between images, so the images span
        // the whole day; image 500,000 falls at noon.
        const double step = 86400.0 / (kFiles * kImagesPerFile);
        for (int f = 0; f < kFiles; ++f) {
            auto index = emptyImageIndex();
            double last = 0;
            for (int n = 0; n < kImagesPerFile; ++n) {
                const int i = f * kImagesPerFile + n;
                ImageEntry e;
                e.camera = static_cast<uint8_t>(i % 16 + 1);
                // Seconds are divided by 86,400 because an OLE date counts days.
                e.time = midnight + i * step / 86400.0;
                e.size = 1;
                // The 500 bytes written after the index give each image one byte: image n's byte
                // is byte n after the index.
                e.offset = static_cast<uint32_t>(kImageIndexSize + n);
                e.encode(std::span(index).subspan(imageEntryOffset(n)));
                last = e.time;
            }
            ImageFileHead { 2, kImagesPerFile, {} }.encode(index);
            const std::string name = imageFileName(static_cast<uint32_t>(f + 1), dayNumber);
            {
                std::ofstream out(day / name, std::ios::binary);
                out.write(
                    reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
                out.write(std::string(kImagesPerFile, 'J').data(), kImagesPerFile);
            }
            // Each file's time is the time of its last image: file 0's last image is number 499,
            // at 43.1 s after midnight.
            fs::last_write_time(day / name, localFileTime(*fromOleDate(last)));
            dayFiles.push_back(name);
        }
        const int32_t first = dayNumberOf(kYear, kMonth, 1);
        for (int i = 0; i < kListingFiles; ++i) {
            // Days 1 to 31 in turn; one file in five, those with i divisible by 5, is .SNS and the
            // rest are .HRR.
            const std::string name
                = imageFileName(static_cast<uint32_t>(i + 1), first + i % 31, i % 5 ? ".HRR" : ".SNS");
            std::ofstream(listing / name).put('x');
        }
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built once, on the first call; main calls it before the runs, so making the files is never
// timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// All 32 cameras, in order and ticked, which covers cameras 1 to 16 of the fixture.
SearchCameras everyCamera()
{
    std::array<uint8_t, 32> order {};
    std::array<bool, 32> ticked {};
    for (int i = 0; i < 32; ++i)
        order[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1), ticked[static_cast<size_t>(i)] = true;
    return SearchCameras::fromRows(order, ticked);
}

// start and end are seconds of OLE dates on the fixture's day; startTimeOfDay counts seconds from
// midnight, so an hour of 22 gives 79,200. The counter reports the last iteration's count.
void runSearch(benchmark::State& state, int fromHour, int toHour, int toMinute, int toSecond)
{
    auto& f = fixture();
    ResultBlock results;
    const SearchCameras cameras = everyCamera();
    SearchRange range;
    range.folder = f.day;
    range.dayNumber = dayNumberOf(kYear, kMonth, kDay);
    range.start = *oleDateSeconds(*toOleDate(DateTime { kYear, kMonth, kDay, fromHour, 0, 0 }));
    range.end = *oleDateSeconds(*toOleDate(DateTime { kYear, kMonth, kDay, toHour, toMinute, toSecond }));
    range.startTimeOfDay = fromHour * 3600;
    int32_t found = 0;
    for (auto _ : state) {
        // Each iteration starts from an empty block, so results do not pile up across iterations.
        results.clear();
        ImageSearch search(results, cameras, range);
        found = search.qzSearchImages();
        benchmark::DoNotOptimize(found);
    }
    state.counters["images"] = found;
}

void BM_WholeDaySearch(benchmark::State& state)
{
    runSearch(state, 0, 23, 59, 59);
}
void BM_LateHourSearch(benchmark::State& state)
{
    // 22:00:00 to 22:59:59, so only files from late in the day hold images in range.
    runSearch(state, 22, 22, 59, 59);
}

// Each file is opened, read once for at most kImageIndexSize bytes and closed; the byte total is
// kept alive so the reads stay in the run.
void BM_PlainHeadReads(benchmark::State& state)
{
    auto& f = fixture();
    std::array<uint8_t, kImageIndexSize> buffer {};
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& name : f.dayFiles) {
            const int fd = ::open((f.day / name).c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            ::close(fd);
            total += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(total);
    }
}

// The heads read plainly, and each entry copied as it stands into a record of a result block: the
// work of a search whose range holds every image of the files it reads.
void BM_PlainHeadReadsAndRecords(benchmark::State& state)
{
    auto& f = fixture();
    std::array<uint8_t, kImageIndexSize> buffer {};
    ResultBlock results;
    for (auto _ : state) {
        results.clear();
        int32_t number = 0;
        for (const auto& name : f.dayFiles) {
            ++number;
            const int fd = ::open((f.day / name).c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            ::close(fd);
            // A read shorter than the head gives no entries; otherwise whole entries only are
            // counted, and a partial tail is dropped.
            const auto entries = n < static_cast<ssize_t>(kImageFileHeadSize)
                ? 0
                : static_cast<int32_t>((static_cast<size_t>(n) - kImageFileHeadSize) / kImageEntrySize);
            const auto out = results.space(entries);
            const uint8_t* e = buffer.data() + kImageFileHeadSize;
            // Each record takes the file's number from 1, the entry's 1-based index, the camera at
            // byte 0 and the time at byte 4, and is committed by the count written.
            for (size_t i = 0; i < out.size(); ++i, e += kImageEntrySize) {
                double time;
                std::memcpy(&time, e + 4, sizeof time);
                out[i] = ResultRecord { number, static_cast<int16_t>(i + 1), e[0], KindHrr, time };
            }
            results.commit(static_cast<int32_t>(out.size()));
        }
        benchmark::DoNotOptimize(results.count());
    }
}

void BM_CalendarRedraw(benchmark::State& state)
{
    auto& f = fixture();
    // The calendar's clock always returns one fixed time, so the drawing does not depend on when
    // the run happens.
    Calendar calendar([] { return DateTime { 2020, 1, 1, 0, 0, 0 }; });
    for (auto _ : state) {
        // The fixture's month and year, which every listing file falls in.
        calendar.qzDrawMonth(kMonth, kYear, f.listing, 0);
        benchmark::DoNotOptimize(calendar.labels());
    }
}

void BM_PlainListing(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        size_t names = 0;
        // Summing the name lengths makes each name be read from its entry.
        for (const auto& entry : fs::directory_iterator(f.listing))
            names += entry.path().filename().native().size();
        benchmark::DoNotOptimize(names);
    }
}

BENCHMARK(BM_WholeDaySearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LateHourSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHeadReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHeadReadsAndRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    auto args = qz::bench::interleavedArguments(argc, argv);
    // Initialize takes a pointer to int, so the argument count is copied into one.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // The files are made before any run is timed.
    fixture();
    qz::bench::FastestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing when either result is missing or the divisor is not positive; otherwise
    // prints the ratio of the fastest times and of the medians. A goal of 0 marks a ratio printed
    // for comparison only.
    auto ratio = [&](const char* a, const char* b, double goal) {
        const auto ia = reporter.seconds.find(a), ib = reporter.seconds.find(b);
        if (ia == reporter.seconds.end() || ib == reporter.seconds.end() || ib->second <= 0) return;
        std::printf("%-20s / %-27s = %.2f fastest, %.2f median", a, b, ia->second / ib->second,
            reporter.median(a) / reporter.median(b));
        if (goal > 0)
            std::printf(" (goal at most %.2f)\n", goal);
        else
            std::printf(" (for comparison)\n");
    };
    ratio("BM_WholeDaySearch", "BM_PlainHeadReadsAndRecords", 1.25);
    ratio("BM_WholeDaySearch", "BM_PlainHeadReads", 0);
    ratio("BM_LateHourSearch", "BM_PlainHeadReads", 1.25);
    ratio("BM_CalendarRedraw", "BM_PlainListing", 1.2);
    benchmark::Shutdown();
    return 0;
}
