#include "platform/messaging/MessageLoop.h"
#include "platform/messaging/qzmsg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kTestMsg = 0x0401;

TEST(Posting, QueueWindowHandsBackWhatWasPosted)
{
    QZ_HWND w = qzCreateQueueWindow();
    ASSERT_NE(w, 0u);
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    EXPECT_EQ(qzGetMessage(w, &msg, &wParam, &lParam, 0), 0);

    EXPECT_EQ(qzPostMessage(w, kTestMsg, UINTPTR_MAX, INTPTR_MIN), 1);
    EXPECT_EQ(qzPostMessage(w, kTestMsg + 1, 2, -3), 1);
    ASSERT_EQ(qzGetMessage(w, &msg, &wParam, &lParam, 0), 1);
    EXPECT_EQ(msg, kTestMsg);
    EXPECT_EQ(wParam, UINTPTR_MAX);
    EXPECT_EQ(lParam, INTPTR_MIN);
    ASSERT_EQ(qzGetMessage(w, &msg, &wParam, &lParam, 0), 1);
    EXPECT_EQ(msg, kTestMsg + 1);
    EXPECT_EQ(lParam, -3);
    EXPECT_EQ(qzGetMessage(w, &msg, &wParam, &lParam, 0), 0);
    qzDestroyWindow(w);
}

TEST(Posting, DestroyedOrUnknownWindowRefusesPosts)
{
    QZ_HWND w = qzCreateQueueWindow();
    ASSERT_EQ(qzPostMessage(w, kTestMsg, 1, 1), 1);
    qzDestroyWindow(w);
    EXPECT_FALSE(qz::windowExists(w));
    EXPECT_EQ(qzPostMessage(w, kTestMsg, 1, 1), 0);
    uint32_t msg;
    EXPECT_EQ(qzGetMessage(w, &msg, nullptr, nullptr, 0), 0); // what was waiting went with it
    qzDestroyWindow(w); // a second destroy is harmless
    EXPECT_EQ(qzPostMessage(0, kTestMsg, 1, 1), 0);
    EXPECT_EQ(qzPostMessage(w + 12345, kTestMsg, 1, 1), 0);
}

TEST(Posting, HandlesAreNeverZeroNorReused)
{
    std::set<QZ_HWND> seen;
    qz::MessageLoop loop;
    for (int i = 0; i < 500; ++i) {
        QZ_HWND q = qzCreateQueueWindow();
        QZ_HWND l = loop.createWindow({});
        ASSERT_NE(q, 0u);
        ASSERT_TRUE(seen.insert(q).second);
        ASSERT_TRUE(seen.insert(l).second);
        qzDestroyWindow(q);
        qzDestroyWindow(l);
    }
}

// Posts from each thread arrive in the order that thread made them, none lost.
TEST(Posting, ManyThreadsKeepTheirOrder)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 5000;
    QZ_HWND w = qzCreateQueueWindow();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([w, t] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_EQ(qzPostMessage(w, kTestMsg, t, i), 1);
        });

    std::vector<intptr_t> next(kThreads, 0);
    for (int got = 0; got < kThreads * kEach; ++got) {
        uint32_t msg;
        uintptr_t thread;
        intptr_t seq;
        ASSERT_EQ(qzGetMessage(w, &msg, &thread, &seq, -1), 1);
        ASSERT_LT(thread, uintptr_t(kThreads));
        ASSERT_EQ(seq, next[thread]) << "thread " << thread;
        ++next[thread];
    }
    for (auto& p : posters)
        p.join();
    EXPECT_EQ(qzGetMessage(w, nullptr, nullptr, nullptr, 0), 0);
    qzDestroyWindow(w);
}

// A window destroyed while other threads post to it: every post before the destroy is accepted,
// every one after is refused, nothing crashes (run under the sanitizers).
TEST(Posting, DestroyWhilePosting)
{
    for (int round = 0; round < 20; ++round) {
        qz::MessageLoop loop;
        QZ_HWND windows[2] = { qzCreateQueueWindow(), loop.createWindow({}) };
        for (QZ_HWND w : windows) {
            std::atomic<bool> destroyed { false };
            std::atomic<int> refusedBeforeDestroy { 0 };
            std::vector<std::thread> posters;
            for (int t = 0; t < 4; ++t)
                posters.emplace_back([&, w, t] {
                    for (int i = 0; i < 2000; ++i) {
                        bool wasDestroyed = destroyed.load();
                        int posted = qzPostMessage(w, kTestMsg, t, i);
                        if (!posted && !wasDestroyed && qz::windowExists(w)) ++refusedBeforeDestroy;
                        if (wasDestroyed) {
                            EXPECT_EQ(posted, 0);
                        }
                    }
                });
            qzDestroyWindow(w);
            destroyed = true;
            for (auto& p : posters)
                p.join();
            EXPECT_EQ(refusedBeforeDestroy.load(), 0);
        }
        EXPECT_FALSE(loop.pumpOne(0)); // what reached the loop window died with it
    }
}

TEST(Posting, DestroyWakesAWaitingReader)
{
    QZ_HWND w = qzCreateQueueWindow();
    std::atomic<int> result { -1 };
    std::thread reader([&] { result = qzGetMessage(w, nullptr, nullptr, nullptr, -1); });
    // The reader may be waiting already or not yet: either way it must come back empty-handed.
    qzDestroyWindow(w);
    reader.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(Posting, GetMessageIsOnlyForQueueWindows)
{
    qz::MessageLoop loop;
    QZ_HWND w = loop.createWindow({});
    ASSERT_EQ(qzPostMessage(w, kTestMsg, 0, 0), 1);
    EXPECT_EQ(qzGetMessage(w, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(loop.pumpOne(0));
}

// A progress report merges into the same report still waiting last, and never past another
// message or into one already taken: on queue windows and message-loop windows alike.
TEST(Posting, CoalescedPostsMergeOnlyIntoTheLastWaitingMessage)
{
    struct Seen {
        uint32_t msg;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Seen&) const = default;
    };
    const std::vector<Seen> expected {
        { kTestMsg, 7, 2 }, { kTestMsg + 1, 7, 0 }, { kTestMsg, 7, 3 }, { kTestMsg, 8, 4 }, { kTestMsg, 7, 5 },
    };
    auto postAll = [](QZ_HWND w) {
        qz::postCoalesced(w, kTestMsg, 7, 1);
        qz::postCoalesced(w, kTestMsg, 7, 2); // merged
        qzPostMessage(w, kTestMsg + 1, 7, 0);
        qz::postCoalesced(w, kTestMsg, 7, 3); // another message came between
        qz::postCoalesced(w, kTestMsg, 8, 4); // another wParam
        qz::postCoalesced(w, kTestMsg, 7, 5);
    };

    QZ_HWND queue = qzCreateQueueWindow();
    postAll(queue);
    std::vector<Seen> got;
    Seen s {};
    while (qzGetMessage(queue, &s.msg, &s.wParam, &s.lParam, 0))
        got.push_back(s);
    EXPECT_EQ(got, expected);
    qz::postCoalesced(queue, kTestMsg, 7, 6); // the last one was taken: posted anew
    ASSERT_EQ(qzGetMessage(queue, &s.msg, &s.wParam, &s.lParam, 0), 1);
    EXPECT_EQ(s, (Seen { kTestMsg, 7, 6 }));
    qzDestroyWindow(queue);
    EXPECT_EQ(qz::postCoalesced(queue, kTestMsg, 7, 1), 0);

    qz::MessageLoop loop;
    got.clear();
    const QZ_HWND w = loop.createWindow([&](QZ_HWND, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        got.push_back({ msg, wParam, lParam });
        return intptr_t { 0 };
    });
    const QZ_HWND other = loop.createWindow({});
    qz::postCoalesced(w, kTestMsg, 7, 1);
    qzPostMessage(other, kTestMsg + 2, 0, 0); // another window's message does not part them
    qz::postCoalesced(w, kTestMsg, 7, 2);
    qzPostMessage(w, kTestMsg + 1, 7, 0);
    qz::postCoalesced(w, kTestMsg, 7, 3);
    qz::postCoalesced(w, kTestMsg, 8, 4);
    qz::postCoalesced(w, kTestMsg, 7, 5);
    while (loop.pumpOne(0)) {
    }
    EXPECT_EQ(got, expected);
}

} // namespace
