// Speed of the AVI export's writer against FFmpeg's own MPEG-4 encoder on the same frames in the
// same run: each iteration writes a clip of 25 camera-like 704 x 480 frames, given as the packed
// bitmaps that the export hands over. The plain path converts and encodes the same frames with
// the same quantiser and keeps the packets in memory. Prints frames a second and the ratio
// (goal: the writer at 0.80 or more of the plain encoder's rate); on a busy machine run it with
// --benchmark_repetitions=5 or more.
#include "bench/support/FastestTimeReporter.h"
#include "platform/avi/AviWriter.h"
#include "platform/imaging/PackedBitmap.h"
#include "tests/support/TestPictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int kFrames = 25;
constexpr int kWidth = 704, kHeight = 480;
constexpr int kQuality = 75, kRate = 5;

// Frames that move: the scene with a box that walks across it.
std::vector<std::vector<uint8_t>>& frames()
{
    static std::vector<std::vector<uint8_t>> f = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < kFrames; ++i) {
            qz::RgbImage img = qz::test::scenePicture(kWidth, kHeight);
            qz::test::fillRect(img, 20 + i * 24, 300, 60, 80, 250, 240, 20);
            out.push_back(qz::test::packedBitmapOf(img));
        }
        return out;
    }();
    return f;
}

qz::PixelView pixelsOf(const std::vector<uint8_t>& bitmap)
{
    qz::PackedBitmapInfo info;
    qz::readPackedBitmapInfo(bitmap.data(), info);
    return qz::packedBitmapPixels(bitmap.data(), info);
}

void writerClip(benchmark::State& st)
{
    const std::string file = (std::filesystem::temp_directory_path() / "norv-avi-bench.avi").string();
    auto avi = qz::makeFfmpegAviWriter();
    for (auto _ : st) {
        avi->initLibrary();
        if (!avi->startFile(file)) st.SkipWithError("cannot create the clip");
        for (const auto& f : frames())
            if (!avi->addFrameToFile(pixelsOf(f), kQuality, kRate)) st.SkipWithError("frame refused");
        avi->stopFile();
    }
    std::filesystem::remove(file);
    st.SetItemsProcessed(st.iterations() * kFrames);
}

// FFmpeg as any program would use it: convert each frame and encode it, no container.
void plainEncode(benchmark::State& st)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    for (auto _ : st) {
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->width = kWidth, c->height = kHeight, c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = { 1, kRate }, c->framerate = { kRate, 1 }, c->gop_size = 12;
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * qz::aviQuantiserFor(kQuality);
        avcodec_open2(c, codec, nullptr);
        AVFrame* frame = av_frame_alloc();
        frame->format = c->pix_fmt, frame->width = kWidth, frame->height = kHeight;
        av_frame_get_buffer(frame, 0);
        AVPacket* packet = av_packet_alloc();
        SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
            SWS_BILINEAR, nullptr, nullptr, nullptr);
        size_t bytes = 0;
        const auto drain = [&] {
            while (avcodec_receive_packet(c, packet) == 0) {
                bytes += size_t(packet->size);
                av_packet_unref(packet);
            }
        };
        int64_t pts = 0;
        for (const auto& f : frames()) {
            const qz::PixelView v = pixelsOf(f);
            const uint8_t* planes[1] = { v.data };
            const int strides[1] = { int(v.stride) };
            av_frame_make_writable(frame);
            sws_scale(sws, planes, strides, 0, kHeight, frame->data, frame->linesize);
            frame->pts = pts++;
            frame->quality = c->global_quality;
            avcodec_send_frame(c, frame);
            drain();
        }
        avcodec_send_frame(c, nullptr);
        drain();
        benchmark::DoNotOptimize(bytes);
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&c);
    }
    st.SetItemsProcessed(st.iterations() * kFrames);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    frames();
    benchmark::RegisterBenchmark("avi_writer/704x480", writerClip)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ffmpeg_encode/704x480", plainEncode)->Unit(benchmark::kMillisecond);
    qz::bench::FastestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto writer = reporter.seconds.find("avi_writer/704x480");
    const auto plain = reporter.seconds.find("ffmpeg_encode/704x480");
    if (writer != reporter.seconds.end() && plain != reporter.seconds.end()) {
        const double writerFps = kFrames / writer->second, plainFps = kFrames / plain->second;
        std::printf("\nAVI export writer %.1f frames/s, FFmpeg's encoder alone %.1f frames/s: ratio %.2f"
                    "  (goal >= 0.80)\n",
            writerFps, plainFps, writerFps / plainFps);
    }
    return 0;
}
