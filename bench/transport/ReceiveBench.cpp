// Receive path against a plain copy of the same bytes: back-to-back image frames are read into
// the receive buffer 24,576 bytes at a time, found, checked and reassembled into their camera
// slots. Goal: at least 0.3 of memcpy's speed.
#include "transport/common/FrameReceiver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Transport events are discarded, so the timed work is the receive path alone.
class NullSink : public qz::EventSink {
public:
    void PostTransportEvent(uint16_t, intptr_t) override { }
};

// Builds one escaped payload of 60 + jpegBytes bytes, then, for each image, cuts it into chunks of
// at most chunkLimit bytes and wraps each chunk in its own frame. Cameras are used in turn: with
// 32 cameras, images 0 and 32 both go to camera 1.
std::vector<uint8_t> imageFrames(int images, int cameras, size_t jpegBytes)
{
    std::vector<uint8_t> payload(60 + jpegBytes);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>((i * 31 + 7) % 251);
    // Escaping comes before chunking, so the total length carried in every chunk's header is the
    // escaped size.
    qz::escapeJpeg(payload);
    std::vector<uint8_t> wire;
    std::vector<uint8_t> frame(qz::kNetworkParams.maxFrameSize());
    for (int k = 0; k < images; ++k) {
        const auto camera = static_cast<uint8_t>(1 + k % cameras);
        for (size_t at = 0; at < payload.size();) {
            const size_t n = std::min<size_t>(qz::kNetworkParams.chunkLimit, payload.size() - at);
            const size_t f
                = qz::buildFrame(frame, { qz::CmdImage, static_cast<uint32_t>(payload.size()), camera },
                    { payload.data() + at, n }, true);
            wire.insert(wire.end(), frame.begin(), frame.begin() + f);
            at += n;
        }
    }
    return wire;
}

void ReceivePathVsMemcpy(benchmark::State& state)
{
    const auto wire = imageFrames(64, static_cast<int>(state.range(1)), static_cast<size_t>(state.range(0)));
    NullSink sink;
    qz::SlotTable slots(qz::kNetworkParams);
    qz::FrameReceiver rx(qz::kNetworkParams, slots, sink);
    qz::ReceiveBuffer buffer(qz::kNetworkParams.rxBufferSize);
    std::vector<uint8_t> copy(wire.size());
    const qz::RxContext ctx;
    double receiveSeconds = 0, copySeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Each pass copies at most the buffer's free space, up to readLimit, and receive runs
        // after every fill, so frames that straddle two fills arrive in pieces.
        for (size_t at = 0; at < wire.size();) {
            auto space = buffer.space(qz::kNetworkParams.readLimit);
            const size_t n = std::min(space.size(), wire.size() - at);
            std::memcpy(space.data(), wire.data() + at, n);
            buffer.added(static_cast<uint32_t>(n));
            at += n;
            rx.receive(buffer, ctx, nullptr);
        }
        auto t1 = Clock::now();
        // The whole wire is copied once in a separately timed span; DoNotOptimize and
        // ClobberMemory keep the copy from being removed.
        std::memcpy(copy.data(), wire.data(), wire.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        receiveSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double bytes = static_cast<double>(wire.size()) * static_cast<double>(state.iterations());
    state.counters["receive_MBps"] = bytes / receiveSeconds / 1e6;
    state.counters["memcpy_MBps"] = bytes / copySeconds / 1e6;
    // Both spans move the same bytes, so the time ratio equals receive speed over memcpy speed:
    // 0.3 means receiving took about 3.3 times the copy's time.
    state.counters["ratio"] = copySeconds / receiveSeconds;
    // 64 matches the image count passed to imageFrames.
    state.counters["images_per_s"] = 64.0 * static_cast<double>(state.iterations()) / receiveSeconds;
}
BENCHMARK(ReceivePathVsMemcpy)
    ->ArgNames({ "jpeg", "cameras" })
    ->Args({ 30000, 1 })
    ->Args({ 30000, 32 })
    ->Args({ 50000, 1 })
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
