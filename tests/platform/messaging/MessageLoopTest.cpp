#include "platform/messaging/MessageLoop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <ostream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using qz::MessageLoop;

constexpr uint32_t kTestMsg = 0x0401;

struct Seen {
    QZ_HWND w;
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Seen&) const = default;
    friend void PrintTo(const Seen& s, std::ostream* os)
    {
        *os << "{w " << s.w << ", msg 0x" << std::hex << s.msg << std::dec << ", " << s.wParam << ", "
            << s.lParam << "}";
    }
};

// A loop on a clock the test drives, with one window that records what reaches it.
struct LoopFixture : ::testing::Test {
    qz::ManualClock clock;
    MessageLoop loop { clock };
    std::vector<Seen> seen;
    QZ_HWND w = loop.createWindow(recorder());

    qz::WndProc recorder()
    {
        return [this](QZ_HWND hw, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
            seen.push_back({ hw, msg, wParam, lParam });
            return 0;
        };
    }
    // Pumps without waiting until nothing is left; returns what arrived.
    std::vector<Seen> drain()
    {
        seen.clear();
        while (loop.pumpOne(0)) { }
        return seen;
    }
    std::vector<Seen> ticks(std::initializer_list<uintptr_t> ids)
    {
        std::vector<Seen> out;
        for (uintptr_t id : ids)
            out.push_back({ w, qz::kMsgTimer, id, 0 });
        return out;
    }
};

using Timers = LoopFixture;

TEST_F(Timers, FireOnTheInjectedClock)
{
    clock.set(1000);
    loop.setTimer(w, 7, 100);
    EXPECT_TRUE(drain().empty());
    clock.advance(99);
    EXPECT_TRUE(drain().empty());
    clock.advance(1);
    EXPECT_EQ(drain(), ticks({ 7 }));
    EXPECT_TRUE(drain().empty());
    clock.advance(100);
    EXPECT_EQ(drain(), ticks({ 7 }));
}

TEST_F(Timers, MissedTicksCoalesceAndKeepThePhase)
{
    loop.setTimer(w, 1, 100);
    clock.advance(450); // ticks due at 100, 200, 300 and 400 were missed
    EXPECT_EQ(drain(), ticks({ 1 }));
    clock.advance(49);
    EXPECT_TRUE(drain().empty());
    clock.advance(1); // 500: the next tick of the original phase
    EXPECT_EQ(drain(), ticks({ 1 }));
}

TEST_F(Timers, ResetRestartsAndKillStops)
{
    loop.setTimer(w, 1, 100);
    loop.setTimer(w, 2, 30);
    clock.advance(60);
    EXPECT_EQ(drain(), ticks({ 2 }));
    loop.setTimer(w, 1, 100); // restarted at 60: due at 160, not 100
    clock.advance(40); // 100
    EXPECT_EQ(drain(), ticks({ 2 }));
    clock.advance(60); // 160: timer 2 was due at 120
    EXPECT_EQ(drain(), ticks({ 2, 1 }));
    loop.killTimer(w, 2);
    loop.killTimer(w, 99); // unknown id: nothing happens
    clock.advance(100);
    EXPECT_EQ(drain(), ticks({ 1 }));
}

TEST_F(Timers, DueTogetherFireOldestFirst)
{
    loop.setTimer(w, 1, 50);
    clock.advance(10);
    loop.setTimer(w, 2, 30); // due at 40, before timer 1
    clock.advance(100);
    EXPECT_EQ(drain(), ticks({ 2, 1 }));
}

TEST_F(Timers, GoWithTheirWindow)
{
    QZ_HWND other = loop.createWindow(recorder());
    loop.setTimer(other, 1, 10);
    loop.setTimer(w, 2, 10);
    qzDestroyWindow(other);
    loop.setTimer(other, 3, 10); // on a destroyed window: never fires
    clock.advance(10);
    EXPECT_EQ(drain(), ticks({ 2 }));
}

// A loop waiting on another thread wakes when the test moves the clock: no real time passes.
TEST(TimersAcrossThreads, MovingTheClockWakesTheLoop)
{
    qz::ManualClock clock;
    std::atomic<QZ_HWND> window { 0 };
    std::atomic<int> ticks { 0 };
    std::thread worker([&] {
        MessageLoop loop(clock);
        QZ_HWND w = loop.createWindow([&](QZ_HWND, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
            if (msg == qz::kMsgTimer && ++ticks == 2) loop.quit();
            return 0;
        });
        loop.setTimer(w, 1, 40);
        window = w;
        loop.run();
    });
    while (window.load() == 0)
        std::this_thread::yield();
    clock.advance(40);
    while (ticks.load() < 1)
        std::this_thread::yield();
    clock.advance(40);
    worker.join();
    EXPECT_EQ(ticks.load(), 2);
}

using Posts = LoopFixture;

TEST_F(Posts, ArriveInOrderAcrossWindows)
{
    QZ_HWND other = loop.createWindow(recorder());
    qzPostMessage(w, kTestMsg, 1, 10);
    qzPostMessage(other, kTestMsg, 2, 20);
    qzPostMessage(w, kTestMsg + 1, 3, 30);
    EXPECT_EQ(drain(),
        (std::vector<Seen> {
            { w, kTestMsg, 1, 10 }, { other, kTestMsg, 2, 20 }, { w, kTestMsg + 1, 3, 30 } }));
}

TEST_F(Posts, QuitMessageStopsTheLoop)
{
    qzPostMessage(w, kTestMsg, 0, 0);
    qzPostMessage(w, qz::kMsgQuit, 0, 0);
    qzPostMessage(w, kTestMsg, 1, 0);
    EXPECT_FALSE(loop.quitRequested());
    EXPECT_EQ(drain().size(), 1u);
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_FALSE(loop.pumpOne(0));
}

TEST_F(Posts, DestroyedLoopDestroysItsWindows)
{
    QZ_HWND h;
    {
        MessageLoop inner(clock);
        h = inner.createWindow(recorder());
        ASSERT_EQ(qzPostMessage(h, kTestMsg, 0, 0), 1);
    }
    EXPECT_FALSE(qz::windowExists(h));
    EXPECT_EQ(qzPostMessage(h, kTestMsg, 0, 0), 0);
    EXPECT_TRUE(seen.empty());
}

// Many threads post to a loop running on its own thread: each thread's posts arrive in order.
TEST(PostsAcrossThreads, OrderPerThreadAndQuitFromAnyThread)
{
    constexpr int kThreads = 6;
    constexpr int kEach = 3000;
    std::vector<intptr_t> next(kThreads, 0);
    std::atomic<int> got { 0 };
    std::atomic<bool> ordered { true };
    MessageLoop* loopPtr = nullptr;
    std::atomic<QZ_HWND> window { 0 };
    std::thread worker([&] {
        MessageLoop loop;
        loopPtr = &loop;
        window = loop.createWindow([&](QZ_HWND, uint32_t, uintptr_t thread, intptr_t seq) -> intptr_t {
            if (next[thread]++ != seq) ordered = false;
            ++got;
            return 0;
        });
        loop.run();
    });
    while (window.load() == 0)
        std::this_thread::yield();
    QZ_HWND w = window.load();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([w, t] {
            for (int i = 0; i < kEach; ++i)
                qzPostMessage(w, kTestMsg, t, i);
        });
    for (auto& p : posters)
        p.join();
    while (got.load() < kThreads * kEach)
        std::this_thread::yield();
    loopPtr->quit(); // set before the window was published; the loop may end as soon as it sees this
    worker.join();
    EXPECT_TRUE(ordered.load());
    EXPECT_EQ(got.load(), kThreads * kEach);
}

struct Pipe {
    int fds[2];
    Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (fds[0] >= 0) close(fds[0]);
        fds[0] = -1;
    }
    void closeWrite()
    {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    int r() const { return fds[0]; }
    int wr() const { return fds[1]; }
};

using FdReadiness = LoopFixture;

TEST_F(FdReadiness, ArrivesAsTheChosenMessage)
{
    constexpr uint32_t kSocketMsg = 0x0500;
    Pipe p;
    loop.watchFd(w, p.r(), qz::FdRead, kSocketMsg);
    EXPECT_TRUE(drain().empty());

    ASSERT_EQ(write(p.wr(), "x", 1), 1);
    ASSERT_TRUE(loop.pumpOne(0));
    EXPECT_EQ(seen, (std::vector<Seen> { { w, kSocketMsg, uintptr_t(p.r()), qz::FdRead } }));
    ASSERT_TRUE(loop.pumpOne(0)); // level-triggered: still unread, so it comes again
    char c;
    ASSERT_EQ(read(p.r(), &c, 1), 1);
    EXPECT_FALSE(loop.pumpOne(0));

    p.closeWrite();
    ASSERT_TRUE(loop.pumpOne(0));
    EXPECT_TRUE(seen.back().lParam & qz::FdHangup);

    loop.unwatchFd(p.r());
    EXPECT_TRUE(drain().empty());
}

TEST_F(FdReadiness, WatchingAgainReplacesTheMask)
{
    Pipe p;
    loop.watchFd(w, p.wr(), qz::FdRead);
    EXPECT_TRUE(drain().empty()); // a pipe's write end never reads
    loop.watchFd(w, p.wr(), qz::FdWrite);
    ASSERT_TRUE(loop.pumpOne(0));
    EXPECT_EQ(seen.back(), (Seen { w, qz::kMsgFdReady, uintptr_t(p.wr()), qz::FdWrite }));
    loop.unwatchFd(p.wr());
    EXPECT_FALSE(loop.pumpOne(0));
}

TEST_F(FdReadiness, WakesAWaitingLoop)
{
    Pipe p;
    loop.watchFd(w, p.r(), qz::FdRead);
    std::thread writer([&] { EXPECT_EQ(write(p.wr(), "x", 1), 1); });
    EXPECT_TRUE(loop.pumpOne(-1));
    writer.join();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(FdReadiness, StopsWhenTheWindowGoes)
{
    Pipe p;
    QZ_HWND other = loop.createWindow(recorder());
    loop.watchFd(other, p.r(), qz::FdRead);
    ASSERT_EQ(write(p.wr(), "x", 1), 1);
    qzDestroyWindow(other);
    EXPECT_TRUE(drain().empty());
}

// Posts, due timers and ready fds take turns: a flood on one source starves no other.
TEST_F(LoopFixture, SourcesTakeTurns)
{
    Pipe p;
    loop.watchFd(w, p.r(), qz::FdRead, kTestMsg + 1);
    ASSERT_EQ(write(p.wr(), "x", 1), 1); // stays ready: never read
    loop.setTimer(w, 5, 10);
    clock.advance(10);
    for (int i = 0; i < 50; ++i)
        qzPostMessage(w, kTestMsg, i, 0);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(loop.pumpOne(0));
    int posts = 0, fds = 0, timers = 0;
    for (auto& s : seen) {
        posts += s.msg == kTestMsg;
        fds += s.msg == kTestMsg + 1;
        timers += s.msg == qz::kMsgTimer;
    }
    EXPECT_EQ(timers, 1);
    EXPECT_GE(fds, 2);
    EXPECT_GE(posts, 2);
}

TEST(MessageLoopWait, QuitFromAnotherThreadEndsRun)
{
    MessageLoop loop;
    std::thread other([&] { loop.quit(); });
    loop.run(); // returns whether quit came before or during the run
    other.join();
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_FALSE(loop.pumpOne(-1));
}

TEST(MessageLoopWait, TimeoutWithNothingToDo)
{
    MessageLoop loop;
    EXPECT_FALSE(loop.pumpOne(0));
    EXPECT_FALSE(loop.pumpOne(1));
}

// A sent message runs on the loop's thread while the sender waits, and the pointer it carries
// stays valid for the call; sent on the loop's own thread it runs at once.
TEST(SentMessages, RunOnTheLoopThreadWhileTheSenderWaits)
{
    std::thread::id ranOn;
    auto proc = [&](QZ_HWND, uint32_t msg, uintptr_t, intptr_t lParam) -> intptr_t {
        if (msg != kTestMsg) return 0;
        ranOn = std::this_thread::get_id();
        return *reinterpret_cast<const int*>(lParam) + 1;
    };
    std::promise<std::pair<MessageLoop*, QZ_HWND>> made;
    std::thread owner([&] {
        MessageLoop loop;
        made.set_value({ &loop, loop.createWindow(proc) });
        loop.run();
    });
    const auto [loop, w] = made.get_future().get();
    const int value = 41;
    EXPECT_EQ(qzSendMessage(w, kTestMsg, 0, reinterpret_cast<intptr_t>(&value)), 42);
    EXPECT_EQ(ranOn, owner.get_id());
    loop->quit();
    owner.join();

    MessageLoop here;
    QZ_HWND mine = here.createWindow(proc);
    EXPECT_EQ(qzSendMessage(mine, kTestMsg, 0, reinterpret_cast<intptr_t>(&value)), 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A sender never hangs on a window that goes away before its loop handles the message: its
// wait ends with 0 (whether the window went before or after the message was queued).
TEST(SentMessages, EndWithZeroWhenTheWindowGoes)
{
    EXPECT_EQ(qzSendMessage(0x7FFFFFFF, kTestMsg, 0, 0), 0);
    MessageLoop loop; // this thread owns it and does not pump
    QZ_HWND w = loop.createWindow([](QZ_HWND, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 7; });
    std::thread sender([&] { EXPECT_EQ(qzSendMessage(w, kTestMsg, 0, 0), 0); });
    qzDestroyWindow(w);
    sender.join();
}

} // namespace
