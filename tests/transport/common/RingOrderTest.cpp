// The outgoing ring under several placers and the worker: every message placed is taken once, in
// the order each placer placed it, and nothing is left in the ring.
#include "transport/common/SlotTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace qz {
namespace {

struct Tag {
    uint32_t placer = 0;
    uint32_t sequence = 0;
};

int16_t placeTag(SlotTable& table, Tag tag)
{
    uint8_t data[sizeof tag];
    std::memcpy(data, &tag, sizeof tag);
    return table.place({ .command = CmdChat, .slot = 0, .data = data, .length = sizeof data }, nullptr);
}

Tag tagIn(SlotTable& table, uint16_t slot)
{
    Tag tag;
    EXPECT_EQ(table[slot].length, sizeof tag);
    std::memcpy(&tag, table[slot].buffer.get(), sizeof tag);
    return tag;
}

// What the worker took, checked as it goes: each placer's messages come in the order it placed them.
struct Taken {
    explicit Taken(size_t placers)
        : next(placers, 0)
    {
    }
    void add(Tag tag)
    {
        ASSERT_LT(tag.placer, next.size());
        EXPECT_EQ(tag.sequence, next[tag.placer]) << "placer " << tag.placer;
        next[tag.placer] = tag.sequence + 1;
        ++count;
    }
    std::vector<uint32_t> next;
    uint64_t count = 0;
};

// No ring slot still holds a message once the worker found nothing more to take.
void expectRingEmpty(SlotTable& table, const TransportParams& p)
{
    for (uint16_t i = p.ringFirst; i <= p.ringLast; ++i)
        EXPECT_EQ(table[i].state.load(), SlotFree) << "slot " << i;
}

// Holds a placer between claiming its ring position and filling its slot.
std::atomic<bool> gHoldOn { false };
std::atomic<bool> gHeld { false };
thread_local bool tHoldHere = false;

void holdPlacer()
{
    if (!tHoldHere) return;
    gHeld.store(true);
    while (gHoldOn.load())
        std::this_thread::yield();
}

// A placer held up after claiming its position while another places until the ring is full: the
// held message keeps its slot, and the worker takes every message in placing order.
TEST(RingOrder, PlacerHeldBetweenClaimAndFill)
{
    for (const TransportParams* p : { &kNetworkParams, &kModemParams }) {
        SlotTable table(*p);
        ASSERT_TRUE(table.allocated());
        table.afterRingClaim = holdPlacer;
        gHoldOn.store(true);
        gHeld.store(false);
        std::thread held([&table] {
            tHoldHere = true;
            EXPECT_EQ(placeTag(table, { 0, 0 }), 1);
        });
        while (!gHeld.load())
            std::this_thread::yield();
        // The other placer goes once round the ring, as far as it lets it.
        uint32_t placed = 0;
        while (placed < 200 && placeTag(table, { 1, placed }) == 1)
            ++placed;
        gHoldOn.store(false);
        held.join();
        EXPECT_EQ(placed, 63u) << p->libraryName;

        Taken taken(2);
        while (const uint16_t i = table.takeRingSlot()) {
            taken.add(tagIn(table, i));
            table.finishSent(i);
        }
        EXPECT_EQ(taken.count, placed + 1u) << p->libraryName;
        expectRingEmpty(table, *p);
    }
}

// A ring whose slot count does not divide 2^32, started just before its position counter wraps:
// the messages placed across the wrap, several laps of the ring filled and emptied, all come out
// in placing order, each in its own slot, and no placer finds the ring full while it has room.
TEST(RingOrder, SlotCountThatDoesNotDivideTheCounterAcrossTheWrap)
{
    static constexpr TransportParams kOddRing = [] {
        TransportParams p = kNetworkParams;
        p.slotCount = 128;
        p.ringLast = 127; // 63 slots
        return p;
    }();
    SlotTable table(kOddRing);
    ASSERT_TRUE(table.allocated());
    table.startRingAt(table.ringPositions() - 100);
    Taken taken(1);
    uint32_t placed = 0;
    for (int lap = 0; lap < 5; ++lap) {
        for (uint32_t n = 0; n < 63; ++n)
            ASSERT_EQ(placeTag(table, { 0, placed++ }), 1) << "lap " << lap << ", message " << n;
        EXPECT_EQ(placeTag(table, { 0, placed }), 0) << "lap " << lap << ": the ring is full";
        std::vector<bool> seen(kOddRing.slotCount, false);
        while (const uint16_t i = table.takeRingSlot()) {
            EXPECT_FALSE(seen[i]) << "slot " << i << " twice in one lap";
            seen[i] = true;
            taken.add(tagIn(table, i));
            table.finishSent(i);
        }
    }
    EXPECT_EQ(taken.count, placed);
    expectRingEmpty(table, kOddRing);
}

std::atomic<uint32_t> gClaims { 0 };

// Now and then a placer is held up a little between its two steps, so that the others can go round.
void sometimesYield()
{
    if (gClaims.fetch_add(1, std::memory_order_relaxed) % 3 == 0) std::this_thread::yield();
}

// Several placers and the worker, which places messages of its own as the network worker does
// (keep-alives and their answers): every message is taken once, in placing order per placer, and
// the ring is empty at the end.
TEST(RingOrder, SeveralPlacersAndTheWorker)
{
    constexpr uint32_t kPlacers = 4;
    constexpr uint32_t kPerPlacer = 20000;
    const uint32_t worker = kPlacers; // the worker's own placer number
    SlotTable table(kNetworkParams);
    ASSERT_TRUE(table.allocated());
    table.afterRingClaim = sometimesYield;

    std::atomic<uint32_t> placersDone { 0 };
    std::vector<std::thread> placers;
    for (uint32_t k = 0; k < kPlacers; ++k)
        placers.emplace_back([&table, &placersDone, k] {
            for (uint32_t n = 0; n < kPerPlacer;) {
                if (placeTag(table, { k, n }) == 1)
                    ++n;
                else
                    std::this_thread::yield(); // full: the worker makes room
            }
            placersDone.fetch_add(1);
        });

    Taken taken(kPlacers + 1);
    uint32_t ownPlaced = 0;
    uint64_t turns = 0;
    for (;;) {
        const bool allPlaced = placersDone.load() == kPlacers; // read before the last look
        if (++turns % 16 == 0 && placeTag(table, { worker, ownPlaced }) == 1) ++ownPlaced;
        const uint16_t i = table.takeRingSlot();
        if (i != 0) {
            taken.add(tagIn(table, i));
            table.finishSent(i);
        } else if (allPlaced) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& t : placers)
        t.join();

    EXPECT_EQ(taken.count, uint64_t { kPlacers } * kPerPlacer + ownPlaced);
    for (uint32_t k = 0; k < kPlacers; ++k)
        EXPECT_EQ(taken.next[k], kPerPlacer) << "placer " << k;
    EXPECT_EQ(taken.next[worker], ownPlaced);
    expectRingEmpty(table, kNetworkParams);
}

} // namespace
} // namespace qz
