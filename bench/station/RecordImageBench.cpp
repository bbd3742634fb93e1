// Recording one 30 KB picture against a plain append of the same bytes to a file, and recording
// with the image library's stamp, in images per second on one core.
#include "bench/station/RecordingBenchPorts.h"
#include "platform/imaging/Jpeg.h"
#include "platform/paths/Paths.h"
#include "platform/sysutil/HandleIo.h"
#include "platform/sysutil/SystemUtility.h"
#include "station/core/recording/ImageRecorder.h"
#include "station/core/recording/SystemRecordingPorts.h"
#include "station/core/recording/WdmImageStamper.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

namespace fs = std::filesystem;
using bench::benchDir;
using bench::BenchSource;
using bench::NoDisplay;
using bench::NoStamp;

constexpr std::size_t kPictureBytes = 30 * 1024;
constexpr int kIterations = 4000;

// The machine's drive, measured as the station measures it, with its sizes raised so that the
// recorder's 2,048,000,000 free bytes are there on any machine.
class RaisedMeter : public DiskMeter {
public:
    explicit RaisedMeter(const Paths& paths)
        : real_(paths)
    {
    }
    int64_t diskSpace(std::string_view drive, DriveMeasure kind) override
    {
        return std::max<int64_t>(real_.diskSpace(drive, kind), 1'000'000'000'000);
    }
    int64_t dirSpace(const fs::path& folder) override { return real_.dirSpace(folder); }
    std::optional<uint64_t> device(std::string_view drive) override { return real_.device(drive); }

private:
    SystemDiskMeter real_;
};

struct Bench {
    fs::path dir = benchDir();
    Paths paths { PathSettings { dir, dir, DriveTable { { 'C', dir } } } };
    BenchSource source { 1 };
    RaisedMeter meter { paths };
    SystemImageFileIo files;
    ThreadFolderSizer sizer;
    NoDisplay display;
    ~Bench()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::unique_ptr<ImageRecorder> recorder(ImageStamper& stamper)
    {
        auto r = std::make_unique<ImageRecorder>(
            RecordingPorts { &paths, &source, &meter, &files, &stamper, &display, nullptr, &sizer });
        r->qzScanImageDisks(source.config, recordingSuffix("BENCH"));
        r->state().gLocalRecording = 1;
        return r;
    }
};

std::vector<uint8_t> pictureBytes()
{
    std::vector<uint8_t> p(kPictureBytes, 0x5A);
    p[0] = 0xFF, p[1] = 0xD8, p[p.size() - 2] = 0xFF, p[p.size() - 1] = 0xD9;
    return p;
}

// A 640 x 480 camera picture of about 30 KB.
std::vector<uint8_t> cameraJpeg()
{
    RgbImage image;
    if (!image.allocate(640, 480)) std::abort();
    std::mt19937 random(3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t* p = image.row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x / 3 + random() % 12);
            p[1] = static_cast<uint8_t>(y / 2 + random() % 12);
            p[2] = static_cast<uint8_t>((x + y) / 5);
        }
    std::vector<uint8_t> jpeg;
    encodeJpegToVector(std::as_const(image).view(), 75, jpeg);
    return jpeg;
}

void BM_RecordImage(benchmark::State& state)
{
    Bench bench;
    NoStamp stamper;
    auto recorder = bench.recorder(stamper);
    const auto picture = pictureBytes();
    uint8_t camera = 0;
    for (auto _ : state) {
        if (recorder->qzRecordImage(static_cast<uint8_t>(camera++ % 32 + 1), picture) != -1) {
            state.SkipWithError("not stored");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}

void BM_PlainAppend(benchmark::State& state)
{
    Bench bench;
    const auto picture = pictureBytes();
    int32_t error = 0;
    const int32_t fd = createFile(bench.dir / "plain.bin", kCreateAlways, error);
    uint64_t end = 0;
    for (auto _ : state) {
        if (!writeHandleAt(fd, end, picture)) {
            state.SkipWithError("write failed");
            break;
        }
        end += picture.size();
    }
    closeFileHandle(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}

// What the file layout asks of any writer: the picture appended, then a 20-byte entry and the
// 16-byte head written in place.
void BM_AppendWithIndexWrites(benchmark::State& state)
{
    Bench bench;
    const auto picture = pictureBytes();
    const std::array<uint8_t, 20> entry {};
    const std::array<uint8_t, 16> head {};
    int32_t error = 0;
    const int32_t fd = createFile(bench.dir / "indexed.bin", kCreateAlways, error);
    uint64_t end = 10016;
    int n = 0;
    for (auto _ : state) {
        if (!writeHandleAt(fd, end, picture) || !writeHandleAt(fd, 16 + 20 * (n++ % 500), entry)
            || !writeHandleAt(fd, 0, head)) {
            state.SkipWithError("write failed");
            break;
        }
        end += picture.size();
    }
    closeFileHandle(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}

// The least a writer of this layout does with one write for the index: the picture appended, then
// the head and the entries so far written in place as one block.
void BM_AppendWithOneIndexWrite(benchmark::State& state)
{
    Bench bench;
    const auto picture = pictureBytes();
    const std::vector<uint8_t> index(10016, 0);
    int32_t error = 0;
    const int32_t fd = createFile(bench.dir / "indexed.bin", kCreateAlways, error);
    uint64_t end = 10016;
    int n = 0;
    for (auto _ : state) {
        const size_t indexBytes = 16 + 20 * static_cast<size_t>(n++ % 500 + 1);
        if (!writeHandleAt(fd, end, picture)
            || !writeHandleAt(fd, 0, std::span<const uint8_t>(index.data(), indexBytes))) {
            state.SkipWithError("write failed");
            break;
        }
        end += picture.size();
    }
    closeFileHandle(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}

// The least a writer of this layout does while every entry a head counts is whole both to a
// viewer reading meanwhile and after a kill at any moment: a read may see any leading part of a
// write under way and a kill cuts a write between pages, so the entry is written before the head
// that counts it, each in a write of its own, after the picture. A new file with its empty index
// every 500 pictures, as the recorder starts one.
void appendWithSafeIndexWrites(benchmark::State& state, bool syncLeftFiles)
{
    Bench bench;
    SyncedCloser closer;
    const auto picture = pictureBytes();
    const std::vector<uint8_t> index(10016, 0);
    const std::array<uint8_t, 20> entry {};
    const std::array<uint8_t, 16> head {};
    int32_t error = 0;
    int32_t fd = -1;
    uint64_t end = 10016;
    int n = 0;
    for (auto _ : state) {
        if (n % 500 == 0) {
            if (fd >= 0 && syncLeftFiles)
                closer.close(fd, bench.dir);
            else if (fd >= 0)
                closeFileHandle(fd);
            fd = createFile(bench.dir / ("indexed" + std::to_string(n) + ".bin"), kCreateAlways, error);
            if (fd < 0 || !writeHandleAt(fd, 0, index)) state.SkipWithError("create failed");
            end = 10016;
        }
        const size_t entryAt = 16 + 20 * static_cast<size_t>(n++ % 500);
        if (!writeHandleAt(fd, end, picture) || !writeHandleAt(fd, entryAt, entry)
            || !writeHandleAt(fd, 0, head)) {
            state.SkipWithError("write failed");
            break;
        }
        end += picture.size();
    }
    closeFileHandle(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}

void BM_RecordImageStamped(benchmark::State& state)
{
    Bench bench;
    WdmImageStamper stamper;
    auto recorder = bench.recorder(stamper);
    const auto picture = cameraJpeg();
    state.counters["jpeg_bytes"] = static_cast<double>(picture.size());
    for (auto _ : state) {
        if (recorder->qzRecordImage(1, picture) != -1) {
            state.SkipWithError("not stored");
            break;
        }
    }
    state.counters["images_per_second"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Writing to the page cache varies from run to run: the ratio compares medians of five.
BENCHMARK(BM_RecordImage)->Iterations(kIterations)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAppend)->Iterations(kIterations)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendWithIndexWrites)->Iterations(kIterations)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendWithOneIndexWrite)->Iterations(kIterations)->Repetitions(5)->Unit(benchmark::kMicrosecond);
void BM_AppendWithSafeIndexWrites(benchmark::State& state)
{
    appendWithSafeIndexWrites(state, false);
}

// The same, each file left synced to the disk with its folder away from the writing thread, as the
// recorder leaves its files.
void BM_AppendWithSafeIndexWritesSynced(benchmark::State& state)
{
    appendWithSafeIndexWrites(state, true);
}

BENCHMARK(BM_AppendWithSafeIndexWrites)
    ->Iterations(kIterations)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendWithSafeIndexWritesSynced)
    ->Iterations(kIterations)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordImageStamped)->Iterations(300)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[name] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                const double t = r.GetAdjustedRealTime();
                if (!fastest.count(name) || t < fastest[name]) fastest[name] = t;
            }
        }
    }
    std::map<std::string, double> times; // median of the repetitions
    std::map<std::string, double> fastest;
};

} // namespace
} // namespace qz

int main(int argc, char** argv)
{
    // Repetitions of the benchmarks take turns, so that the page cache's state (write-back of
    // what an earlier benchmark wrote) falls on all of them alike; a flag given wins.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    qz::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto record = reporter.times.find("BM_RecordImage");
    const auto plain = reporter.times.find("BM_PlainAppend");
    if (record != reporter.times.end() && plain != reporter.times.end() && record->second > 0)
        std::printf(
            "recording / plain append throughput = %.2f median, %.2f fastest (plain appends leave their "
            "files to the page cache)\n",
            plain->second / record->second,
            reporter.fastest["BM_RecordImage"] > 0
                ? reporter.fastest["BM_PlainAppend"] / reporter.fastest["BM_RecordImage"]
                : 0.0);
    const auto indexed = reporter.times.find("BM_AppendWithIndexWrites");
    if (record != reporter.times.end() && indexed != reporter.times.end() && record->second > 0)
        std::printf(
            "recording / append with the two index writes = %.2f\n", indexed->second / record->second);
    const auto oneWrite = reporter.times.find("BM_AppendWithOneIndexWrite");
    if (plain != reporter.times.end() && oneWrite != reporter.times.end() && oneWrite->second > 0)
        std::printf("append with the index in one write / plain append throughput = %.2f median (the floor "
                    "of two writes a picture)\n",
            plain->second / oneWrite->second);
    const auto safe = reporter.times.find("BM_AppendWithSafeIndexWrites");
    if (plain != reporter.times.end() && safe != reporter.times.end() && safe->second > 0)
        std::printf("append with the entry and then the head written apart / plain append throughput = %.2f "
                    "median (the floor of a recorder whose counted entries are whole to a reader and after a "
                    "kill); recording / this floor = %.2f\n",
            plain->second / safe->second,
            record != reporter.times.end() && record->second > 0 ? safe->second / record->second : 0.0);
    const auto synced = reporter.times.find("BM_AppendWithSafeIndexWritesSynced");
    if (record != reporter.times.end() && synced != reporter.times.end() && record->second > 0
        && safe != reporter.times.end() && synced->second > 0)
        std::printf(
            "the same floor with each file left synced / the floor = %.2f median (what the disk's "
            "writing of the left files costs the writer); recording / the synced floor = %.2f (the floor "
            "of a recorder whose left files are on the disk, as the station's are; goal at least 0.90)\n",
            safe->second / synced->second, synced->second / record->second);
    benchmark::Shutdown();
    return 0;
}
