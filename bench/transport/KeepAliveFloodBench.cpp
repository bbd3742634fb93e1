// Pictures a second that two clients get from a server-mode transport on its own 40 ms tick, which
// is offered a picture every 20 ms and a message for every client every 200 ms: alone, and while a
// third client sends keep-alives 20 and 100 times a second and reads the answers. Printed: the
// pictures beside each flood against those alone (goal at least 0.7) and the server's own
// messages that its ring refused (goal 0).
#include "platform/messaging/qzmsg.h"
#include "bench/transport/ServerBenchParts.h"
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

constexpr auto kWarmUp = std::chrono::milliseconds(500);
constexpr auto kMeasured = std::chrono::seconds(4);

using qz::bench::bitmap;
using qz::bench::kJpegBytes;
using qz::bench::PreparedJpeg;
using qz::bench::waitFor;

struct Outcome {
    double picturesPerSecond = 0; // each healthy client's, the fewer of the two
    uint64_t ringRefused = 0;
};
std::map<int, Outcome> gOutcomes; // by keep-alives a second

// A client-mode transport that asked for camera 1, its pictures counted as they are announced.
class Healthy {
public:
    Healthy(uint16_t port, uint32_t message)
        : message_(message)
    {
        net_.initiate(window_, "127.0.0.1", port, 2, 0);
        ok_ = waitFor(window_, message_, 7026);
        net_.sendData({ .command = qz::CmdImageRequest, .slot = 1, .length = 1, .quality = 50 });
        counter_ = std::thread([this] {
            uint32_t msg;
            uintptr_t wp;
            intptr_t lp;
            while (!stop_.load())
                if (qzGetMessage(window_, &msg, &wp, &lp, 50) && msg == message_ && wp == 7059)
                    pictures.fetch_add(1);
        });
    }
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
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        uint8_t frame[18];
        const uint8_t value[2] = { 0, 0 };
        const size_t size = qz::buildFrame(frame, { qz::CmdKeepAlive, 2, 65 }, value, true);
        thread_ = std::thread([this, perSecond, size, frame] {
            const auto every = std::chrono::microseconds(1'000'000 / std::max(perSecond, 1));
            auto next = Clock::now();
            uint8_t in[65536];
            while (!stop_.load()) {
                if (perSecond > 0 && Clock::now() >= next) {
                    if (send(fd_, frame, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return;
                    next += every;
                }
                pollfd p { fd_, POLLIN, 0 };
                const auto left
                    = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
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

void serve(benchmark::State& state, int keepAlivesPerSecond)
{
    PreparedJpeg codec;
    qz::NetTransport server({ .codec = &codec, .lowPriority = false });
    const QZ_HWND serverWindow = qzCreateQueueWindow();
    const uint32_t message = server.eventMessage();
    server.initiate(serverWindow, "", 0, 1, 0);
    while (server.listeningPort() == 0)
        std::this_thread::yield();
    {
        Healthy first(server.listeningPort(), message);
        Healthy second(server.listeningPort(), message);
        KeepAliveSender flood(server.listeningPort(), keepAlivesPerSecond);
        if (!first.ok() || !second.ok() || !waitFor(serverWindow, message, 7057)
            || !waitFor(serverWindow, message, 7057)) {
            state.SkipWithError("no clients");
        } else {
            const auto bmp = bitmap();
            const std::vector<uint8_t> chat(10, 'c');
            Outcome o;
            for (auto _ : state) {
                const auto start = Clock::now();
                uint64_t counted[2] = { 0, 0 };
                bool counting = false;
                int step = 0;
                for (auto next = start; next < start + kWarmUp + kMeasured;
                     next += std::chrono::milliseconds(20)) {
                    std::this_thread::sleep_until(next);
                    if (!counting && next >= start + kWarmUp) {
                        counting = true;
                        counted[0] = first.pictures.load();
                        counted[1] = second.pictures.load();
                    }
                    server.sendData({ .command = qz::CmdImage,
                        .slot = 1,
                        .data = bmp.data(),
                        .length = static_cast<uint32_t>(bmp.size()) });
                    if (step++ % 10 == 0
                        && server.sendData({ .command = qz::CmdChat,
                               .slot = 0,
                               .data = chat.data(),
                               .length = static_cast<uint32_t>(chat.size()) })
                            != 1
                        && counting)
                        ++o.ringRefused;
                }
                const double seconds = std::chrono::duration<double>(kMeasured).count();
                o.picturesPerSecond = static_cast<double>(std::min(first.pictures.load() - counted[0],
                                          second.pictures.load() - counted[1]))
                    / seconds;
            }
            state.counters["pictures_per_s"] = o.picturesPerSecond;
            state.counters["ring_refused"] = static_cast<double>(o.ringRefused);
            gOutcomes[keepAlivesPerSecond] = o;
        }
    }
    server.finish();
    qzDestroyWindow(serverWindow);
}

void Alone(benchmark::State& state)
{
    serve(state, 0);
}
BENCHMARK(Alone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BesideKeepAlives20(benchmark::State& state)
{
    serve(state, 20);
}
BENCHMARK(BesideKeepAlives20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BesideKeepAlives100(benchmark::State& state)
{
    serve(state, 100);
}
BENCHMARK(BesideKeepAlives100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto alone = gOutcomes.find(0);
    for (const int rate : { 20, 100 }) {
        const auto beside = gOutcomes.find(rate);
        if (alone == gOutcomes.end() || beside == gOutcomes.end() || alone->second.picturesPerSecond <= 0)
            continue;
        std::printf("pictures beside %d keep-alives a second / alone = %.2f (goal at least 0.70); "
                    "the server's messages refused: %llu (goal 0)\n",
            rate, beside->second.picturesPerSecond / alone->second.picturesPerSecond,
            static_cast<unsigned long long>(beside->second.ringRefused));
    }
    benchmark::Shutdown();
    return 0;
}
