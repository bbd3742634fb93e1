#include "transport/common/Frame.h"
#include "transport/common/SlotTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace qz {
namespace {

// The message filled in for number i: its length and every byte follow from i, so a message
// that was half overwritten, or handed over twice, shows.
uint32_t lengthOf(uint32_t i)
{
    return 1 + (i * 97) % 3000;
}

uint16_t commandOf(uint32_t i)
{
    return i % 3 == 0 ? CmdDeviceCommand : CmdChat;
}

// Fills the assembly buffer with message i and publishes it.
void receive(Inbox& inbox, uint32_t i)
{
    uint8_t* to = inbox.assembly();
    ASSERT_NE(to, nullptr);
    const uint32_t n = lengthOf(i);
    for (uint32_t k = 0; k < n; ++k)
        to[k] = static_cast<uint8_t>(i + k);
    inbox.publish(commandOf(i), n);
}

// Message i as fetched: whole, and no other.
bool isWhole(const std::vector<uint8_t>& out, uint32_t length, uint32_t i)
{
    bool whole = length == lengthOf(i);
    for (uint32_t k = 0; whole && k < length; ++k)
        whole = out[k] == static_cast<uint8_t>(i + k);
    return whole;
}

// The receiving thread completes messages while the caller's thread fetches them, each after
// its completion was announced; every one arrives once and whole. In each group of three (a
// record and two chats) the first chat is asked for ahead of the record, which stays waiting.
// The receiver keeps no more waiting than the queue holds. Meant to be run under
// ThreadSanitizer too.
TEST(Inbox, ReceiverAndCallerHandOverWithoutLoss)
{
    constexpr uint32_t kMessages = 3 * 7000;
    Inbox inbox(Inbox::Mode::Queue);
    ASSERT_TRUE(inbox.allocate(4096));
    std::atomic<uint32_t> announced { 0 };
    std::atomic<uint32_t> fetched { 0 };

    std::thread receiver([&] {
        for (uint32_t i = 0; i < kMessages; ++i) {
            while (i - fetched.load(std::memory_order_acquire) >= Inbox::kQueueDepth)
                std::this_thread::yield();
            receive(inbox, i);
            announced.store(i + 1, std::memory_order_release);
        }
    });

    std::vector<uint8_t> out(4096);
    uint32_t bad = 0;
    for (uint32_t group = 0; group < kMessages; group += 3) {
        while (announced.load(std::memory_order_acquire) < group + 3)
            std::this_thread::yield();
        for (const uint32_t i : { group + 1, group, group + 2 }) {
            uint32_t length = static_cast<uint32_t>(out.size());
            bad += !(inbox.fetch(commandOf(i), true, out.data(), &length) && isWhole(out, length, i));
        }
        fetched.store(group + 3, std::memory_order_release);
    }
    receiver.join();
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(inbox.dropped(), 0u);
}

// A receiver that never waits: the oldest messages give way while the caller fetches, and what
// the caller gets is always one whole message, never one twice, in arrival order, and at the end
// the newest.
TEST(Inbox, ReceiverRunningAheadNeverTearsAMessage)
{
    constexpr uint32_t kMessages = 20000;
    Inbox inbox(Inbox::Mode::Queue);
    ASSERT_TRUE(inbox.allocate(4096));
    std::atomic<bool> done { false };
    std::thread receiver([&] {
        for (uint32_t i = 0; i < kMessages; ++i)
            receive(inbox, 3 * i + 1); // chats only
        done.store(true, std::memory_order_release);
    });

    std::vector<uint8_t> out(4096);
    uint32_t bad = 0;
    int64_t previous = -1; // the message fetched last
    uint32_t got = 0;
    for (;;) {
        const bool finished = done.load(std::memory_order_acquire);
        uint32_t length = static_cast<uint32_t>(out.size());
        const bool ok = inbox.fetch(CmdChat, true, out.data(), &length);
        // Fetched again: nothing newer waits.
        if (!ok || (previous >= 0 && isWhole(out, length, static_cast<uint32_t>(previous)))) {
            if (finished) break;
            continue;
        }
        // Which message it is shows in its length and bytes; it must be newer than the last.
        int64_t which = -1;
        for (int64_t i = previous < 0 ? 1 : previous + 3; i < 3 * kMessages && which < 0; i += 3)
            if (isWhole(out, length, static_cast<uint32_t>(i))) which = i;
        if (which < 0) {
            ++bad;
            break;
        }
        previous = which;
        ++got;
    }
    receiver.join();
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(previous, 3 * (kMessages - 1) + 1);
    EXPECT_EQ(got + inbox.dropped(), kMessages);
}

// A camera slot's newest picture while the receiver publishes more: every fetch gets one whole
// picture, never an older one than the fetch before.
TEST(Inbox, NewestPictureIsNeverTorn)
{
    constexpr uint32_t kPictures = 20000;
    Inbox inbox(Inbox::Mode::NewestWins);
    ASSERT_TRUE(inbox.allocate(4096));
    std::atomic<bool> done { false };
    std::thread receiver([&] {
        for (uint32_t i = 0; i < kPictures; ++i)
            receive(inbox, i);
        done.store(true, std::memory_order_release);
    });
    std::vector<uint8_t> out(4096);
    uint32_t bad = 0;
    int64_t previous = -1;
    for (bool finished = false; !finished;) {
        finished = done.load(std::memory_order_acquire);
        uint32_t length = static_cast<uint32_t>(out.size());
        if (!inbox.fetch(0, false, out.data(), &length)) continue;
        int64_t which = -1;
        for (int64_t i = std::max<int64_t>(previous, 0); i < kPictures && which < 0; ++i)
            if (isWhole(out, length, static_cast<uint32_t>(i))) which = i;
        bad += which < 0;
        previous = std::max(previous, which);
    }
    receiver.join();
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(previous, kPictures - 1);
}

} // namespace
} // namespace qz
