// Recording on units that already hold many files, as a station that has recorded for months:
// beginning a new image file, and a rotation that must delete 300 files at once (the quota was
// lowered), each with 100,000 files on 10 units against the same work with 100 files. Beside them,
// what the folders cost any program: one plain listing of them (names and sizes), and 300 plain
// deletions of files like the ones the rotation deletes.
#include "bench/station/RecordingBenchPorts.h"
#include "bench/support/FastestTimeReporter.h"
#include "platform/paths/Paths.h"
#include "platform/sysutil/SystemUtility.h"
#include "shared/recfiles/ImageFileName.h"
#include "station/core/recording/ImageRecorder.h"
#include "station/core/recording/SystemRecordingPorts.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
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

constexpr int kUnits = 10;
constexpr int32_t kToday = 40242; // 5 March 2010
constexpr int kRotated = 300;
constexpr int kDeletionsPerPicture = 16; // as the recorder deletes them
// The files already on the units are sparse: their sizes count, their bytes are never written.
constexpr int64_t kOldFileBytes = 1'000'000;
constexpr int64_t kAmpleBytes = 1'000'000'000'000'000;

char driveLetter(int unit)
{
    return static_cast<char>('C' + unit - 1);
}

// Drive sizes set by the benchmark (each unit's quota is its drive's size), free space ample; folder
// sizes as the station measures them.
class ScaleMeter : public DiskMeter {
public:
    std::map<char, int64_t> totals;
    int64_t diskSpace(std::string_view drive, DriveMeasure kind) override
    {
        if (kind == DriveMeasure::Free) return kAmpleBytes;
        const auto it = totals.find(drive.empty() ? '?' : drive[0]);
        return it == totals.end() ? kAmpleBytes : it->second;
    }
    int64_t dirSpace(const fs::path& folder) override { return qz::dirSpace(folder); }
    // Every drive is there, on one filesystem.
    std::optional<uint64_t> device(std::string_view) override { return 1; }
};

void sparseFile(const fs::path& path, int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) std::abort();
    ::close(fd);
}

// Ten units whose recording folders hold `perUnit` image files each of the days before today, and
// unit 1 `extraOnFirst` more, in blocks of consecutive numbers: unit 1 the oldest, unit 10 the
// newest.
struct Units {
    fs::path dir = benchDir();
    Paths paths;
    BenchSource source { kUnits };
    ScaleMeter meter;
    SystemImageFileIo io;
    ThreadFolderSizer sizer;
    NoStamp stamper;
    NoDisplay display;
    std::unique_ptr<ImageRecorder> recorder;

    Units(int perUnit, int extraOnFirst)
        : paths(drives(dir))
    {
        uint32_t n = 0;
        for (int unit = 1; unit <= kUnits; ++unit)
            for (int i = 0; i < perUnit + (unit == 1 ? extraOnFirst : 0); ++i)
                sparseFile(folder(unit) / imageFileName(++n, kToday - 1), kOldFileBytes);
        // Each folder has its camera list, written with the first picture recorded there.
        for (int unit = 1; unit <= kUnits; ++unit)
            sparseFile(folder(unit) / "VIEW.SYS", 1952);
    }
    ~Units()
    {
        recorder.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static PathSettings drives(const fs::path& dir)
    {
        DriveTable table;
        for (int u = 1; u <= kUnits; ++u) {
            table[driveLetter(u)] = dir / std::string(1, driveLetter(u));
            fs::create_directories(folderOf(dir, u));
        }
        return PathSettings { dir, dir, table };
    }
    static fs::path folderOf(const fs::path& dir, int unit)
    {
        return dir / std::string(1, driveLetter(unit)) / "ZARUZUDU" / "BENCH";
    }
    fs::path folder(int unit) const { return folderOf(dir, unit); }
    // The station connects: the folders are scanned and recording starts.
    ImageRecorder& start()
    {
        recorder = std::make_unique<ImageRecorder>(
            RecordingPorts { &paths, &source, &meter, &io, &stamper, &display, nullptr, &sizer });
        recorder->qzScanImageDisks(source.config, recordingSuffix("BENCH"));
        recorder->state().gLocalRecording = 1;
        return *recorder;
    }
};

const std::vector<uint8_t>& picture()
{
    static const std::vector<uint8_t> p = [] {
        std::vector<uint8_t> bytes(1000, 0x5A);
        bytes[0] = 0xFF, bytes[1] = 0xD8, bytes[998] = 0xFF, bytes[999] = 0xD9;
        return bytes;
    }();
    return p;
}

// Units of `files` files and `extraOnFirst` more on unit 1, made once for each kind and kept for
// the repetitions that follow: making 100,000 files takes seconds, and no repetition is timed while
// the system still writes out files just made.
Units& madeUnits(int files, int extraOnFirst)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Units>> made;
    auto& units = made[{ files, extraOnFirst }];
    if (!units) units = std::make_unique<Units>(files / kUnits, extraOnFirst);
    return *units;
}

// One picture that has to begin a new file: the current one holds 500. The files of earlier
// repetitions stay (a few hundred more).
void BM_BeginFile(benchmark::State& state)
{
    Units& units = madeUnits(static_cast<int>(state.range(0)), 0);
    ImageRecorder& recorder = units.start();
    if (recorder.qzRecordImage(1, picture()) != -1) state.SkipWithError("not stored");
    for (auto _ : state) {
        recorder.state().gCurrentFileHead.count = 500;
        if (recorder.qzRecordImage(1, picture()) != -1) {
            state.SkipWithError("not stored");
            break;
        }
    }
}

// The units of the rotation and the plain deletions, with the 300 oldest files each repetition
// deletes put back (deleting 300 takes a few milliseconds: many repetitions give a steady median).
Units& rotationUnits(int files)
{
    Units* units = &madeUnits(files, kRotated);
    // What the last rotation recorded (on the unit it filled and the one it cleared) goes too.
    const auto listed = static_cast<uint32_t>(files + kRotated);
    for (const int unit : { 1, kUnits })
        for (const auto& e : fs::directory_iterator(units->folder(unit))) {
            const auto parts = parseImageFileName(e.path().filename().string());
            if (parts && parts->number > listed) fs::remove(e.path());
        }
    for (uint32_t n = 1; n <= kRotated; ++n)
        sparseFile(units->folder(1) / imageFileName(n, kToday - 1), kOldFileBytes);
    return *units;
}

// The unit recording goes on in fills up, and the next unit, which holds the oldest files, is 300
// files over its quota; recording has begun (the units are listed). False when it could not begin.
bool prepareRotation(Units& units)
{
    ImageRecorder& recorder = units.start();
    if (recorder.qzRecordImage(1, picture()) != -1) return false;
    const int64_t used1 = qz::dirSpace(units.dir / "C" / "ZARUZUDU");
    const int64_t used10 = qz::dirSpace(units.dir / "L" / "ZARUZUDU");
    units.meter.totals['L'] = used10; // full
    units.meter.totals['C'] = used1 - kRotated * kOldFileBytes + kOldFileBytes / 2;
    // A unit is measured when a file is opened: the next picture begins one.
    recorder.state().gCurrentFileHead.count = 500;
    return true;
}

// The pictures recorded until those 300 files are deleted.
void BM_Rotation(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Units& units = rotationUnits(static_cast<int>(state.range(0)));
        if (!prepareRotation(units)) state.SkipWithError("not stored");
        ImageRecorder& recorder = *units.recorder;
        int pictures = 0;
        state.ResumeTiming();
        do {
            if (recorder.qzRecordImage(1, picture()) != -1) {
                state.SkipWithError("not stored");
                break;
            }
        } while (++pictures < 10'000
            && (recorder.state().gImageDiskStats.currentUnit != 1
                || recorder.state().gUnitUsed >= recorder.state().gUnitQuota));
        state.PauseTiming();
        const fs::path gone = units.folder(1) / imageFileName(kRotated, kToday - 1);
        const fs::path kept = units.folder(1) / imageFileName(kRotated + 1, kToday - 1);
        if (fs::exists(gone) || !fs::exists(kept)) state.SkipWithError("the rotation deleted other files");
        state.counters["pictures"] = pictures;
        units.recorder.reset();
        units.meter.totals.clear();
        state.ResumeTiming();
    }
}

// The pictures the rotation took meanwhile, recorded with no rotation due: a file begun and as many
// pictures as the rotation recorded.
void BM_PicturesWithoutRotation(benchmark::State& state)
{
    Units units(static_cast<int>(state.range(0)) / kUnits, kRotated);
    ImageRecorder& recorder = units.start();
    if (recorder.qzRecordImage(1, picture()) != -1) state.SkipWithError("not stored");
    const int pictures = kRotated / kDeletionsPerPicture + 1;
    for (auto _ : state) {
        recorder.state().gCurrentFileHead.count = 500;
        for (int i = 0; i < pictures; ++i)
            if (recorder.qzRecordImage(1, picture()) != -1) state.SkipWithError("not stored");
    }
}

// Names and sizes of every file of the ten folders, as any program lists them.
void BM_PlainListing(benchmark::State& state)
{
    Units units(static_cast<int>(state.range(0)) / kUnits, 0);
    for (auto _ : state) {
        int64_t bytes = 0;
        for (int u = 1; u <= kUnits; ++u) {
            for (const auto& e : fs::directory_iterator(units.folder(u))) {
                std::error_code ec;
                bytes += static_cast<int64_t>(e.file_size(ec));
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// The 300 files the rotation deletes, deleted plainly by name from the same folders, in the same
// state (recording has begun: the units were listed just before).
void BM_PlainDeletions(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Units& units = rotationUnits(static_cast<int>(state.range(0)));
        if (!prepareRotation(units)) state.SkipWithError("not stored");
        units.recorder.reset();
        units.meter.totals.clear();
        std::vector<fs::path> files;
        for (uint32_t n = 1; n <= kRotated; ++n)
            files.push_back(units.folder(1) / imageFileName(n, kToday - 1));
        state.ResumeTiming();
        for (const auto& f : files)
            fs::remove(f);
    }
}

BENCHMARK(BM_BeginFile)
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(20)
    ->Repetitions(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotation)->Arg(100)->Arg(100'000)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicturesWithoutRotation)
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(10)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListing)->Arg(100'000)->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDeletions)
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(1)
    ->Repetitions(15)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The median of each benchmark's repetitions, by its name with its argument ("BM_BeginFile/100").
class ArgumentReporter : public bench::FastestTimeReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const std::string& args = r.run_name.args;
            times_[r.run_name.function_name + (args.empty() ? "" : "/" + args)].push_back(
                r.real_accumulated_time / double(r.iterations));
        }
        FastestTimeReporter::ReportRuns(runs);
    }
    double fastest(const std::string& name) const
    {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) return 0;
        return *std::min_element(it->second.begin(), it->second.end());
    }
    double median(const std::string& name) const
    {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

} // namespace qz

int main(int argc, char** argv)
{
    auto args = qz::bench::interleavedArguments(argc, argv);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    qz::ArgumentReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const std::string& name) { return reporter.median(name) * 1000.0; };
    const auto fastestMs = [&](const std::string& name) { return reporter.fastest(name) * 1000.0; };
    const double begin100 = ms("BM_BeginFile/100"), begin100k = ms("BM_BeginFile/100000");
    const double rotation100 = ms("BM_Rotation/100"), rotation100k = ms("BM_Rotation/100000");
    const double listing = ms("BM_PlainListing/100000");
    const double deletions100 = ms("BM_PlainDeletions/100"), deletions100k = ms("BM_PlainDeletions/100000");
    // The fastest repetitions tell the cost itself, the medians what a busy machine adds to it.
    if (begin100 > 0 && begin100k > 0)
        std::printf(
            "beginning a file: %.3f ms with 100,000 files, %.3f ms with 100 (medians): %.2f x median, "
            "%.2f x fastest (goal at most 1.5); one plain listing of the 100,000: %.1f ms\n",
            begin100k, begin100, begin100k / begin100,
            fastestMs("BM_BeginFile/100000") / fastestMs("BM_BeginFile/100"), listing);
    const double pictures100 = ms("BM_PicturesWithoutRotation/100");
    const double pictures100k = ms("BM_PicturesWithoutRotation/100000");
    if (rotation100k > 0 && deletions100k > 0 && rotation100 > 0 && deletions100 > 0) {
        const auto fastestRatio = [&](const char* size) {
            const std::string arg = std::string("/") + size;
            return (fastestMs("BM_Rotation" + arg) - fastestMs("BM_PicturesWithoutRotation" + arg))
                / fastestMs("BM_PlainDeletions" + arg);
        };
        std::printf(
            "a rotation deleting 300 files, with the pictures recorded meanwhile: %.1f ms with 100,000 "
            "other files, %.1f ms with 100; the same pictures with no rotation due: %.1f and %.1f ms; 300 "
            "plain deletions of those files: %.1f and %.1f ms (medians); the rotation less its pictures "
            "against the plain deletions: %.2f x median, %.2f x fastest with 100,000 files, %.2f x median, "
            "%.2f x fastest with 100 (goal at most 1.5); one plain listing of the 100,000: %.1f ms\n",
            rotation100k, rotation100, pictures100k, pictures100, deletions100k, deletions100,
            (rotation100k - pictures100k) / deletions100k, fastestRatio("100000"),
            (rotation100 - pictures100) / deletions100, fastestRatio("100"), listing);
    }
    benchmark::Shutdown();
    return 0;
}
