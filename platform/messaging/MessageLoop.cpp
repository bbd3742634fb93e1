#include "platform/messaging/MessageLoop.h"

#include "platform/messaging/WindowTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qz {
namespace {

class SteadyClock : public Clock {
public:
    uint64_t nowMs() const override
    {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

// A sent message's wait for its result.
class SendCompletion {
public:
    void finish(intptr_t result)
    {
        {
            std::lock_guard lock(m_);
            if (done_) return;
            done_ = true;
            result_ = result;
        }
        cv_.notify_all();
    }
    intptr_t wait()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return done_; });
        return result_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    intptr_t result_ = 0;
};

struct QueuedMessage {
    PostedMessage m;
    std::shared_ptr<SendCompletion> sent; // null for a posted message
};

// The posted messages of one loop's windows, and the eventfd that wakes the loop. Shared with
// the windows' table entries, so a post racing with the loop's end still has a queue to reach.
class LoopQueue : public MessageSink {
public:
    LoopQueue()
        : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , owner_(std::this_thread::get_id())
    {
    }
    ~LoopQueue() override
    {
        for (auto& q : queue_)
            if (q.sent) q.sent->finish(0);
        if (wakeFd_ >= 0) close(wakeFd_);
    }
    int wakeFd() const { return wakeFd_; }

    // The thread that pumps the loop: sent messages run there.
    void setOwner(std::thread::id id) { owner_.store(id, std::memory_order_relaxed); }

    void post(const PostedMessage& m) override
    {
        {
            std::lock_guard lock(m_);
            queue_.push_back({ m, nullptr });
        }
        wake();
    }
    bool replaceLast(const PostedMessage& m) override
    {
        std::lock_guard lock(m_);
        for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
            if (it->m.w != m.w) continue;
            // A sent message, or another message after the one to merge, keeps the order.
            if (it->sent || it->m.msg != m.msg || it->m.wParam != m.wParam) return false;
            it->m.lParam = m.lParam;
            return true;
        }
        return false;
    }
    intptr_t send(const PostedMessage& m) override
    {
        if (std::this_thread::get_id() == owner_.load(std::memory_order_relaxed)) return MessageSink::send(m);
        auto sent = std::make_shared<SendCompletion>();
        {
            std::lock_guard lock(m_);
            // A window that has gone (or is going) runs nothing more.
            if (!windows_.count(m.w)) return 0;
            queue_.push_back({ m, sent });
        }
        wake();
        return sent->wait();
    }
    void windowDestroyed(QZ_HWND w) override
    {
        std::lock_guard lock(m_);
        windows_.erase(w);
        for (auto& q : queue_)
            if (q.sent && q.m.w == w) q.sent->finish(0);
    }
    bool take(QueuedMessage& out)
    {
        std::lock_guard lock(m_);
        if (queue_.empty()) return false;
        out = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    void addWindow(QZ_HWND w)
    {
        std::lock_guard lock(m_);
        windows_.insert(w);
    }
    std::vector<QZ_HWND> windows()
    {
        std::lock_guard lock(m_);
        return { windows_.begin(), windows_.end() };
    }
    void wake()
    {
        uint64_t one = 1;
        // A full counter already means "wake up"; nothing is lost by a failed write.
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }
    void drainWake()
    {
        uint64_t count;
        [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
    }

private:
    const int wakeFd_;
    std::atomic<std::thread::id> owner_;
    std::mutex m_;
    std::deque<QueuedMessage> queue_;
    std::set<QZ_HWND> windows_;
};

// Loops waiting on manual clocks, woken when their clock moves.
struct ManualClockWaiters {
    std::mutex m;
    std::multimap<const Clock*, std::shared_ptr<LoopQueue>> loops;
};
ManualClockWaiters& manualWaiters()
{
    static ManualClockWaiters* w = new ManualClockWaiters;
    return *w;
}

uint32_t toEpoll(uint32_t events)
{
    return ((events & FdRead) ? uint32_t(EPOLLIN) : 0u) | ((events & FdWrite) ? uint32_t(EPOLLOUT) : 0u);
}
uint32_t fromEpoll(uint32_t events)
{
    return ((events & EPOLLIN) ? FdRead : 0u) | ((events & EPOLLOUT) ? FdWrite : 0u)
        | ((events & EPOLLERR) ? FdError : 0u) | ((events & EPOLLHUP) ? FdHangup : 0u);
}

enum class Outcome { Nothing, Dispatched, Quit };

} // namespace

const Clock& steadyClock()
{
    static const SteadyClock clock;
    return clock;
}

void ManualClock::clockMoved(const ManualClock& clock)
{
    auto& waiters = manualWaiters();
    std::lock_guard lock(waiters.m);
    auto [first, last] = waiters.loops.equal_range(&clock);
    for (auto it = first; it != last; ++it)
        it->second->wake();
}

struct MessageLoop::Impl {
    struct Timer {
        uint64_t intervalMs;
        uint64_t dueMs;
    };
    struct FdWatch {
        QZ_HWND w;
        uint32_t msg;
    };

    explicit Impl(const Clock& c)
        : clock(c)
        , manual(dynamic_cast<const ManualClock*>(&c) != nullptr)
        , queue(std::make_shared<LoopQueue>())
        , waitEpoll(epoll_create1(EPOLL_CLOEXEC))
        , fdEpoll(epoll_create1(EPOLL_CLOEXEC))
    {
        // One wait covers posts (the eventfd) and every watched fd (the inner epoll is readable
        // while any of them is ready).
        epoll_event ev {};
        ev.events = EPOLLIN;
        ev.data.fd = queue->wakeFd();
        epoll_ctl(waitEpoll, EPOLL_CTL_ADD, queue->wakeFd(), &ev);
        ev.data.fd = fdEpoll;
        epoll_ctl(waitEpoll, EPOLL_CTL_ADD, fdEpoll, &ev);
        if (manual) {
            auto& waiters = manualWaiters();
            std::lock_guard lock(waiters.m);
            waiters.loops.emplace(&clock, queue);
        }
    }

    ~Impl()
    {
        if (manual) {
            auto& waiters = manualWaiters();
            std::lock_guard lock(waiters.m);
            auto [first, last] = waiters.loops.equal_range(&clock);
            for (auto it = first; it != last; ++it) {
                if (it->second == queue) {
                    waiters.loops.erase(it);
                    break;
                }
            }
        }
        close(fdEpoll);
        close(waitEpoll);
    }

    Outcome dispatchPosted()
    {
        QueuedMessage q;
        while (queue->take(q)) {
            const PostedMessage& m = q.m;
            if (q.sent) {
                intptr_t result = 0;
                const bool delivered = deliverMessage(m, &result);
                q.sent->finish(result);
                if (delivered) return Outcome::Dispatched;
                continue;
            }
            if (m.msg == kMsgQuit && windowExists(m.w)) {
                quit.store(true);
                return Outcome::Quit;
            }
            if (deliverMessage(m)) return Outcome::Dispatched;
        }
        return Outcome::Nothing;
    }

    Outcome dispatchTimer()
    {
        for (;;) {
            PostedMessage tick {};
            {
                std::lock_guard lock(m);
                uint64_t now = clock.nowMs();
                auto due = timers.end();
                for (auto it = timers.begin(); it != timers.end(); ++it)
                    if (it->second.dueMs <= now
                        && (due == timers.end() || it->second.dueMs < due->second.dueMs))
                        due = it;
                if (due == timers.end()) return Outcome::Nothing;
                // Ticks missed while busy fold into this one; the timer keeps its phase.
                Timer& t = due->second;
                t.dueMs += t.intervalMs * ((now - t.dueMs) / t.intervalMs + 1);
                tick = { due->first.first, kMsgTimer, due->first.second, 0 };
            }
            if (deliverMessage(tick)) return Outcome::Dispatched;
            std::lock_guard lock(m);
            timers.erase({ tick.w, tick.wParam });
        }
    }

    Outcome dispatchFd()
    {
        for (int tries = 0; tries < 8; ++tries) {
            FdWatch watch {};
            epoll_event ev {};
            {
                std::lock_guard lock(m);
                // One wait takes every fd ready now; they are dispatched one per pump, in turn with
                // the other sources. Watching or unwatching an fd drops what was taken for it.
                if (readyAt == readyCount) {
                    readyAt = 0;
                    readyCount
                        = std::max(epoll_wait(fdEpoll, ready.data(), static_cast<int>(ready.size()), 0), 0);
                    if (readyCount == 0) return Outcome::Nothing;
                }
                ev = ready[static_cast<size_t>(readyAt++)];
                if (ev.data.fd < 0) continue;
                auto it = fds.find(ev.data.fd);
                if (it == fds.end()) {
                    epoll_ctl(fdEpoll, EPOLL_CTL_DEL, ev.data.fd, nullptr);
                    continue;
                }
                watch = it->second;
            }
            const int fd = ev.data.fd;
            PostedMessage message { watch.w, watch.msg, static_cast<uintptr_t>(fd),
                static_cast<intptr_t>(fromEpoll(ev.events)) };
            if (deliverMessage(message)) return Outcome::Dispatched;
            unwatch(fd);
        }
        return Outcome::Nothing;
    }

    void unwatch(int fd)
    {
        std::lock_guard lock(m);
        if (fds.erase(fd)) epoll_ctl(fdEpoll, EPOLL_CTL_DEL, fd, nullptr);
        forgetReady(fd);
    }

    // Called under m.
    void forgetReady(int fd)
    {
        for (int i = readyAt; i < readyCount; ++i)
            if (ready[static_cast<size_t>(i)].data.fd == fd) ready[static_cast<size_t>(i)].data.fd = -1;
    }

    // Milliseconds until the next timer falls due on a clock that moves by itself; -1 for none.
    int timerWaitMs()
    {
        if (manual) return -1;
        std::lock_guard lock(m);
        if (timers.empty()) return -1;
        uint64_t due = UINT64_MAX;
        for (auto& [key, t] : timers)
            due = std::min(due, t.dueMs);
        uint64_t now = clock.nowMs();
        return due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, INT32_MAX));
    }

    const Clock& clock;
    const bool manual;
    const std::shared_ptr<LoopQueue> queue;
    const int waitEpoll;
    const int fdEpoll;
    std::atomic<bool> quit { false };
    int nextSource = 0;

    std::mutex m;
    std::map<std::pair<QZ_HWND, uintptr_t>, Timer> timers;
    std::unordered_map<int, FdWatch> fds;
    // Readiness taken by the last wait on fdEpoll and not yet dispatched: ready[readyAt..readyCount).
    std::array<epoll_event, 16> ready {};
    int readyAt = 0;
    int readyCount = 0;
};

MessageLoop::MessageLoop(const Clock& clock)
    : impl_(std::make_unique<Impl>(clock))
{
}

MessageLoop::~MessageLoop()
{
    for (QZ_HWND w : impl_->queue->windows())
        qzDestroyWindow(w);
}

QZ_HWND MessageLoop::createWindow(WndProc proc)
{
    QZ_HWND w = createSinkWindow(impl_->queue, std::move(proc));
    impl_->queue->addWindow(w);
    return w;
}

void MessageLoop::setTimer(QZ_HWND w, uintptr_t id, uint32_t intervalMs)
{
    if (!windowExists(w)) return;
    uint64_t interval = std::max<uint32_t>(intervalMs, 1);
    {
        std::lock_guard lock(impl_->m);
        impl_->timers[{ w, id }] = { interval, impl_->clock.nowMs() + interval };
    }
    impl_->queue->wake(); // a loop waiting on another thread recomputes its wait
}

void MessageLoop::killTimer(QZ_HWND w, uintptr_t id)
{
    std::lock_guard lock(impl_->m);
    impl_->timers.erase({ w, id });
}

void MessageLoop::watchFd(QZ_HWND w, int fd, uint32_t events, uint32_t msg)
{
    if (!windowExists(w)) return;
    std::lock_guard lock(impl_->m);
    epoll_event ev {};
    ev.events = toEpoll(events);
    ev.data.fd = fd;
    // The fd may have been closed and its number reused since it was last watched.
    bool known = impl_->fds.count(fd) != 0;
    int rc = epoll_ctl(impl_->fdEpoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev);
    if (rc != 0 && (errno == ENOENT || errno == EEXIST))
        rc = epoll_ctl(impl_->fdEpoll, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev);
    if (rc == 0)
        impl_->fds[fd] = { w, msg };
    else
        impl_->fds.erase(fd);
    impl_->forgetReady(fd);
}

void MessageLoop::unwatchFd(int fd)
{
    impl_->unwatch(fd);
}

bool MessageLoop::pumpOne(int timeoutMs)
{
    using namespace std::chrono;
    auto& d = *impl_;
    d.queue->setOwner(std::this_thread::get_id());
    const auto deadline = steady_clock::now() + milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (d.quit.load()) return false;
        // Sources take turns, so a flood on one of them never starves the others.
        for (int i = 0; i < 3; ++i) {
            int source = (d.nextSource + i) % 3;
            Outcome o = source == 0 ? d.dispatchPosted() : source == 1 ? d.dispatchTimer() : d.dispatchFd();
            if (o == Outcome::Quit) return false;
            if (o == Outcome::Dispatched) {
                d.nextSource = (source + 1) % 3;
                return true;
            }
        }
        if (timeoutMs == 0) return false;

        int waitMs = -1;
        if (timeoutMs > 0) {
            auto left
                = duration_cast<milliseconds>(deadline - steady_clock::now() + microseconds(999)).count();
            if (left <= 0) return false;
            waitMs = static_cast<int>(left);
        }
        int timerMs = d.timerWaitMs();
        if (timerMs >= 0) waitMs = waitMs < 0 ? timerMs : std::min(waitMs, timerMs);

        epoll_event events[2];
        int n = epoll_wait(d.waitEpoll, events, 2, waitMs);
        for (int i = 0; i < n; ++i)
            if (events[i].data.fd == d.queue->wakeFd()) d.queue->drainWake();
    }
}

void MessageLoop::run()
{
    while (!impl_->quit.load())
        pumpOne(-1);
}

void MessageLoop::quit()
{
    // Once the flag is up the owner may end the loop at once: wake through a queue of our own.
    auto queue = impl_->queue;
    impl_->quit.store(true);
    queue->wake();
}

bool MessageLoop::quitRequested() const
{
    return impl_->quit.load();
}

} // namespace qz
