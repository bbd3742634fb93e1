// The demo server's own activity: inputs that change in turn, the half-minute events only when
// asked for, and the stations' output switches passed on and kept for the next snapshot.
#include "peers/DemoActivity.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::peers {
namespace {

// "kind/type/value1/value2" of each record.
std::vector<std::string> fields(const std::vector<CommandRecordFields>& records)
{
    std::vector<std::string> out;
    for (const CommandRecordFields& r : records)
        out.push_back(std::to_string(r.kind) + "/" + std::to_string(r.type) + "/"
            + std::to_string(r.values[0]) + "/" + std::to_string(r.values[1]));
    return out;
}

TEST(DemoActivity, InputsChangeInTurnAndEventsOnlyWhenAsked)
{
    DemoActivity quiet(false);
    EXPECT_TRUE(quiet.due(1000).empty()); // starts the clock
    EXPECT_TRUE(quiet.due(7999).empty());
    EXPECT_EQ(fields(quiet.due(8000)), std::vector<std::string> { "12/1/1/1" });
    EXPECT_EQ(fields(quiet.due(15000)), std::vector<std::string> { "12/2/1/1" });
    for (uint64_t t = 22000; t <= 36000; t += 7000)
        quiet.due(t);
    EXPECT_EQ(fields(quiet.due(43000)), std::vector<std::string> { "12/2/0/1" }); // back off in turn

    DemoActivity loud(true);
    loud.due(0);
    EXPECT_EQ(fields(loud.due(30000)),
        (std::vector<std::string> { "12/1/1/1", "7/1/1/1", "10/9/1/2", "10/10/0/3" }));
    EXPECT_EQ(fields(loud.due(35000)), (std::vector<std::string> { "12/2/1/1", "10/10/1/3" }));
}

TEST(DemoActivity, OutputSwitchesArePassedOnAndKept)
{
    ServerSetup setup;
    DemoActivity::addIoModule(setup);
    DemoActivity activity(false);
    const auto switchRecord = [](int16_t output, int16_t state, int16_t module) {
        CommandRecordFields f;
        f.kind = 1;
        f.type = output;
        f.values[0] = state;
        f.values[1] = module;
        return commandRecord(f);
    };

    auto reply = activity.answer(switchRecord(2, 1, 1), setup);
    ASSERT_TRUE(reply);
    EXPECT_EQ(fields({ *reply }), std::vector<std::string> { "1/2/1/1" });
    EXPECT_EQ(setup.modules[0].outputState[1], 1);
    reply = activity.answer(switchRecord(4, 3, 1), setup); // off from the schedule
    ASSERT_TRUE(reply);
    EXPECT_EQ(setup.modules[0].outputState[3], 0);

    // Out of range, or not an output switch: nothing.
    EXPECT_FALSE(activity.answer(switchRecord(9, 1, 1), setup));
    EXPECT_FALSE(activity.answer(switchRecord(1, 1, 17), setup));
    EXPECT_FALSE(activity.answer(switchRecord(1, 2, 1), setup));
    EXPECT_FALSE(activity.answer(Bytes(10, 0), setup));
}

} // namespace
} // namespace qz::peers
