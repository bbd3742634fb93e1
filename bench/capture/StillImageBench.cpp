// Speed of the image library's hot paths against plain TurboJPEG work on the same pictures:
// drawing a camera picture into a mosaic tile (against a full-size decode) and stamping a
// recorded picture (against a decode plus an encode). Prints each ratio beside its goal, from
// the fastest repetition of each benchmark; on a busy machine run it with
// --benchmark_repetitions=5 or more.
#include "bench/support/FastestTimeReporter.h"
#include "capture/qzWDM32.h"
#include "platform/draw/DrawTarget.h"
#include "platform/imaging/Jpeg.h"
#include "tests/support/TestPictures.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using qz::test::jpegOf;
using qz::test::scenePicture;

struct Source {
    const char* name;
    std::vector<uint8_t> jpeg;
};

std::vector<Source>& sources()
{
    static std::vector<Source> s = {
        { "704x480", jpegOf(scenePicture(704, 480), 50) },
        { "1280x720", jpegOf(scenePicture(1280, 720), 50) },
    };
    return s;
}

// A plain decode, as any program would write it: full size, or at 1 / scale in the inverse DCT
// (the least that any draw at that scale costs).
void plainDecode(const std::vector<uint8_t>& jpeg, int scale = 1)
{
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, cs = 0;
    tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &hgt, &sub, &cs);
    w = qz::jpegScaledSide(w, scale);
    hgt = qz::jpegScaledSide(hgt, scale);
    auto out = std::make_unique_for_overwrite<uint8_t[]>(size_t(w) * hgt * 3);
    tjDecompress2(h, jpeg.data(), jpeg.size(), out.get(), w, w * 3, hgt, TJPF_RGB, 0);
    benchmark::DoNotOptimize(out.get());
    tjDestroy(h);
}

void plainDecodeEncode(const std::vector<uint8_t>& jpeg)
{
    tjhandle d = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, cs = 0;
    tjDecompressHeader3(d, jpeg.data(), jpeg.size(), &w, &hgt, &sub, &cs);
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(size_t(w) * hgt * 3);
    tjDecompress2(d, jpeg.data(), jpeg.size(), pixels.get(), w, w * 3, hgt, TJPF_RGB, 0);
    tjDestroy(d);
    tjhandle c = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(c, pixels.get(), w, w * 3, hgt, TJPF_RGB, &out, &size, TJSAMP_420, 50, 0);
    benchmark::DoNotOptimize(out);
    tjFree(out);
    tjDestroy(c);
}

struct Tile {
    int w, h;
    bool fullScreen; // drawn as the full-screen style draws: resized to 720 x 576, then stretched
};

constexpr Tile kTiles[]
    = { { 166, 121, false }, { 251, 183, false }, { 506, 370, false }, { 1016, 743, true } };

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qz::MemoryDrawTarget screen(1024, 768);
    const QZ_HWND dc = screen.handle();

    for (Source& s : sources()) {
        const auto& jpeg = s.jpeg;
        benchmark::RegisterBenchmark(
            (std::string("decode/") + s.name).c_str(), [&jpeg](benchmark::State& st) {
                for (auto _ : st)
                    plainDecode(jpeg);
            });
        for (const int scale : { 2, 4, 8 }) {
            benchmark::RegisterBenchmark(
                (std::string("decode/") + s.name + "/1:" + std::to_string(scale)).c_str(),
                [&jpeg, scale](benchmark::State& st) {
                    for (auto _ : st)
                        plainDecode(jpeg, scale);
                });
        }
        for (const Tile& t : kTiles) {
            const std::string name
                = std::string("draw/") + s.name + "/" + std::to_string(t.w) + "x" + std::to_string(t.h);
            benchmark::RegisterBenchmark(name.c_str(), [&jpeg, t, dc](benchmark::State& st) {
                for (auto _ : st) {
                    const int16_t r = t.fullScreen
                        ? _qzDrawJPGImage_WDM(
                            dc, jpeg.data(), int32_t(jpeg.size()), 0, 0, t.w, t.h, 1, nullptr, 720, 576)
                        : _qzDrawJPGImage_WDM(
                            dc, jpeg.data(), int32_t(jpeg.size()), 0, 0, 0, 0, 1, nullptr, t.w, t.h);
                    if (r != 0) st.SkipWithError("draw failed");
                }
            });
        }
    }
    // Stamping a 704 x 480 picture as the recorder does: size 102,340 into the 327,680-byte buffer.
    std::vector<uint8_t> frame = sources()[0].jpeg;
    frame.resize(102340);
    std::vector<uint8_t> stampBuffer(327680);
    benchmark::RegisterBenchmark("stamp/704x480", [&](benchmark::State& st) {
        for (auto _ : st) {
            uint32_t size = 102340;
            if (_qzInsertTxtJPG_WDM(
                    frame.data(), stampBuffer.data(), &size, 50, "Camera 01", "12/03/2024  14:05:09")
                != 0)
                st.SkipWithError("stamp failed");
        }
    });
    benchmark::RegisterBenchmark("decode+encode/704x480", [&](benchmark::State& st) {
        for (auto _ : st)
            plainDecodeEncode(sources()[0].jpeg);
    });

    qz::bench::FastestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto& t = reporter.seconds;
    std::printf("\nRatios (library time / plain TurboJPEG time):\n");
    for (const Source& s : sources()) {
        const auto base = t.find(std::string("decode/") + s.name);
        if (base == t.end()) continue;
        for (const Tile& tile : kTiles) {
            const std::string size = std::to_string(tile.w) + "x" + std::to_string(tile.h);
            const auto it = t.find(std::string("draw/") + s.name + "/" + size);
            if (it == t.end()) continue;
            const char* goal = tile.w <= 251 ? "goal <= 0.50" : tile.fullScreen ? "goal <= 1.30" : "no goal";
            std::printf("  draw %-8s into %-8s %5.2f of a full decode  (%s", s.name, size.c_str(),
                it->second / base->second, goal);
            // What the DCT-scaled decode that this draw starts with costs on its own.
            int w = 0, h = 0;
            std::sscanf(s.name, "%dx%d", &w, &h);
            const int scale
                = tile.fullScreen ? qz::jpegScaleFor(w, h, 720, 576) : qz::jpegScaleFor(w, h, tile.w, tile.h);
            const auto scaled = t.find(std::string("decode/") + s.name + "/1:" + std::to_string(scale));
            if (scaled != t.end())
                std::printf("; its 1/%d decode alone %.2f", scale, scaled->second / base->second);
            std::printf(")\n");
        }
    }
    const auto stamp = t.find("stamp/704x480"), plain = t.find("decode+encode/704x480");
    if (stamp != t.end() && plain != t.end())
        std::printf("  stamp 704x480              %5.2f of a decode plus encode  (goal <= 1.20)\n",
            stamp->second / plain->second);
    benchmark::Shutdown();
    return 0;
}
