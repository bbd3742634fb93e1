// soak_transport_client_mix [--seconds N] [--server PATH]
// Runs norv-demo-server (beside this program unless told) for N seconds (600 by default) under a
// mix of 32 raw clients on loopback, and prints the server's resident memory and open descriptors
// every 30 s, with what the healthy clients got meanwhile:
//   8 fast: log on, ask for every camera, read everything at once;
//   6 slow: log on, ask for every camera, a 4 KB receive buffer read 2 KB at a time every 200 ms;
//   6 flooding: 6,000 keep-alives and 60 chat lines a second each, reading what comes; half of
//     them log on first (their chat is answered), half never identify (closed after 30 s, and
//     back);
//   6 never reading: log on, ask for every camera and read nothing (given up, and back);
//   6 churning: log on, ask for every camera, read for 0.5 to 2 s, close, and again.
// Memory and descriptors stay flat when the last samples are no higher than the first minute's
// (a little for the allocator's own rounding aside). Not a test: run it from outside.
#include "transport/common/Frame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

std::atomic<bool> gStop { false };
std::atomic<uint64_t> gFastPictures { 0 };
std::atomic<uint64_t> gSlowPictures { 0 };
std::atomic<uint64_t> gConnects { 0 };
std::atomic<uint64_t> gKeepAlivesSent { 0 };
// The server's own records (an input changes every 7 s): the longest wait between two, in ms,
// as the fast clients saw it.
std::atomic<uint64_t> gLongestRecordGapMs { 0 };

Bytes frame(uint16_t command, const Bytes& payload, uint8_t slot = 65)
{
    Bytes out(payload.size() + 16);
    out.resize(qz::buildFrame(out, { command, static_cast<uint32_t>(payload.size()), slot }, payload, true));
    return out;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

class Client {
public:
    Client(uint16_t port, int receiveBuffer)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) close();
        else gConnects.fetch_add(1);
    }
    ~Client() { close(); }
    bool ok() const { return fd_ >= 0; }
    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool write(const Bytes& b)
    {
        for (size_t at = 0; at < b.size() && ok();) {
            pollfd p { fd_, POLLOUT, 0 };
            if (::poll(&p, 1, 200) <= 0) return false;
            const ssize_t n = ::send(fd_, b.data() + at, b.size() - at, MSG_NOSIGNAL);
            if (n <= 0) {
                close();
                return false;
            }
            at += static_cast<size_t>(n);
        }
        return ok();
    }
    void logOn()
    {
        write(frame(qz::CmdAppIdent, text("<Vespra 7.40.0110>")));
        Bytes identity = text("SOAK [OPERADOR]");
        identity.resize(128, ' ');
        write(frame(qz::CmdPeerIdent, identity));
        for (uint8_t camera = 1; camera <= 4; ++camera)
            write(frame(qz::CmdImageRequest, { 50 }, camera));
    }
    // Reads what came, at most limit bytes, waiting up to waitMs; false once the connection ended.
    bool read(size_t limit, int waitMs)
    {
        pollfd p { fd_, POLLIN, 0 };
        if (!ok()) return false;
        if (::poll(&p, 1, waitMs) <= 0) return true;
        uint8_t buf[65536];
        const ssize_t n = ::recv(fd_, buf, std::min(limit, sizeof buf), 0);
        if (n <= 0) {
            close();
            return false;
        }
        scan(buf, static_cast<size_t>(n));
        return true;
    }
    uint64_t pictures = 0;
    Clock::time_point lastRecord {};

private:
    // Counts the frames by their heads: a picture's last chunk, and the server's records.
    void scan(const uint8_t* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            window_[0] = window_[1];
            window_[1] = window_[2];
            window_[2] = window_[3];
            window_[3] = window_[4];
            window_[4] = data[i];
            if (headAt_ > 0) {
                head_[headAt_++] = data[i];
                if (headAt_ == qz::kHeaderEnd) {
                    headAt_ = 0;
                    const qz::FrameHeader h = qz::readFrameHeader(head_);
                    if (h.command == qz::CmdImage) ++pictures;
                    if (h.command == qz::CmdDeviceCommand) onRecord();
                }
                continue;
            }
            if (std::memcmp(window_, qz::kStartMarker, sizeof window_) == 0) {
                std::memcpy(head_, qz::kStartMarker, sizeof window_);
                headAt_ = qz::kStartMarkerSize;
            }
        }
    }
    void onRecord()
    {
        const auto now = Clock::now();
        if (lastRecord != Clock::time_point {}) {
            const auto gap
                = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastRecord).count());
            uint64_t seen = gLongestRecordGapMs.load();
            while (gap > seen && !gLongestRecordGapMs.compare_exchange_weak(seen, gap)) { }
        }
        lastRecord = now;
    }

    int fd_ = -1;
    uint8_t window_[5] = {};
    uint8_t head_[qz::kHeaderEnd] = {};
    size_t headAt_ = 0;
};

void pause(int ms)
{
    for (int left = ms; left > 0 && !gStop.load(); left -= 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 50)));
}

void fast(uint16_t port)
{
    while (!gStop.load()) {
        Client c(port, 0);
        c.logOn();
        uint64_t counted = 0;
        while (!gStop.load() && c.read(65536, 50)) {
            gFastPictures.fetch_add(c.pictures - counted);
            counted = c.pictures;
        }
        pause(200);
    }
}

void slow(uint16_t port)
{
    while (!gStop.load()) {
        Client c(port, 4096);
        c.logOn();
        uint64_t counted = 0;
        while (!gStop.load() && c.read(2048, 0)) {
            gSlowPictures.fetch_add(c.pictures - counted);
            counted = c.pictures;
            pause(200);
        }
        pause(200);
    }
}

void flooding(uint16_t port, bool logsOn)
{
    Bytes burst; // 10 ms of it: 60 keep-alives, and a chat line every 10th burst
    for (int k = 0; k < 60; ++k) {
        const Bytes f = frame(qz::CmdKeepAlive, { 0, 0 });
        burst.insert(burst.end(), f.begin(), f.end());
    }
    const Bytes chat = frame(qz::CmdChat, text("inundacao"));
    while (!gStop.load()) {
        Client c(port, 0);
        if (logsOn) c.logOn();
        auto next = Clock::now();
        for (int k = 0; !gStop.load() && c.ok(); ++k) {
            if (!c.write(burst)) break;
            gKeepAlivesSent.fetch_add(60);
            if (k % 10 == 0 && !c.write(chat)) break;
            next += std::chrono::milliseconds(10);
            while (Clock::now() < next && c.read(65536, 2)) { }
        }
        pause(200);
    }
}

void neverReading(uint16_t port)
{
    while (!gStop.load()) {
        Client c(port, 4096);
        c.logOn();
        pause(6000); // reads nothing: the server gives it up meanwhile
    }
}

void churning(uint16_t port, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> stay(500, 2000);
    while (!gStop.load()) {
        Client c(port, 0);
        c.logOn();
        const auto until = Clock::now() + std::chrono::milliseconds(stay(random));
        while (!gStop.load() && Clock::now() < until && c.read(65536, 20)) { }
    }
}

struct Sample {
    long rssKb = 0;
    long descriptors = 0;
};

Sample sample(pid_t pid)
{
    Sample s;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::stol(line.substr(6));
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++s.descriptors;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 600;
    std::string server = (std::filesystem::path(argv[0]).parent_path() / "norv-demo-server").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--seconds") seconds = std::max(30, std::atoi(argv[i + 1]));
        else if (arg == "--server") server = argv[i + 1];
    }
    int out[2];
    if (pipe(out) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        execl(server.c_str(), server.c_str(), "--port", "0", "--events", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(out[1]);
    FILE* said = fdopen(out[0], "r");
    char line[256] = {};
    unsigned port = 0;
    if (!said || !std::fgets(line, sizeof line, said) || std::sscanf(line, "norv-demo-server: %*[^:]:%u", &port) != 1) {
        std::fprintf(stderr, "soak: %s did not start\n", server.c_str());
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 1;
    }
    const auto p = static_cast<uint16_t>(port);
    std::printf("norv-demo-server (pid %d) on port %u, %d s\n", pid, port, seconds);

    std::vector<std::thread> clients;
    for (int k = 0; k < 8; ++k)
        clients.emplace_back(fast, p);
    for (int k = 0; k < 6; ++k)
        clients.emplace_back(slow, p);
    for (int k = 0; k < 6; ++k)
        clients.emplace_back(flooding, p, k % 2 == 0);
    for (int k = 0; k < 6; ++k)
        clients.emplace_back(neverReading, p);
    for (int k = 0; k < 6; ++k)
        clients.emplace_back(churning, p, 1000u + static_cast<unsigned>(k));

    std::printf("%6s %10s %12s %16s %16s %12s %14s %18s\n", "s", "RSS KB", "descriptors", "fast pictures/s",
        "slow pictures/s", "connections", "keep-alives/s", "longest record gap");
    std::vector<Sample> samples;
    const auto start = Clock::now();
    uint64_t fastBefore = 0, slowBefore = 0, keepAlivesBefore = 0;
    constexpr int kEvery = 30;
    for (int at = kEvery; at <= seconds; at += kEvery) {
        std::this_thread::sleep_until(start + std::chrono::seconds(at));
        if (waitpid(pid, nullptr, WNOHANG) != 0) {
            std::printf("the server ended\n");
            break;
        }
        const Sample s = sample(pid);
        samples.push_back(s);
        const uint64_t fastNow = gFastPictures.load(), slowNow = gSlowPictures.load(),
                       keepAlivesNow = gKeepAlivesSent.load();
        std::printf("%6d %10ld %12ld %16.1f %16.1f %12llu %14.0f %16.1f s\n", at, s.rssKb, s.descriptors,
            static_cast<double>(fastNow - fastBefore) / kEvery / 8, static_cast<double>(slowNow - slowBefore) / kEvery / 6,
            static_cast<unsigned long long>(gConnects.load()),
            static_cast<double>(keepAlivesNow - keepAlivesBefore) / kEvery, gLongestRecordGapMs.exchange(0) / 1000.0);
        std::fflush(stdout);
        fastBefore = fastNow;
        slowBefore = slowNow;
        keepAlivesBefore = keepAlivesNow;
    }
    gStop.store(true);
    for (auto& t : clients)
        t.join();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (samples.size() >= 4) {
        long firstRss = 0, firstFds = 0, lastRss = 0, lastFds = 0;
        for (size_t i = 0; i < 2; ++i) {
            firstRss = std::max(firstRss, samples[i].rssKb);
            firstFds = std::max(firstFds, samples[i].descriptors);
        }
        for (size_t i = samples.size() - 2; i < samples.size(); ++i) {
            lastRss = std::max(lastRss, samples[i].rssKb);
            lastFds = std::max(lastFds, samples[i].descriptors);
        }
        std::printf("first minute: %ld KB, %ld descriptors; last minute: %ld KB, %ld descriptors (%s)\n", firstRss,
            firstFds, lastRss, lastFds,
            lastRss <= firstRss + firstRss / 10 && lastFds <= firstFds + 8 ? "flat" : "GREW");
    }
    return 0;
}
