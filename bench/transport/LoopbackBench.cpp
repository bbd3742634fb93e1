// Images per second from a server-mode transport to a client-mode transport over loopback (one
// camera, 30 KB JPEGs, each placed, sent on a tick, received, announced and fetched), and the same
// bytes through a plain socket pair for comparison. The ratio of the two throughputs is printed
// from the fastest and from the median repetition (goal: at least 0.5), also with the send buffer
// that a stock system allows; repetitions take turns (--benchmark_repetitions=5 on a busy
// machine).
#include "bench/support/FastestTimeReporter.h"
#include "platform/messaging/qzmsg.h"
#include "bench/transport/EventWait.h"
#include "tests/transport/network/PreparedJpegCodec.h"
#include "transport/network/NetTransport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {


constexpr size_t kJpegBytes = 30 * 1024;

using qz::bench::waitFor;

// sendBufferLimit: the system limit the server's sockets stand in for (0: this system's own).
void loopback(benchmark::State& state, uint32_t sendBufferLimit)
{
    qz::test::PreparedJpegCodec codec;
    codec.jpeg.assign(kJpegBytes, 0x5A);
    qz::NetTransport server(
        { .tickMs = 0, .codec = &codec, .lowPriority = false, .sendBufferLimit = sendBufferLimit });
    qz::NetTransport client({ .tickMs = 0, .lowPriority = false });
    const QZ_HWND serverWindow = qzCreateQueueWindow();
    const QZ_HWND clientWindow = qzCreateQueueWindow();
    const uint32_t message = server.eventMessage();
    server.initiate(serverWindow, "", 0, 1, 1);  // 7058 tells that the slot is free again
    while (server.listeningPort() == 0)
        std::this_thread::yield();
    client.initiate(clientWindow, "127.0.0.1", server.listeningPort(), 2, 0);
    if (!waitFor(clientWindow, message, 7026)) state.SkipWithError("no connection");
    client.sendData({ .command = qz::CmdImageRequest, .slot = 1, .length = 1, .quality = 50 });
    client.runTicks(1);
    if (!waitFor(serverWindow, message, 7057)) state.SkipWithError("no request");
    const auto bmp = qz::test::bitmapFor(kJpegBytes);
    const std::vector<uint8_t> header(60, 'h');
    std::vector<uint8_t> out(qz::kNetworkParams.cameraSlotSize);
    for (auto _ : state) {
        server.sendData({ .command = qz::CmdImage,
            .slot = 1,
            .header = header.data(),
            .data = bmp.data(),
            .length = static_cast<uint32_t>(bmp.size()) });
        server.runTicks(1);
        if (!waitFor(clientWindow, message, 7059) || !waitFor(serverWindow, message, 7058)) {
            state.SkipWithError("image lost");
            break;
        }
        uint32_t length = static_cast<uint32_t>(out.size());
        client.getData(qz::CmdImage, 1, 0, out.data(), &length);
    }
    state.counters["images_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    client.finish();
    server.finish();
    qzDestroyWindow(serverWindow);
    qzDestroyWindow(clientWindow);
}

void TransportLoopback(benchmark::State& state)
{
    loopback(state, 0);
}
BENCHMARK(TransportLoopback)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same with the send buffer a stock system allows (net.core.wmem_max: about 416 KB).
void TransportLoopbackStockSendBuffer(benchmark::State& state)
{
    loopback(state, 212'992);
}
BENCHMARK(TransportLoopbackStockSendBuffer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same bytes a picture takes on the line through a plain socket pair: written by one thread,
// read whole by another, which answers with one byte as the transport answers with its event.
void PlainSocketPair(benchmark::State& state)
{
    int data[2], done[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, data);
    socketpair(AF_UNIX, SOCK_STREAM, 0, done);
    const size_t bytes = 60 + kJpegBytes + 2 * 16;
    std::vector<uint8_t> in(bytes, 0x5A);
    std::thread reader([&] {
        std::vector<uint8_t> out(bytes);
        for (;;) {
            for (size_t at = 0; at < bytes;) {
                const ssize_t n = read(data[1], out.data() + at, bytes - at);
                if (n <= 0) return;
                at += static_cast<size_t>(n);
            }
            const char one = 1;
            if (write(done[0], &one, 1) != 1) return;
        }
    });
    for (auto _ : state) {
        for (size_t at = 0; at < bytes;)
            at += static_cast<size_t>(write(data[0], in.data() + at, bytes - at));
        char one;
        if (read(done[1], &one, 1) != 1) break;
    }
    state.counters["images_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    shutdown(data[0], SHUT_RDWR);
    reader.join();
    for (int fd : { data[0], data[1], done[0], done[1] })
        close(fd);
}
BENCHMARK(PlainSocketPair)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A TCP connection over loopback, as the transports have: data[0] the connecting end, data[1]
// the accepted one; false when it could not be made.
bool loopbackConnection(int data[2])
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    const bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0
        && listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) == 0;
    data[0] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    data[1] = data[0] >= 0 && connect(data[0], reinterpret_cast<sockaddr*>(&at), sizeof at) == 0
        ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)
        : -1;
    if (listener >= 0) close(listener);
    return data[1] >= 0;
}

// The hand-overs of a picture through the transports, with plain calls on the same kind of
// connection: the caller wakes a sending thread, which writes the picture's frames in one call to
// a TCP connection over loopback; a receiving thread reads them in reads of at most 24,576 bytes
// and tells the caller after each read, through a lock and a condition as a window's queue does.
// The least that three threads handing a picture on over TCP can cost.
void PlainThreeThreads(benchmark::State& state)
{
    int data[2];
    if (!loopbackConnection(data)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const int wake = eventfd(0, EFD_CLOEXEC);
    const size_t bytes = 60 + kJpegBytes + 2 * 16;
    std::atomic<bool> stop { false };
    std::mutex m;
    std::condition_variable told;
    std::deque<bool> events; // true: the picture is whole
    std::thread sender([&] {
        const std::vector<uint8_t> frames(bytes, 0x5A);
        uint64_t n;
        while (read(wake, &n, sizeof n) == sizeof n && !stop.load())
            for (size_t at = 0; at < bytes;)
                at += static_cast<size_t>(write(data[0], frames.data() + at, bytes - at));
    });
    std::thread receiver([&] {
        std::vector<uint8_t> in(24576);
        for (;;) {
            for (size_t at = 0; at < bytes;) {
                const ssize_t n = read(data[1], in.data(), std::min(in.size(), bytes - at));
                if (n <= 0) return;
                at += static_cast<size_t>(n);
                {
                    std::lock_guard lock(m);
                    events.push_back(at == bytes);
                }
                told.notify_one();
            }
        }
    });
    for (auto _ : state) {
        const uint64_t one = 1;
        if (write(wake, &one, sizeof one) != sizeof one) break;
        for (bool whole = false; !whole;) {
            std::unique_lock lock(m);
            told.wait(lock, [&] { return !events.empty(); });
            whole = events.front();
            events.pop_front();
        }
    }
    state.counters["images_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    stop.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = write(wake, &one, sizeof one);
    shutdown(data[0], SHUT_RDWR);
    sender.join();
    receiver.join();
    for (int fd : { data[0], data[1], wake })
        close(fd);
}
BENCHMARK(PlainThreeThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    auto args = qz::bench::interleavedArguments(argc, argv);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    qz::bench::FastestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto transport = reporter.seconds.find("TransportLoopback");
    const auto plain = reporter.seconds.find("PlainSocketPair");
    if (transport != reporter.seconds.end() && plain != reporter.seconds.end() && transport->second > 0)
        std::printf("transports / plain socket pair throughput = %.2f fastest, %.2f median (goal at least 0.50)\n",
            plain->second / transport->second, reporter.median("PlainSocketPair") / reporter.median("TransportLoopback"));
    const auto stock = reporter.seconds.find("TransportLoopbackStockSendBuffer");
    if (stock != reporter.seconds.end() && plain != reporter.seconds.end() && stock->second > 0)
        std::printf(
            "transports with a stock send buffer / plain socket pair throughput = %.2f fastest, %.2f median "
            "(goal at least 0.50)\n",
            plain->second / stock->second,
            reporter.median("PlainSocketPair") / reporter.median("TransportLoopbackStockSendBuffer"));
    const auto floor = reporter.seconds.find("PlainThreeThreads");
    if (floor != reporter.seconds.end() && plain != reporter.seconds.end() && floor->second > 0)
        std::printf("plain calls through three threads / plain socket pair throughput = %.2f fastest, %.2f median "
                    "(the floor of the transports' hand-overs)\n",
            plain->second / floor->second, reporter.median("PlainSocketPair") / reporter.median("PlainThreeThreads"));
    benchmark::Shutdown();
    return 0;
}
