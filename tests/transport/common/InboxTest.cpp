#include "transport/common/Frame.h"
#include "transport/common/SlotTable.h"

#include <gtest/gtest.h>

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

// The receiving thread completes messages while the caller's thread fetches them, each after
// its completion was announced; every one arrives once and whole. In each group of three (a
// record and two chats) the first chat is asked for ahead of the record, which stays waiting.
// Meant to be run under ThreadSanitizer too.
TEST(Inbox, ReceiverAndCallerHandOverWithoutLoss)
{
    constexpr uint32_t kMessages = 3 * 7000;
    Inbox inbox(Inbox::Mode::Queue);
    ASSERT_TRUE(inbox.allocate(4096));
    std::atomic<uint32_t> announced { 0 };

    std::thread receiver([&inbox, &announced] {
        for (uint32_t i = 0; i < kMessages; ++i) {
            uint8_t* to = inbox.assembly();
            if (to == nullptr) return;
            const uint32_t n = lengthOf(i);
            for (uint32_t k = 0; k < n; ++k) to[k] = static_cast<uint8_t>(i + k);
            while (!inbox.publish(commandOf(i), n)) std::this_thread::yield(); // full: again
            announced.store(i + 1, std::memory_order_release);
        }
    });

    std::vector<uint8_t> out(4096);
    uint32_t bad = 0;
    for (uint32_t group = 0; group < kMessages; group += 3) {
        while (announced.load(std::memory_order_acquire) < group + 3) std::this_thread::yield();
        for (const uint32_t i : { group + 1, group, group + 2 }) {
            uint32_t length = static_cast<uint32_t>(out.size());
            bool whole = inbox.fetch(commandOf(i), true, out.data(), &length) && length == lengthOf(i);
            for (uint32_t k = 0; whole && k < length; ++k) whole = out[k] == static_cast<uint8_t>(i + k);
            bad += !whole;
        }
    }
    receiver.join();
    EXPECT_EQ(bad, 0u);
}

} // namespace
} // namespace qz
