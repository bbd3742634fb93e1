// Drawing a received camera picture into its mosaic tile through the station's drawing step
// (the image library bound by name, as the station binds it), for each style, against a plain
// full-size TurboJPEG decode of the same JPEG. Prints each style's ratio from the fastest
// repetition; on a busy machine run it with --benchmark_repetitions=5 or more.
#include "bench/support/FastestTimeReporter.h"
#include "platform/draw/DrawTarget.h"
#include "station/core/FrameBuffers.h"
#include "station/core/LinkState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/messages/SendCommand.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/mosaic/Mosaic.h"
#include "tests/support/TestPictures.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every stream request is taken, so the layout enables the shown tiles.
class AcceptAll final : public qz::LinkSender {
public:
    bool modemLinkUp() const override { return false; }
    bool networkLinkUp() const override { return true; }
    int16_t send(qz::StationLink, const qz::LinkMessage&, int32_t) override { return 1; }
};

// Tiles as memory targets of their own size.
class MemoryTiles final : public qz::MosaicView {
public:
    QZ_HWND tileHandle(int tile) override { return targets_[static_cast<std::size_t>(tile)]->handle(); }
    void placeTile(int tile, const qz::TwipsRect& r) override
    {
        targets_[static_cast<std::size_t>(tile)]
            = std::make_unique<qz::MemoryDrawTarget>(r.width / 15, r.height / 15, 0xC00000);
    }
    void showTile(int, bool) override { }
    void enableTile(int, bool) override { }
    void clearTile(int) override { }
    void focusTile(int) override { }
    void showTitle(const std::string&, const qz::TwipsRect&) override { }
    void hideTitle() override { }
    void repaintWindow() override { }
    void setCaption(const std::string&) override { }

private:
    std::array<std::unique_ptr<qz::MemoryDrawTarget>, 32> targets_;
};

void plainDecode(const std::vector<uint8_t>& jpeg)
{
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, cs = 0;
    tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &hgt, &sub, &cs);
    auto out = std::make_unique_for_overwrite<uint8_t[]>(size_t(w) * hgt * 3);
    tjDecompress2(h, jpeg.data(), jpeg.size(), out.get(), w, w * 3, hgt, TJPF_RGB, 0);
    benchmark::DoNotOptimize(out.get());
    tjDestroy(h);
}

struct StyleCase {
    const char* name;
    uint8_t style;
    uint8_t camera; // style 4: camera 8 is in the large cell, camera 1 in a small one
};

constexpr StyleCase kStyles[] = {
    { "1-full", 1, 1 },
    { "2-quad", 2, 1 },
    { "3-eight", 3, 1 },
    { "4-large", 4, 8 },
    { "4-small", 4, 1 },
    { "5-sixteen", 5, 1 },
    { "6-thirty-two", 6, 1 },
    { "7-single", 7, 1 },
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);

    AcceptAll links;
    MemoryTiles tiles; // destroyed before the draw-target registry
    qz::setLinkSender(&links);
    qz::attachMosaicView(&tiles);
    qz::gLink.gLinkKind = 2;
    qz::gLink.gNetConnection = 1;
    qz::gMosaic.gCameraSignalOk.fill(-1);

    const std::vector<uint8_t> jpeg = qz::test::jpegOf(qz::test::scenePicture(704, 480), 50);
    for (int camera : { 1, 8 }) {
        qz::CameraFrame& frame = qz::gBuffers.gCameraFrameBuffers[static_cast<std::size_t>(camera)];
        frame.buffer.allocate(qz::kFrameBufferSize);
        std::copy(jpeg.begin(), jpeg.end(), frame.buffer.data() + qz::kImageHeaderBytes);
        frame.jpegSize = static_cast<uint32_t>(jpeg.size());
        qz::gLink.gCameraOnNet[static_cast<std::size_t>(camera)].requested = -1;
    }

    benchmark::RegisterBenchmark("decode/704x480", [&jpeg](benchmark::State& st) {
        for (auto _ : st)
            plainDecode(jpeg);
    });
    for (const StyleCase& c : kStyles) {
        benchmark::RegisterBenchmark((std::string("draw/") + c.name).c_str(), [c](benchmark::State& st) {
            qz::gStationConfig.mosaicStyle = c.style;
            qz::gStationConfig.selectedCamera = c.camera;
            qz::gStationConfig.largeCell = { 8, 16, 24, 32 };
            qz::qzLayoutMosaic(c.style, c.camera);
            for (auto _ : st) {
                if (qz::drawReceivedImage(c.camera) != 0) st.SkipWithError("draw failed");
            }
        });
    }

    qz::bench::FastestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& t = reporter.seconds;
    const auto base = t.find("decode/704x480");
    if (base != t.end()) {
        std::printf(
            "\nA 704x480 picture drawn into its tile, per style (drawing step / plain full-size decode):\n");
        for (const StyleCase& c : kStyles) {
            const auto it = t.find(std::string("draw/") + c.name);
            if (it != t.end()) std::printf("  style %-13s %5.2f\n", c.name, it->second / base->second);
        }
    }
    qz::attachMosaicView(nullptr);
    qz::setLinkSender(nullptr);
    benchmark::Shutdown();
    return 0;
}
