#include "platform/messaging/QtWindow.h"
#include "platform/messaging/StopSignals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kTestMsg = 0x0401;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "messaging_qt_test";
    static char* argv[] = { name, nullptr };
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Runs the UI event loop until done() holds; fails after a generous bound instead of hanging.
bool processUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    check.start(1);
    QTimer::singleShot(20000, &loop, [&] { loop.exit(1); });
    return done() || loop.exec() == 0;
}

TEST(QtWindow, WorkerPostsReachTheProcedureOnTheUiThreadInOrder)
{
    app();
    QWidget widget;
    QZ_HWND w = qz::bindWidget(&widget);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(qz::bindWidget(&widget), w);
    EXPECT_EQ(qz::widgetHandle(&widget), w);

    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    const auto uiThread = std::this_thread::get_id();
    std::vector<intptr_t> next(kThreads, 0);
    int received = 0;
    bool ordered = true, onUiThread = true, otherSeenFirst = false;
    qz::WndProc base = [&](QZ_HWND, uint32_t msg, uintptr_t thread, intptr_t seq) -> intptr_t {
        if (msg != kTestMsg) return 0;
        onUiThread &= std::this_thread::get_id() == uiThread;
        ordered &= next[thread]++ == seq;
        ++received;
        return 1;
    };
    qz::setWindowProc(w, base);
    // A subclassing procedure sees every message first and hands on what is not its own.
    qz::WndProc previous
        = qz::setWindowProc(w, [&](QZ_HWND h, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
              if (msg == kTestMsg + 1) {
                  otherSeenFirst = received == 0;
                  return 1;
              }
              return previous(h, msg, wp, lp);
          });

    ASSERT_EQ(qzPostMessage(w, kTestMsg + 1, 0, 0), 1);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([w, t] {
            for (int i = 0; i < kEach; ++i)
                qzPostMessage(w, kTestMsg, t, i);
        });
    for (auto& p : posters)
        p.join();
    ASSERT_TRUE(processUntil([&] { return received == kThreads * kEach; }));
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(onUiThread);
    EXPECT_TRUE(otherSeenFirst);
}

TEST(QtWindow, HandleGoesWithTheWidget)
{
    app();
    auto parent = std::make_unique<QWidget>();
    auto* child = new QWidget(parent.get());
    QZ_HWND handles[] = { qz::bindWidget(parent.get()), qz::bindWidget(child) };
    int calls = 0;
    for (QZ_HWND h : handles) {
        qz::setWindowProc(h, [&](QZ_HWND, uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++calls; });
        ASSERT_EQ(qzPostMessage(h, kTestMsg, 0, 0), 1); // still queued when the widget goes
    }
    parent.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    for (QZ_HWND h : handles) {
        EXPECT_FALSE(qz::windowExists(h));
        EXPECT_EQ(qzPostMessage(h, kTestMsg, 0, 0), 0);
    }
    EXPECT_EQ(qz::bindWidget(nullptr), 0u);
    EXPECT_EQ(qz::widgetHandle(nullptr), 0u);
}

// A worker keeps posting while the UI thread deletes the widget: no post after the delete is
// accepted and nothing touches the dead widget (run under the sanitizers).
TEST(QtWindow, DeleteWhileAWorkerPosts)
{
    app();
    for (int round = 0; round < 10; ++round) {
        auto widget = std::make_unique<QWidget>();
        QZ_HWND w = qz::bindWidget(widget.get());
        std::atomic<int> delivered { 0 };
        qz::setWindowProc(w, [&](QZ_HWND, uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++delivered; });
        std::atomic<bool> started { false };
        std::thread worker([&] {
            while (qzPostMessage(w, kTestMsg, 0, 0))
                started = true;
        });
        ASSERT_TRUE(processUntil([&] { return started.load() && delivered.load() > 0; }));
        widget.reset();
        worker.join();
        EXPECT_EQ(qzPostMessage(w, kTestMsg, 0, 0), 0);
        int before = delivered.load();
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered.load(), before);
    }
}

TEST(QtWindow, CoalescedPostsMergeIntoTheLastWaitingEventOnly)
{
    app();
    QWidget widget;
    QZ_HWND w = qz::bindWidget(&widget);
    std::vector<intptr_t> seen;
    qz::setWindowProc(w, [&](QZ_HWND, uint32_t msg, uintptr_t, intptr_t lParam) -> intptr_t {
        seen.push_back(msg == kTestMsg ? lParam : -1);
        return 0;
    });
    qz::postCoalesced(w, kTestMsg, 1, 10);
    qz::postCoalesced(w, kTestMsg, 1, 11); // merged
    qzPostMessage(w, kTestMsg + 1, 1, 0);
    qz::postCoalesced(w, kTestMsg, 1, 12);
    ASSERT_TRUE(processUntil([&] { return seen.size() >= 3; }));
    qz::postCoalesced(w, kTestMsg, 1, 13); // the last was delivered: a new event
    ASSERT_TRUE(processUntil([&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen, (std::vector<intptr_t> { 11, -1, 12, 13 }));
}

} // namespace

// A signal reaches the program as a call from its event loop, not from inside the handler; each
// signal is one call, and the default action comes back afterwards.
TEST(StopSignals, SignalsBecomeCallsOnTheEventLoop)
{
    app();
    std::vector<int> seen;
    {
        qz::StopSignals stop([&seen](int signal) { seen.push_back(signal); });
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_TRUE(seen.empty()); // nothing runs inside the handler
        EXPECT_TRUE(processUntil([&] { return seen.size() == 2; }));
        ASSERT_EQ(::raise(SIGINT), 0);
        EXPECT_TRUE(processUntil([&] { return seen.size() == 3; }));
    }
    EXPECT_EQ(seen, (std::vector<int> { SIGTERM, SIGHUP, SIGINT }));
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A program that has ended in order asks for the signals to be ignored from then on: one that
// comes while it tears down no longer kills it.
TEST(StopSignals, AnEndedProgramIgnoresTheSignalsThatFollow)
{
    app();
    {
        qz::StopSignals stop([](int) {}, qz::StopSignals::Afterwards::Ignored);
    }
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << signal;
    }
    ASSERT_EQ(::raise(SIGTERM), 0); // still here
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ::signal(signal, SIG_DFL);
}
