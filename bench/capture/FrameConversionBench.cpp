// Speed of turning a camera's frame into the picture a capture channel asks for, against the
// plain pipeline any program would write for the same work, measured in the same run: for MJPEG,
// libjpeg-turbo decoding to YCbCr planes (scaled in the inverse DCT when the picture asked for is
// at most half the frame's region) and one libswscale pass to BGR at the asked size; for raw
// frames, the libswscale pass alone. Both take the centre of the frame of the asked picture's
// shape (a 16:9 camera gives a 4:3 picture's centre). Goal: each at most 1.2 x its floor. The
// MJPEG cases are also measured through the backend (a device in memory handing each frame to the
// stream's thread, which converts it and hands the picture on): goal at most 1.3 x the floor. A
// frame with stray bytes before a marker (a warning of the JPEG library) goes the same way as a
// clean one, against the same floor. A frame that states far more than the device's mode (a small
// progressive CMYK picture whose header claims 8192 x 5461) is refused for the cost of reading its
// header: goal at most 1.2 x TurboJPEG's header read of the same frame.
// Ratios come from the fastest repetition of each benchmark; on a busy machine run it with
// --benchmark_repetitions=5 or more.
#include "bench/support/FastestTimeReporter.h"
#include "platform/capture/FrameConversion.h"
#include "platform/imaging/Jpeg.h"
#include "tests/platform/capture/FakeVideoDevice.h"
#include "tests/support/DamagedJpegs.h"
#include "tests/support/LibjpegOnlyJpegs.h"
#include "tests/support/TestPictures.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <linux/videodev2.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    uint32_t format;
    int frameWidth, frameHeight;
    int width, height; // asked
    bool strayBytes = false; // two before the marker after the frame header
};

constexpr Case kCases[] = {
    { "MJPEG 1280x720 -> 640x480", V4L2_PIX_FMT_MJPEG, 1280, 720, 640, 480 },
    { "MJPEG 1920x1080 -> 768x576", V4L2_PIX_FMT_MJPEG, 1920, 1080, 768, 576 },
    { "MJPEG stray bytes 1920x1080 -> 768x576", V4L2_PIX_FMT_MJPEG, 1920, 1080, 768, 576, true },
    { "YUYV 640x480 -> 640x480", V4L2_PIX_FMT_YUYV, 640, 480, 640, 480 },
    { "NV12 1280x720 -> 640x480", V4L2_PIX_FMT_NV12, 1280, 720, 640, 480 },
};

// A camera frame of the case's format made from a scene picture: MJPEG as webcams send it (4:2:2),
// raw ones in BT.601 limited range.
std::vector<uint8_t> frameOf(const Case& c)
{
    const qz::RgbImage scene = qz::test::scenePicture(c.frameWidth, c.frameHeight);
    const int w = c.frameWidth, h = c.frameHeight;
    if (c.format == V4L2_PIX_FMT_MJPEG) {
        tjhandle t = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(t, scene.data(), w, int(scene.stride()), h, TJPF_RGB, &out, &size, TJSAMP_422, 85, 0);
        std::vector<uint8_t> jpeg(out, out + size);
        tjFree(out);
        tjDestroy(t);
        return c.strayBytes ? qz::test::withStrayBytes(jpeg) : jpeg;
    }
    auto y = [](const uint8_t* p) { return uint8_t(16 + ((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8)); };
    auto u
        = [](const uint8_t* p) { return uint8_t(128 + ((-38 * p[0] - 74 * p[1] + 112 * p[2] + 128) >> 8)); };
    auto v
        = [](const uint8_t* p) { return uint8_t(128 + ((112 * p[0] - 94 * p[1] - 18 * p[2] + 128) >> 8)); };
    std::vector<uint8_t> f;
    if (c.format == V4L2_PIX_FMT_YUYV) {
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; x += 2) {
                const uint8_t* p = scene.row(r) + x * 3;
                f.insert(f.end(), { y(p), u(p), y(p + 3), v(p) });
            }
    } else { // NV12
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                f.push_back(y(scene.row(r) + x * 3));
        for (int r = 0; r < h; r += 2)
            for (int x = 0; x < w; x += 2) {
                const uint8_t* p = scene.row(r) + x * 3;
                f.insert(f.end(), { u(p), v(p) });
            }
    }
    return f;
}

// The plain pipeline, kept from frame to frame as a program converting a stream keeps it.
class Floor {
public:
    explicit Floor(const Case& c)
        : c_(c)
        , crop_(qz::pictureCrop(c.frameWidth, c.frameHeight, c.width, c.height))
    {
        out_.resize(size_t(c.width) * c.height * 3 + 256);
        decoder_ = tjInitDecompress();
    }
    ~Floor()
    {
        sws_freeContext(sws_);
        tjDestroy(decoder_);
    }

    void run(const std::vector<uint8_t>& frame)
    {
        const uint8_t* planes[4] = {};
        int strides[4] = {};
        int fw = c_.frameWidth, fh = c_.frameHeight;
        qz::FrameCrop crop = crop_;
        AVPixelFormat format;
        if (c_.format == V4L2_PIX_FMT_MJPEG) {
            const int scale = qz::jpegScaleFor(crop.width, crop.height, c_.width, c_.height);
            fw = qz::jpegScaledSide(fw, scale);
            fh = qz::jpegScaledSide(fh, scale);
            crop = qz::pictureCrop(fw, fh, c_.width, c_.height);
            if (planes_.empty()) {
                for (int i = 0; i < 3; ++i) {
                    planeStrides_[i] = tjPlaneWidth(i, fw, TJSAMP_422);
                    offsets_[i] = planes_.size();
                    planes_.resize(
                        planes_.size() + size_t(planeStrides_[i]) * tjPlaneHeight(i, fh, TJSAMP_422));
                }
                planes_.resize(planes_.size() + 256);
            }
            unsigned char* dst[3] = { planes_.data() + offsets_[0], planes_.data() + offsets_[1],
                planes_.data() + offsets_[2] };
            tjDecompressToYUVPlanes(decoder_, frame.data(), frame.size(), dst, fw, planeStrides_, fh, 0);
            for (int i = 0; i < 3; ++i) {
                const int x = i == 0 ? crop.x : crop.x / 2;
                planes[i] = dst[i] + size_t(crop.y) * size_t(planeStrides_[i]) + size_t(x);
                strides[i] = planeStrides_[i];
            }
            format = AV_PIX_FMT_YUV422P;
        } else if (c_.format == V4L2_PIX_FMT_YUYV) {
            planes[0] = frame.data() + size_t(crop.y) * size_t(fw) * 2 + size_t(crop.x) * 2;
            strides[0] = fw * 2;
            format = AV_PIX_FMT_YUYV422;
        } else {
            planes[0] = frame.data() + size_t(crop.y) * size_t(fw) + size_t(crop.x);
            planes[1]
                = frame.data() + size_t(fw) * size_t(fh) + size_t(crop.y / 2) * size_t(fw) + size_t(crop.x);
            strides[0] = strides[1] = fw;
            format = AV_PIX_FMT_NV12;
        }
        if (!sws_) {
            sws_ = sws_getContext(crop.width, crop.height, format, c_.width, c_.height, AV_PIX_FMT_BGR24,
                SWS_BICUBIC, nullptr, nullptr, nullptr);
            const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(
                sws_, bt601, c_.format == V4L2_PIX_FMT_MJPEG ? 1 : 0, bt601, 1, 0, 1 << 16, 1 << 16);
        }
        uint8_t* dst[4] = { out_.data(), nullptr, nullptr, nullptr };
        const int dstStrides[4] = { c_.width * 3, 0, 0, 0 };
        sws_scale(sws_, planes, strides, 0, crop.height, dst, dstStrides);
        benchmark::DoNotOptimize(out_.data());
    }

private:
    Case c_;
    qz::FrameCrop crop_;
    tjhandle decoder_ = nullptr;
    SwsContext* sws_ = nullptr;
    std::vector<uint8_t> planes_;
    size_t offsets_[3] = {};
    int planeStrides_[3] = {};
    std::vector<uint8_t> out_;
};

std::string converterName(const Case& c)
{
    return std::string("convert ") + c.name;
}
std::string floorName(const Case& c)
{
    return std::string("floor ") + c.name;
}
std::string backendName(const Case& c)
{
    return std::string("backend ") + c.name;
}

// Frame after frame through a device in memory: the next frame is handed over once the last
// picture has come out.
void throughBackend(benchmark::State& state, const Case& c, const std::vector<uint8_t>& frame)
{
    auto source = std::make_shared<qz::test::FakeVideoSource>(std::vector<qz::test::FakeDeviceSpec> {
        { "camera", { { c.format, c.frameWidth, c.frameHeight, { 1, 30 } } } } });
    std::mutex m;
    std::condition_variable cv;
    uint64_t pictures = 0, sent = 0;
    auto stream
        = qz::videoDeviceBackend(source)->open(0, { c.width, c.height, 30 }, [&](std::span<const uint8_t>) {
              std::lock_guard lock(m);
              ++pictures;
              cv.notify_all();
          });
    if (!stream || !stream->start()) {
        state.SkipWithError("not opened");
        return;
    }
    for (auto _ : state) {
        source->push(frame);
        ++sent;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return pictures == sent; });
    }
    stream->stop();
}

// A frame a camera set to 1920 x 1080 sends stating 8192 x 5461: a 64 x 48 progressive CMYK
// picture with its header changed.
std::vector<uint8_t> claimingFrame()
{
    const std::vector<uint8_t> bgr(64 * 48 * 3, 128);
    return qz::test::statingSize(
        qz::test::libjpegOnlyJpeg(bgr.data(), 64, 48, qz::test::LibjpegOnlyJpeg::Cmyk, 1, 1, 95, true), 8192,
        5461);
}

constexpr const char* kClaimingName = "convert a frame claiming 8192x5461 of a 1920x1080 mode";
constexpr const char* kHeaderName = "floor: read that frame's header";

} // namespace

int main(int argc, char** argv)
{
    auto claiming = std::make_shared<std::vector<uint8_t>>(claimingFrame());
    benchmark::RegisterBenchmark(kClaimingName, [claiming](benchmark::State& state) {
        qz::FrameConverter converter({ V4L2_PIX_FMT_MJPEG, 1920, 1080, 0, 0 }, 768, 576);
        for (auto _ : state)
            if (!converter.convert(*claiming).empty()) state.SkipWithError("a picture came out");
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kHeaderName, [claiming](benchmark::State& state) {
        tjhandle h = tjInitDecompress();
        int w = 0, hh = 0, sub = 0, cs = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(tjDecompressHeader3(h, claiming->data(), claiming->size(), &w, &hh, &sub, &cs));
        tjDestroy(h);
    })->Unit(benchmark::kMicrosecond);
    for (const Case& c : kCases) {
        auto frame = std::make_shared<std::vector<uint8_t>>(frameOf(c));
        benchmark::RegisterBenchmark(converterName(c).c_str(), [c, frame](benchmark::State& state) {
            const uint32_t line = c.format == V4L2_PIX_FMT_YUYV ? uint32_t(c.frameWidth * 2)
                : c.format == V4L2_PIX_FMT_NV12                 ? uint32_t(c.frameWidth)
                                                                : 0;
            qz::FrameConverter converter(
                { c.format, c.frameWidth, c.frameHeight, line, uint32_t(frame->size()) }, c.width, c.height);
            for (auto _ : state)
                benchmark::DoNotOptimize(converter.convert(*frame).data());
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(floorName(c).c_str(), [c, frame](benchmark::State& state) {
            Floor floor(c);
            for (auto _ : state)
                floor.run(*frame);
        })->Unit(benchmark::kMillisecond);
        if (c.format == V4L2_PIX_FMT_MJPEG)
            benchmark::RegisterBenchmark(backendName(c).c_str(),
                [c, frame](benchmark::State& state) { throughBackend(state, c, *frame); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    auto args = qz::bench::interleavedArguments(argc, argv);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    qz::bench::FastestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCamera frame to the asked picture (time / its floor: planes and one libswscale pass)\n");
    for (const Case& c : kCases) {
        const auto conv = reporter.seconds.find(converterName(c));
        const auto floor = reporter.seconds.find(floorName(c));
        if (conv == reporter.seconds.end() || floor == reporter.seconds.end()) continue;
        const double ratio = conv->second / floor->second;
        std::printf("  %-28s %6.2f ms  floor %6.2f ms  %5.2f x   goal <= 1.20 %s\n", c.name,
            conv->second * 1e3, floor->second * 1e3, ratio, ratio <= 1.2 ? "met" : "NOT MET");
        const auto backend = reporter.seconds.find(backendName(c));
        if (backend == reporter.seconds.end()) continue;
        const double through = backend->second / floor->second;
        std::printf("  %-28s %6.2f ms  through the backend       %5.2f x   goal <= 1.30 %s\n", "",
            backend->second * 1e3, through, through <= 1.3 ? "met" : "NOT MET");
    }
    const auto refused = reporter.seconds.find(kClaimingName);
    const auto header = reporter.seconds.find(kHeaderName);
    if (refused != reporter.seconds.end() && header != reporter.seconds.end()) {
        const double ratio = refused->second / header->second;
        std::printf("  %-28s %6.1f us  header read %5.1f us  %5.2f x   goal <= 1.20 %s\n",
            "frame claiming 8192x5461", refused->second * 1e6, header->second * 1e6, ratio,
            ratio <= 1.2 ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}
