// Speed of the image library's hot paths against plain TurboJPEG work on the same pictures:
// drawing a camera picture into a mosaic tile (against a full-size decode) and stamping a
// recorded picture (against a decode plus an encode). Each tile is drawn into a target of its
// own size, as the station's tiles are; a tile that keeps its picture to be scaled when painted
// is measured drawn and painted (into a 32-bit image, as a window's backing store). Beside each
// ratio stand its floor (the DCT-scaled decode that the tile starts from, measured in the same
// run) and its goal. Pictures: a noisy scene with fine texture, and a smoother camera-like one.
// Ratios come from the fastest repetition of each benchmark; on a busy machine run it with
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true or more.
#include "bench/support/FastestTimeReporter.h"
#include "capture/qzWDM32.h"
#include "platform/draw/DrawTarget.h"
#include "platform/draw/PictureBox.h"
#include "platform/imaging/Jpeg.h"
#include "tests/support/TestPictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using qz::test::jpegOf;
using qz::test::scenePicture;

// A camera-like scene with less fine detail than scenePicture: a sky that brightens towards the
// horizon, a ground in soft bands, a house, a car and a tree with plain sides, and mild noise.
qz::RgbImage smoothScene(int width, int height)
{
    qz::RgbImage img;
    img.allocate(width, height);
    uint32_t seed = 777;
    const int horizon = height * 9 / 20;
    auto inBox = [&](int x, int y, double x0, double y0, double x1, double y1) {
        return x >= width * x0 && x < width * x1 && y >= height * y0 && y < height * y1;
    };
    for (int y = 0; y < height; ++y) {
        uint8_t* p = img.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            int r, g, b;
            if (y < horizon) {
                r = 110 + 70 * y / horizon;
                g = 150 + 50 * y / horizon;
                b = 225 - 10 * y / horizon;
            } else {
                const int depth = (y - horizon) * 100 / (height - horizon);
                r = 95 + depth / 3 + 8 * (((y - horizon) / (height / 12)) % 2);
                g = 120 + depth / 4;
                b = 70 + depth / 5;
            }
            if (inBox(x, y, 0.12, 0.25, 0.40, 0.62)) { // house wall
                r = 200, g = 190, b = 170;
                if (inBox(x, y, 0.18, 0.33, 0.25, 0.43) || inBox(x, y, 0.29, 0.33, 0.36, 0.43))
                    r = 60, g = 80, b = 110; // windows
            }
            if (inBox(x, y, 0.10, 0.18, 0.42, 0.25)) r = 150, g = 60, b = 50; // roof
            if (inBox(x, y, 0.55, 0.62, 0.78, 0.74)) r = 40, g = 60, b = 150; // car
            const int dx = x - width * 82 / 100, dy = y - height * 30 / 100, rad = height / 7;
            if (dx * dx + dy * dy < rad * rad) r = 50, g = 110, b = 45; // tree crown
            if (inBox(x, y, 0.81, 0.40, 0.83, 0.55)) r = 90, g = 65, b = 40; // trunk
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 30) - 2;
            p[0] = uint8_t(std::clamp(r + noise, 0, 255));
            p[1] = uint8_t(std::clamp(g + noise, 0, 255));
            p[2] = uint8_t(std::clamp(b + noise, 0, 255));
        }
    }
    return img;
}

struct Source {
    std::string name; // size and scene, "704x480 noisy"
    int width, height;
    std::vector<uint8_t> jpeg;
};

std::vector<Source>& sources()
{
    static std::vector<Source> s = [] {
        std::vector<Source> v;
        for (const auto& [w, h] : { std::pair { 704, 480 }, { 1280, 720 } }) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            v.push_back({ size + " noisy", w, h, jpegOf(scenePicture(w, h), 50) });
            v.push_back({ size + " smooth", w, h, jpegOf(smoothScene(w, h), 50) });
        }
        return v;
    }();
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
    bool fullScreen; // drawn as the full-screen style draws: asked for 720 x 576, stretched to the tile
};

constexpr Tile kTiles[]
    = { { 166, 121, false }, { 251, 183, false }, { 506, 370, false }, { 1016, 743, true } };

std::string tileName(const Tile& t)
{
    return std::to_string(t.w) + "x" + std::to_string(t.h);
}

// The same DCT scale that the drawing routine takes for the tile.
int tileScale(const Source& s, const Tile& t)
{
    return qz::jpegScaleFor(s.width, s.height, t.w, t.h, 20);
}

int16_t drawTile(QZ_HWND dc, const std::vector<uint8_t>& jpeg, const Tile& t)
{
    return t.fullScreen
        ? _qzDrawJPGImage_WDM(dc, jpeg.data(), int32_t(jpeg.size()), 0, 0, t.w, t.h, 1, nullptr, 720, 576)
        : _qzDrawJPGImage_WDM(dc, jpeg.data(), int32_t(jpeg.size()), 0, 0, 0, 0, 1, nullptr, t.w, t.h);
}

// Paints the whole target as its widget's paint event does, into a window-sized image.
void paintTile(qz::DrawTarget& target, QImage& window)
{
    QPainter painter(&window);
    qz::paintDrawTarget(painter, target, QRect(0, 0, target.width(), target.height()));
}

// The goal of a tile's ratio, or 0 for none.
double goalOf(const Source& s, const Tile& t, double floor)
{
    if (t.fullScreen) return s.width == 704 ? 1.6 : 1.3;
    if (s.width == 704 && t.w <= 251) return 1.15 * floor;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<qz::MemoryDrawTarget>> targets;
    QImage window(1024, 768, QImage::Format_RGB32);

    for (Source& s : sources()) {
        const auto& jpeg = s.jpeg;
        benchmark::RegisterBenchmark(("decode/" + s.name).c_str(), [&jpeg](benchmark::State& st) {
            for (auto _ : st)
                plainDecode(jpeg);
        });
        for (const int scale : { 2, 4, 8 }) {
            benchmark::RegisterBenchmark(("decode/" + s.name + "/1:" + std::to_string(scale)).c_str(),
                [&jpeg, scale](benchmark::State& st) {
                    for (auto _ : st)
                        plainDecode(jpeg, scale);
                });
        }
        for (const Tile& t : kTiles) {
            targets.push_back(std::make_unique<qz::MemoryDrawTarget>(t.w, t.h));
            qz::MemoryDrawTarget& target = *targets.back();
            benchmark::RegisterBenchmark(
                ("draw/" + s.name + "/" + tileName(t)).c_str(), [&jpeg, t, &target](benchmark::State& st) {
                    for (auto _ : st)
                        if (drawTile(target.handle(), jpeg, t) != 0) st.SkipWithError("draw failed");
                });
            if (!t.fullScreen) continue;
            benchmark::RegisterBenchmark(("draw+paint/" + s.name + "/" + tileName(t)).c_str(),
                [&jpeg, t, &target, &window](benchmark::State& st) {
                    for (auto _ : st) {
                        if (drawTile(target.handle(), jpeg, t) != 0) st.SkipWithError("draw failed");
                        paintTile(target.target(), window);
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
    std::printf("\nTiles (time / a full decode of the same picture; floor: the DCT-scaled decode the "
                "tile starts from):\n");
    for (const Source& s : sources()) {
        const auto base = t.find("decode/" + s.name);
        if (base == t.end()) continue;
        for (const Tile& tile : kTiles) {
            const std::string key = s.name + "/" + tileName(tile);
            const auto draw = t.find("draw/" + key);
            const auto painted = t.find("draw+paint/" + key);
            const auto measured = tile.fullScreen ? painted : draw;
            if (measured == t.end()) continue;
            const int scale = tileScale(s, tile);
            const auto scaled
                = scale == 1 ? base : t.find("decode/" + s.name + "/1:" + std::to_string(scale));
            const double ratio = measured->second / base->second;
            const double floor = scaled != t.end() ? scaled->second / base->second : 0;
            std::printf("  %-15s into %-8s %-10s %5.2f", s.name.c_str(), tileName(tile).c_str(),
                tile.fullScreen ? "draw+paint" : "draw", ratio);
            if (floor > 0) std::printf("   floor (1/%d decode) %4.2f", scale, floor);
            const double goal = floor > 0 ? goalOf(s, tile, floor) : 0;
            if (goal > 0)
                std::printf("   goal <= %4.2f %s", goal, ratio <= goal ? "met" : "NOT MET");
            else
                std::printf("   no goal");
            if (tile.fullScreen && draw != t.end())
                std::printf("   (draw alone %4.2f)", draw->second / base->second);
            std::printf("\n");
        }
    }
    const auto stamp = t.find("stamp/704x480"), plain = t.find("decode+encode/704x480");
    if (stamp != t.end() && plain != t.end())
        std::printf("  stamp 704x480              %5.2f of a decode plus encode  (goal <= 1.20)\n",
            stamp->second / plain->second);
    targets.clear();
    benchmark::Shutdown();
    return 0;
}
