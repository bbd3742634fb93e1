// Pictures a second that two clients get from a server-mode transport on its own 40 ms tick, which
// is offered a picture every 20 ms and a message for every client every 200 ms: alone; while a
// third client sends keep-alives 20 and 100 times a second and reads the answers; and while the
// server program itself fills its ring with 30 and 200 more messages a second (as a server that
// answered every chat of a flooding client would). Printed: the pictures beside each flood
// against those alone (goal at least 0.7), the server's own messages that its ring refused beside
// keep-alives (goal 0), and the messages the ring took a second beside a ring flood (the ring sends
// one a tick: 25 a second at most; a program that offers more is refused the rest).
#include "platform/messaging/qzmsg.h"
#include "bench/transport/EventWait.h"
#include "tests/transport/network/PreparedJpegCodec.h"
#include "transport/network/NetTransport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The first 500 ms of each run are ticks that are sent but not counted, so that clients and rings
// are settled before measuring.
constexpr auto kWarmUp = std::chrono::milliseconds(500);
constexpr auto kMeasured = std::chrono::seconds(4);

// Size of the prepared JPEG that the codec hands out; the bitmap offered each tick is made for the
// same size.
constexpr size_t kJpegBytes = 30 * 1024;

using qz::bench::waitFor;

// Result of one flood. Only the measured 4 s feed it, because the warm-up ticks are excluded when
// counting starts.
struct Outcome {
    double picturesPerSecond = 0; // each healthy client's, the fewer of the two
    uint64_t ringRefused = 0; // the messages every 200 ms
    double ringTakenPerSecond = 0; // every message the ring took
};
// Key of gOutcomes. Flood {} (both rates zero) is the run alone, and each benchmark sets at most
// one rate.
struct Flood {
    int keepAlives = 0; // a second, from a third client
    int ringMessages = 0; // a second, placed by the server program
    // Orders by keepAlives first, then by ringMessages, so that the strict weak order std::map
    // needs tells every benchmark's flood apart.
    bool operator<(const Flood& o) const
    {
        return keepAlives != o.keepAlives ? keepAlives < o.keepAlives : ringMessages < o.ringMessages;
    }
};
// Filled only by runs whose clients connected; a skipped benchmark leaves no entry, and main then
// prints nothing for it.
std::map<Flood, Outcome> gOutcomes;

// A client-mode transport that asked for camera 1, its pictures counted as they are announced.
class Healthy {
public:
    Healthy(uint16_t port, uint32_t message)
        : message_(message)
    {
        net_.initiate(window_, "127.0.0.1", port, 2, 0);
        // ok_ is false when no event with code 7026 arrives within 5 s. The request below is still
        // sent either way.
        ok_ = waitFor(window_, message_, 7026);
        net_.sendData({ .command = qz::CmdImageRequest, .slot = 1, .length = 1, .quality = 50 });
        // The counting thread owns the queue reads of window_ from here on, so no other code here
        // reads this window afterwards.
        counter_ = std::thread([this] {
            uint32_t msg;
            uintptr_t wp;
            intptr_t lp;
            // The 50 ms timeout bounds how long a set stop_ can go unnoticed.
            while (!stop_.load())
                if (qzGetMessage(window_, &msg, &wp, &lp, 50) && msg == message_ && wp == 7059)
                    pictures.fetch_add(1);
        });
    }
    // The counting thread is joined before finish() and qzDestroyWindow(), because it reads
    // window_ until it sees stop_.
    ~Healthy()
    {
        stop_.store(true);
        counter_.join();
        net_.finish();
        qzDestroyWindow(window_);
    }
    bool ok() const { return ok_; }
    std::atomic<uint64_t> pictures { 0 };

private:
    uint32_t message_;
    // Initialized before the constructor body runs, since members start in declaration order.
    QZ_HWND window_ = qzCreateQueueWindow();
    qz::NetTransport net_ { qz::NetTransport::Options { .lowPriority = false } };
    bool ok_ = false;
    std::atomic<bool> stop_ { false };
    std::thread counter_;
};

// A raw client that sends keep-alives at the given rate and reads whatever comes.
class KeepAliveSender {
public:
    KeepAliveSender(uint16_t port, int perSecond)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        // On a failed connect no thread starts; the joinable() check in the destructor covers that
        // case.
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        uint8_t frame[18];
        const uint8_t value[2] = { 0, 0 };
        const size_t size = qz::buildFrame(frame, { qz::CmdKeepAlive, 2, 65 }, value, true);
        // The frame array is captured by copy, so the thread never uses the constructor's stack.
        thread_ = std::thread([this, perSecond, size, frame] {
            // One period per keep-alive: 20 a second gives 50,000 µs, 100 gives 10,000 µs. Zero is
            // clamped to 1 only to avoid dividing by zero, and then nothing is sent.
            const auto every = std::chrono::microseconds(1'000'000 / std::max(perSecond, 1));
            auto next = Clock::now();
            uint8_t in[65536];
            while (!stop_.load()) {
                if (perSecond > 0 && Clock::now() >= next) {
                    // A short or failed send ends the thread, which then neither sends nor reads.
                    if (send(fd_, frame, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return;
                    next += every;
                }
                pollfd p { fd_, POLLIN, 0 };
                const auto left
                    = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
                // The wait lasts until the next send is due, capped at 20 ms so stop_ is checked
                // often. A late send gives a negative wait, clamped to 0. A recv of 0 or less
                // (closed or failed) ends the thread.
                if (poll(&p, 1, static_cast<int>(std::clamp<long>(left, 0, 20))) > 0
                    && recv(fd_, in, sizeof in, 0) <= 0)
                    return;
            }
        });
    }
    ~KeepAliveSender()
    {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_ { false };
    std::thread thread_;
};

void serve(benchmark::State& state, Flood flood)
{
    qz::test::PreparedJpegCodec codec;
    codec.jpeg.assign(kJpegBytes, 0x5A);
    qz::NetTransport server({ .codec = &codec, .lowPriority = false });
    const QZ_HWND serverWindow = qzCreateQueueWindow();
    const uint32_t message = server.eventMessage();
    // Port 0 with an empty host. listeningPort() reads 0 until the server listens, hence the yield
    // loop.
    server.initiate(serverWindow, "", 0, 1, 0);
    while (server.listeningPort() == 0)
        std::this_thread::yield();
    {
        Healthy first(server.listeningPort(), message);
        Healthy second(server.listeningPort(), message);
        KeepAliveSender third(server.listeningPort(), flood.keepAlives);
        // Two waits for code 7057 on the server's window follow the two healthy clients. Any
        // failed wait skips the run.
        if (!first.ok() || !second.ok() || !waitFor(serverWindow, message, 7057)
            || !waitFor(serverWindow, message, 7057)) {
            state.SkipWithError("no clients");
        } else {
            const auto bmp = qz::test::bitmapFor(kJpegBytes);
            const std::vector<uint8_t> chat(10, 'c');
            const std::vector<uint8_t> answer(44, 'a');
            Outcome o;
            // Each benchmark runs one iteration. o sits outside the loop, so ringRefused adds up
            // over all of them.
            for (auto _ : state) {
                const auto start = Clock::now();
                uint64_t counted[2] = { 0, 0 };
                bool counting = false;
                int step = 0;
                uint64_t ringTaken = 0;
                // Fractional messages owed. At 30 a second each 20 ms tick adds 0.6, giving 0.6,
                // 1.2→0.2, 0.8, 1.4→0.4, 1.0→0: three sends in five ticks. At 200 a second each
                // tick adds exactly 4.
                double ringDue = 0;
                for (auto next = start; next < start + kWarmUp + kMeasured;
                     next += std::chrono::milliseconds(20)) {
                    std::this_thread::sleep_until(next);
                    // Tick 25 (start + 500 ms) starts counting. The picture counts are taken as a
                    // baseline and ringTaken is reset, so warm-up sends are not counted.
                    if (!counting && next >= start + kWarmUp) {
                        counting = true;
                        counted[0] = first.pictures.load();
                        counted[1] = second.pictures.load();
                        ringTaken = 0;
                    }
                    // Only a result of 1 counts as taken. A refused flood message is not added to
                    // ringRefused.
                    for (ringDue += flood.ringMessages * 0.02; ringDue >= 1; ringDue -= 1)
                        if (server.sendData({ .command = qz::CmdChat,
                                .slot = 0,
                                .data = answer.data(),
                                .length = static_cast<uint32_t>(answer.size()) })
                            == 1)
                            ++ringTaken;
                    // The picture's result is ignored; only the clients' counted events measure
                    // it.
                    server.sendData({ .command = qz::CmdImage,
                        .slot = 1,
                        .data = bmp.data(),
                        .length = static_cast<uint32_t>(bmp.size()) });
                    // Every tenth tick (200 ms) sends the per-client chat. Of the 225 ticks, steps
                    // 30 to 220 fall in the measured window: 20 chats, or 5 a second alone.
                    if (step++ % 10 != 0) continue;
                    if (server.sendData({ .command = qz::CmdChat,
                            .slot = 0,
                            .data = chat.data(),
                            .length = static_cast<uint32_t>(chat.size()) })
                        == 1)
                        ++ringTaken;
                    else if (counting)
                        ++o.ringRefused;
                }
                // Divides by the nominal 4.0 s, not the time that elapsed. For example, 80 and 92
                // new pictures give min 80 / 4 = 20.0 a second.
                const double seconds = std::chrono::duration<double>(kMeasured).count();
                o.picturesPerSecond = static_cast<double>(std::min(first.pictures.load() - counted[0],
                                          second.pictures.load() - counted[1]))
                    / seconds;
                o.ringTakenPerSecond = static_cast<double>(ringTaken) / seconds;
            }
            state.counters["pictures_per_s"] = o.picturesPerSecond;
            state.counters["ring_refused"] = static_cast<double>(o.ringRefused);
            state.counters["ring_taken_per_s"] = o.ringTakenPerSecond;
            // main reads this entry after all benchmarks have run.
            gOutcomes[flood] = o;
        }
    }
    server.finish();
    qzDestroyWindow(serverWindow);
}

void Alone(benchmark::State& state)
{
    serve(state, {});
}
// Real time is used, because the run is paced by sleeps rather than CPU work.
BENCHMARK(Alone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BesideKeepAlives20(benchmark::State& state)
{
    serve(state, { .keepAlives = 20 });
}
BENCHMARK(BesideKeepAlives20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BesideKeepAlives100(benchmark::State& state)
{
    serve(state, { .keepAlives = 100 });
}
BENCHMARK(BesideKeepAlives100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BesideRingMessages30(benchmark::State& state)
{
    serve(state, { .ringMessages = 30 });
}
BENCHMARK(BesideRingMessages30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BesideRingMessages200(benchmark::State& state)
{
    serve(state, { .ringMessages = 200 });
}
BENCHMARK(BesideRingMessages200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto alone = gOutcomes.find(Flood {});
    // Without a positive rate alone there is nothing to divide by, so no ratios are printed.
    if (alone == gOutcomes.end() || alone->second.picturesPerSecond <= 0) {
        benchmark::Shutdown();
        return 0;
    }
    const double floor = alone->second.picturesPerSecond;
    for (const int rate : { 20, 100 }) {
        const auto beside = gOutcomes.find(Flood { .keepAlives = rate });
        if (beside == gOutcomes.end()) continue;
        // For example, 18 pictures a second beside the flood against 24 alone prints 0.75.
        std::printf("pictures beside %d keep-alives a second / alone = %.2f (goal at least 0.70); "
                    "the server's messages refused: %llu (goal 0)\n",
            rate, beside->second.picturesPerSecond / floor,
            static_cast<unsigned long long>(beside->second.ringRefused));
    }
    for (const int rate : { 30, 200 }) {
        const auto beside = gOutcomes.find(Flood { .ringMessages = rate });
        if (beside == gOutcomes.end()) continue;
        // ringTakenPerSecond includes the 5 periodic chats a second as well as the flood messages.
        std::printf("pictures beside %d more ring messages a second / alone = %.2f (goal at least 0.70: "
                    "%.1f / %.1f a second); ring messages taken: %.1f a second (the ring sends 25 at most)\n",
            rate, beside->second.picturesPerSecond / floor, beside->second.picturesPerSecond, floor,
            beside->second.ringTakenPerSecond);
    }
    benchmark::Shutdown();
    return 0;
}
