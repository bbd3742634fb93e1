#include "platform/messaging/MessageLoop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qz::WndProc;

constexpr uint32_t kMsgA = 0x0401;
constexpr uint32_t kMsgB = 0x0402;
constexpr uint32_t kMsgOther = 0x0403;

// A procedure that answers one message with its tag and hands everything else to the one it
// replaced, as a subclassing procedure does.
WndProc handling(uint32_t handled, intptr_t tag, WndProc previous, std::string* trace)
{
    return [=](QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        *trace += std::to_string(tag);
        if (msg == handled) return tag;
        return previous ? previous(w, msg, wParam, lParam) : 0;
    };
}

TEST(WindowProc, ChainReplacesAndHandsOn)
{
    std::string trace;
    QZ_HWND w = qzCreateQueueWindow();
    EXPECT_EQ(qz::sendMessage(w, kMsgA, 0, 0), 0); // an empty procedure handles nothing

    WndProc base = handling(kMsgA, 1, {}, &trace);
    EXPECT_FALSE(qz::setWindowProc(w, base));
    WndProc previous = qz::windowProc(w);
    WndProc replaced = qz::setWindowProc(w, handling(kMsgB, 2, previous, &trace));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced(w, kMsgA, 0, 0), 1); // the previous procedure is the one given back

    struct Case {
        uint32_t msg;
        intptr_t result;
        const char* trace;
    };
    for (Case c : { Case { kMsgB, 2, "2" }, Case { kMsgA, 1, "21" }, Case { kMsgOther, 0, "21" } }) {
        trace.clear();
        EXPECT_EQ(qz::sendMessage(w, c.msg, 0, 0), c.result) << c.msg;
        EXPECT_EQ(trace, c.trace) << c.msg;
    }

    // Putting the replaced procedure back gives the subclassing one, and unhooks it.
    WndProc subclass = qz::setWindowProc(w, replaced);
    trace.clear();
    EXPECT_EQ(subclass(w, kMsgB, 0, 0), 2);
    trace.clear();
    EXPECT_EQ(qz::sendMessage(w, kMsgB, 0, 0), 0);
    EXPECT_EQ(trace, "1");
    qzDestroyWindow(w);
}

TEST(WindowProc, UnknownWindowHasNone)
{
    QZ_HWND w = qzCreateQueueWindow();
    qzDestroyWindow(w);
    bool called = false;
    EXPECT_FALSE(qz::setWindowProc(w, [&](QZ_HWND, uint32_t, uintptr_t, intptr_t) -> intptr_t {
        called = true;
        return 1;
    }));
    EXPECT_FALSE(qz::windowProc(w));
    EXPECT_EQ(qz::sendMessage(w, kMsgA, 0, 0), 0);
    EXPECT_FALSE(called);
}

// Posted messages reach the procedure installed when they are dispatched, not the one of the
// time they were posted.
TEST(WindowProc, PostedMessagesGoThroughTheCurrentChain)
{
    std::string trace;
    qz::MessageLoop loop;
    QZ_HWND w = loop.createWindow(handling(kMsgA, 1, {}, &trace));
    ASSERT_EQ(qzPostMessage(w, kMsgA, 0, 0), 1);
    ASSERT_EQ(qzPostMessage(w, kMsgOther, 0, 0), 1);
    qz::setWindowProc(w, handling(kMsgB, 2, qz::windowProc(w), &trace));
    EXPECT_TRUE(loop.pumpOne(0));
    EXPECT_TRUE(loop.pumpOne(0));
    EXPECT_FALSE(loop.pumpOne(0));
    EXPECT_EQ(trace, "2121");
}

// A procedure may destroy its own window while it runs.
TEST(WindowProc, ProcedureDestroysItsWindow)
{
    qz::MessageLoop loop;
    int calls = 0;
    QZ_HWND w = loop.createWindow([&](QZ_HWND self, uint32_t, uintptr_t, intptr_t) -> intptr_t {
        ++calls;
        qzDestroyWindow(self);
        return 0;
    });
    qzPostMessage(w, kMsgA, 0, 0);
    qzPostMessage(w, kMsgA, 0, 0);
    EXPECT_TRUE(loop.pumpOne(0));
    EXPECT_FALSE(loop.pumpOne(0));
    EXPECT_EQ(calls, 1);
}

} // namespace
