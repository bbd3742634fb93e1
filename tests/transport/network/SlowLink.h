// A slow, lossy link between two network namespaces of the test's own, made in user space so that
// it needs no traffic-control module: each namespace has a point-to-point TUN device, and a thread
// carries each packet from one to the other after a delay, dropping some. The first namespace is
// 169.254.59.1, the second 169.254.59.2. Needs root (namespaces, TUN) and the ip tool; up() says
// why when the link cannot be made, and everything is taken down again by the destructor.
#pragma once

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qz::test {

class SlowLink {
public:
    struct Shape {
        int delayMs = 200; // each way
        double loss = 0.02; // of the packets, each way
    };
    static constexpr const char* kFirstAddress = "169.254.59.1";
    static constexpr const char* kSecondAddress = "169.254.59.2";

    explicit SlowLink(Shape shape)
        : shape_(shape)
        , tag_(std::to_string(getpid()))
    {
        names_[0] = "qzslowa" + tag_;
        names_[1] = "qzslowb" + tag_;
    }
    ~SlowLink()
    {
        stop_.store(true);
        if (carrier_.joinable()) carrier_.join();
        for (int& fd : tun_)
            if (fd >= 0) ::close(fd);
        for (const std::string& ns : made_)
            run("ip netns del " + ns);
    }
    SlowLink(const SlowLink&) = delete;
    SlowLink& operator=(const SlowLink&) = delete;

    // Empty when the link is up, else why it is not.
    std::string up()
    {
        if (geteuid() != 0) return "needs root";
        if (::access("/dev/net/tun", R_OK | W_OK) != 0) return "no /dev/net/tun";
        if (!run("ip -V")) return "no ip tool";
        for (int side = 0; side < 2; ++side) {
            if (!run("ip netns add " + names_[side])) return "cannot make a network namespace";
            made_.push_back(names_[side]);
            const std::string dev = "qzt" + std::to_string(side) + tag_;
            bool opened = false;
            inNamespace(side, [&] { opened = openTun(dev, tun_[side]); });
            if (!opened) return "cannot open a TUN device";
            const std::string self = side == 0 ? kFirstAddress : kSecondAddress;
            const std::string peer = side == 0 ? kSecondAddress : kFirstAddress;
            const std::string in = "ip netns exec " + names_[side] + " ";
            if (!run(in + "ip link set lo up") || !run(in + "ip addr add " + self + " peer " + peer + " dev " + dev)
                || !run(in + "ip link set " + dev + " up"))
                return "cannot set the TUN device up";
        }
        carrier_ = std::thread([this] { carry(); });
        return {};
    }

    // Runs f on a thread of the side's namespace (0 first, 1 second) and waits for it: sockets it
    // makes, and threads it starts, belong to that namespace.
    void inNamespace(int side, const std::function<void()>& f)
    {
        std::thread([&] {
            const int fd = ::open(("/var/run/netns/" + names_[side]).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return;
            const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
            ::close(fd);
            if (entered) f();
        }).join();
    }

    uint64_t dropped() const { return dropped_.load(); }
    uint64_t carried() const { return carried_.load(); }

private:
    struct Packet {
        std::chrono::steady_clock::time_point due;
        int to;
        std::vector<uint8_t> bytes;
        bool operator>(const Packet& o) const { return due > o.due; }
    };

    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    static bool openTun(const std::string& name, int& out)
    {
        const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        ifreq r {};
        r.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::strncpy(r.ifr_name, name.c_str(), IFNAMSIZ - 1);
        if (::ioctl(fd, TUNSETIFF, &r) != 0) {
            ::close(fd);
            return false;
        }
        out = fd;
        return true;
    }

    // Each packet read from one device is written to the other once its delay has passed.
    void carry()
    {
        std::mt19937 random(1234);
        std::bernoulli_distribution lose(shape_.loss);
        std::priority_queue<Packet, std::vector<Packet>, std::greater<>> due;
        std::vector<uint8_t> buf(65536);
        while (!stop_.load()) {
            const auto now = std::chrono::steady_clock::now();
            while (!due.empty() && due.top().due <= now) {
                const Packet& p = due.top();
                if (::write(tun_[p.to], p.bytes.data(), p.bytes.size()) > 0) carried_.fetch_add(1);
                due.pop();
            }
            int waitMs = 5;
            if (!due.empty())
                waitMs = static_cast<int>(std::clamp<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(due.top().due - now).count(), 0, 5));
            pollfd p[2] = { { tun_[0], POLLIN, 0 }, { tun_[1], POLLIN, 0 } };
            if (::poll(p, 2, waitMs) <= 0) continue;
            for (int side = 0; side < 2; ++side) {
                if (!(p[side].revents & POLLIN)) continue;
                for (;;) {
                    const ssize_t n = ::read(tun_[side], buf.data(), buf.size());
                    if (n <= 0) break;
                    if (lose(random)) {
                        dropped_.fetch_add(1);
                        continue;
                    }
                    due.push({ std::chrono::steady_clock::now() + std::chrono::milliseconds(shape_.delayMs), 1 - side,
                        std::vector<uint8_t>(buf.begin(), buf.begin() + n) });
                }
            }
        }
    }

    Shape shape_;
    std::string tag_;
    std::string names_[2];
    std::vector<std::string> made_;
    int tun_[2] = { -1, -1 };
    std::thread carrier_;
    std::atomic<bool> stop_ { false };
    std::atomic<uint64_t> dropped_ { 0 };
    std::atomic<uint64_t> carried_ { 0 };
};

} // namespace qz::test
