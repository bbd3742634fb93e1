// The simulated decoder: the selected input follows the multiplexer bits or the GPIO nibble, and
// DSTATUS's video-present bit follows the selected input's signal.
#include "platform/registers/DecoderRegisters.h"
#include "platform/registers/SimulatedDecoderRegisters.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using Sim = SimulatedDecoderRegisters;

TEST(SimulatedDecoder, SelectionAndPresence)
{
    Sim sim;
    ASSERT_TRUE(sim.open());
    struct Case {
        Sim::Selection selection;
        uint8_t iform, gpio;
        int input;
    };
    const Case cases[] = {
        { Sim::Selection::Multiplexer, 0x59, 0x00, 0 }, { Sim::Selection::Multiplexer, 0x79, 0x00, 1 },
        { Sim::Selection::Multiplexer, 0x39, 0x00, 2 }, { Sim::Selection::Multiplexer, 0x19, 0x70, 3 },
        { Sim::Selection::Gpio, 0x59, 0x5A, 5 }, { Sim::Selection::Gpio, 0x79, 0x5A, 13 },
    };
    for (const Case& c : cases) {
        sim.setSelection(2, c.selection);
        sim.write(2, reg::kIform, c.iform);
        sim.write(2, reg::kGpioData0, c.gpio);
        EXPECT_EQ(sim.selectedInput(2), c.input);
        EXPECT_EQ(sim.read(2, reg::kDstatus) & 0x80, 0x80);
        sim.setSignal(2, c.input, false);
        EXPECT_EQ(sim.read(2, reg::kDstatus) & 0x80, 0);
        sim.setSignal(2, c.input, true);
    }
    EXPECT_EQ(sim.writesTo(2, reg::kIform).size(), std::size(cases));
    EXPECT_EQ(sim.read(16, 0), 0); // outside the file: nothing
    sim.write(0, 0x1000, 1);
    EXPECT_EQ(sim.writes().back(), (Sim::Write { 0, 0x1000, 1 }));
}

// A real board's registers are out of reach of a user-space process: opening fails.
TEST(BoardRegisters, CannotBeOpened)
{
    auto board = boardRegisters();
    EXPECT_FALSE(board->open());
    EXPECT_EQ(board->read(0, reg::kDstatus), 0);
}

} // namespace
} // namespace qz
