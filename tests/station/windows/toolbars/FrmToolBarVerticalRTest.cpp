// The right bar's logic: the selectors and the modules they remember, the points' images from
// the modules' state, a timer pass that touches only what changed, and output clicks.
#include "station/windows/toolbars/FrmToolBarVerticalR.h"

#include "station/windows/toolbars/ToolBarFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace qz::test {
namespace {

// Counts view notifications for each half and each (half, button) pair, so tests can tell which
// points a timer pass redrew.
class CountingView : public IoBarView {
public:
    void halfChanged(int half) override { ++halves[half]; }
    void pointChanged(int half, int button) override { ++points[{ half, button }]; }
    // Sums the point counts only; halfChanged calls are not included.
    int pointChanges() const
    {
        int n = 0;
        for (const auto& [key, count] : points)
            n += count;
        return n;
    }
    std::map<int, int> halves;
    std::map<std::pair<int, int>, int> points;
};

class RightBarTest : public ToolBarTest {
public:
    // Clears both remembered modules. Module 1 (kind 5) gets four named, enabled inputs; both
    // modules get names and enabled flags for all eight output slots. armMask 0x0F arms inputs 1
    // to 4 of module 1.
    RightBarTest()
    {
        gIoBar.gIoBarDevice1 = 0;
        gIoBar.gIoBarDevice2 = 0;
        gServer.gIoModuleConfig[0].head.inUse = 1;
        // Module 1: four inputs and four outputs; module 2: eight outputs.
        addModule(1, 5, "PORTAO");
        addModule(2, 4, "SIRENES");
        for (int i = 0; i < 4; ++i) {
            IoModuleConfig& c = gServer.gIoModuleConfig[0];
            c.input.inUse = 1;
            c.input.enabled[static_cast<std::size_t>(i)] = 1;
            // The two trailing spaces are kept: PointsShowTheModulesState expects "Entrada 1", so
            // the bar trims names.
            c.input.name[static_cast<std::size_t>(i)] = "Entrada " + std::to_string(i + 1) + "  ";
        }
        for (int m : { 0, 1 }) {
            IoModuleConfig& c = gServer.gIoModuleConfig[static_cast<std::size_t>(m)];
            c.output.inUse = 1;
            for (int i = 0; i < 8; ++i) {
                c.output.enabled[static_cast<std::size_t>(i)] = 1;
                // The literal is split so that the hex escape ends after ED. Written as one
                // literal, the following "da" would be read as part of a longer hex escape. The
                // bar's point name is expected to read "Saída 2".
                c.output.name[static_cast<std::size_t>(i)] = "Sa\xED"
                                                             "da "
                    + std::to_string(i + 1);
            }
        }
        gServer.gIoModuleState[0].armMask = 0x0F;
    }

    // Module numbers are 1-based and map to index module-1. The module is marked enabled and
    // present with -1, and its kind decides which of the buttons are points.
    static void addModule(int module, uint8_t kind, const std::string& name)
    {
        const auto m = static_cast<std::size_t>(module - 1);
        gServer.gIoModuleConfig[m].head.enabled = -1;
        gServer.gIoModuleConfig[m].head.name = name;
        gServer.gIoModuleState[m].present = -1;
        gServer.gIoModuleState[m].kind = kind;
    }

    // Keeps the bar's update timer, cast to FakeTimer, so tests can fire update passes by hand.
    std::unique_ptr<FrmToolBarVerticalR> load()
    {
        auto bar = std::make_unique<FrmToolBarVerticalR>(&view);
        timer = static_cast<FakeTimer*>(&bar->TmUpdate());
        return bar;
    }

    // The button number is 1-based. A hidden point prints "-"; otherwise the image name is
    // followed by "+" if enabled and "*" if pressed, for example "On+*".
    static std::string image(const FrmToolBarVerticalR& bar, int half, int button)
    {
        const IoPoint& p = bar.half(half).points.at(static_cast<std::size_t>(button - 1));
        if (!p.visible) return "-";
        return p.image + (p.enabled ? "+" : "") + (p.pressed ? "*" : "");
    }

    CountingView view;
    FakeTimer* timer = nullptr;
};

// Kind 8 is never listed, so the selector holds modules 1, 2 and 4. Device1 = 4 is found as the
// third item. Device2 = 9 is not listed, so the second half takes the second item, module 2. Item
// 0 is the name, 144 spaces and "01", which moduleOfItem reads back as a number.
TEST_F(RightBarTest, SelectorsListTheModulesAndPickTheRememberedOnes)
{
    addModule(3, 8, "NUNCA"); // kind 8 is never listed
    addModule(4, 6, "SEM PONTOS");
    gIoBar.gIoBarDevice1 = 4;
    gIoBar.gIoBarDevice2 = 9; // no longer listed: the second item
    auto bar = load();
    const IoHalf& first = bar->half(0);
    ASSERT_EQ(first.items.size(), 3u);
    EXPECT_EQ(first.items[0], "PORTAO" + std::string(144, ' ') + "01");
    EXPECT_EQ(FrmToolBarVerticalR::moduleOfItem(first.items[2]), 4);
    EXPECT_EQ(first.module, 4);
    EXPECT_EQ(first.heading, ""); // a kind without points has no heading
    EXPECT_EQ(first.selectorToolTip, "SEM PONTOS");
    EXPECT_TRUE(bar->half(1).visible);
    EXPECT_EQ(bar->half(1).module, 2);
    EXPECT_EQ(bar->half(1).heading, " Saídas ");
    EXPECT_TRUE(timer->active());
    EXPECT_EQ(timer->interval(), 100u);

    // Choosing item 0 in half 0 stores module 1 as gIoBarDevice1 and changes the heading to match
    // its kind.
    bar->CmbPod_Click(0, 0);
    EXPECT_EQ(gIoBar.gIoBarDevice1, 1);
    EXPECT_EQ(bar->half(0).heading, " Entradas / Saídas ");
    // Images are filled by a timer pass, not by the selection, so the timer fires before they are
    // checked.
    timer->fire();
    EXPECT_EQ(image(*bar, 0, 1), "Off");
    EXPECT_EQ(image(*bar, 0, 5), "-"); // buttons 5 and 6 are not points of this kind
    EXPECT_EQ(image(*bar, 0, 7), "Off+");
}

TEST_F(RightBarTest, OneModuleLeavesTheSecondHalfHidden)
{
    // With module 2 absent only one module is listed, so the second half stays hidden and none of
    // its points is notified.
    gServer.gIoModuleState[1].present = 0;
    gServer.gIoModuleState[0].inputActive[0] = 1;
    auto bar = load();
    EXPECT_FALSE(bar->half(1).visible);
    timer->fire();
    EXPECT_EQ(image(*bar, 0, 1), "On");
    for (int b = 1; b <= kIoBarPoints; ++b)
        EXPECT_EQ(image(*bar, 1, b), "-");
    EXPECT_EQ(view.points.count({ 1, 1 }), 0u);
}

// Buttons 1 to 4 are inputs, 5 and 6 are not points, 7 to 10 are outputs. Input 1 is active and
// armed: "On". Input 2 is idle: "Off". Inputs 3 and 4 are unarmed: "Off_PB". Output 1 is on but
// locked: "On*". Output 2 is on by schedule: "On+*". Output 3 is off: "Off+". Output 4 is disabled
// but on with showWhenOn: "On+*".
TEST_F(RightBarTest, PointsShowTheModulesState)
{
    IoModuleState& s = gServer.gIoModuleState[0];
    s.inputActive = { 1, 0, 1, 0 };
    s.armMask = 0b0011; // inputs 3 and 4 not armed
    gServer.gIoModuleConfig[0].input.enabled[3] = 0;
    s.outputState = { 1, 2, 0, 1 };
    gServer.gIoModuleConfig[0].output.locked[0] = 1;
    gServer.gIoModuleConfig[0].output.enabled[3] = 0; // shown only while on, with showWhenOn
    gServer.gIoModuleConfig[0].output.showWhenOn = 1;
    auto bar = load();
    timer->fire();
    const std::vector<std::string> expected { "On", "Off", "Off_PB", "Off_PB", "-", "-", "On*", "On+*",
        "Off+", "On+*" };
    for (int b = 1; b <= kIoBarPoints; ++b)
        EXPECT_EQ(image(*bar, 0, b), expected[static_cast<std::size_t>(b - 1)]) << b;
    EXPECT_EQ(bar->half(0).points[0].name, "Entrada 1");
    EXPECT_EQ(bar->half(0).points[7].name, "Saída 2");
    EXPECT_FALSE(bar->half(0).points[3].nameVisible);

    // The module goes away: every point greys.
    s.present = 0;
    // With present set to 0, each visible point shows "Off_PB" whatever its stored state.
    timer->fire();
    for (int b : { 1, 2, 7, 8, 9, 10 })
        EXPECT_EQ(image(*bar, 0, b), "Off_PB") << b;
}

// The first pass draws every point. A second pass with nothing changed notifies none. After input
// 3 of module 1 and output 6 of module 2 change, only buttons (0,3) and (1,6) are notified, once
// each, so module 2's outputs start at button 1.
TEST_F(RightBarTest, ATimerPassTouchesOnlyWhatChanged)
{
    auto bar = load();
    timer->fire();
    EXPECT_GT(view.pointChanges(), 0);
    view.points.clear();
    timer->fire();
    EXPECT_EQ(view.pointChanges(), 0);
    gServer.gIoModuleState[0].inputActive[2] = 1;
    gServer.gIoModuleState[1].outputState[5] = 1;
    timer->fire();
    EXPECT_EQ(view.points, (std::map<std::pair<int, int>, int> { { { 0, 3 }, 1 }, { { 1, 6 }, 1 } }));
}

// Each output click queues one record and updates outputState at once. Output 1 (off) sends kind
// 1, type 1, value1 1, value2 1 and becomes 1. Output 2 (state 2) sends type 2, value1 3 and
// becomes 0. An input click queues nothing. The next pass redraws from the new state.
TEST_F(RightBarTest, OutputClicksSwitchThroughTheServer)
{
    gServer.gIoModuleState[0].outputState[1] = 2; // on by schedule
    auto bar = load();
    timer->fire();
    queued.sent.clear();

    bar->ToolbarCmbPod_ButtonClick(0, 7); // output 1 on
    bar->ToolbarCmbPod_ButtonClick(0, 8); // output 2, on by schedule, off
    bar->ToolbarCmbPod_ButtonClick(0, 1); // an input: nothing
    const auto records = queued.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(std::tie(records[0].kind, records[0].type, records[0].value1, records[0].value2),
        std::make_tuple(int16_t { 1 }, int16_t { 1 }, int16_t { 1 }, int16_t { 1 }));
    EXPECT_EQ(std::tie(records[1].type, records[1].value1), std::make_tuple(int16_t { 2 }, int16_t { 3 }));
    EXPECT_EQ(gServer.gIoModuleState[0].outputState[0], 1);
    EXPECT_EQ(gServer.gIoModuleState[0].outputState[1], 0);
    timer->fire();
    EXPECT_EQ(image(*bar, 0, 7), "On+*");
    EXPECT_EQ(image(*bar, 0, 8), "Off+");
}

// rights[24] decides output clicks. Without it the fixture's "message 591 0" is logged, nothing is
// queued, and output 3 of module 2 still shows "Off+".
TEST_F(RightBarTest, OutputsWithoutTheRightAreLeftAsTheyWere)
{
    gUserAccount.rights[24] = 0;
    auto bar = load();
    timer->fire();
    queued.sent.clear();
    bar->ToolbarCmbPod_ButtonClick(1, 3);
    EXPECT_EQ(events, std::vector<std::string> { "message 591 0" });
    EXPECT_TRUE(queued.sent.empty());
    EXPECT_EQ(image(*bar, 1, 3), "Off+");
}

// Kind 200 is outside the bar's tables. Module 1 then gets no heading, every button is hidden, and
// clicking button 7 queues no record.
TEST_F(RightBarTest, ModulesOutsideTheTablesHaveNoPoints)
{
    gServer.gIoModuleState[0].kind = 200;
    auto bar = load();
    timer->fire();
    EXPECT_EQ(bar->half(0).heading, "");
    for (int b = 1; b <= kIoBarPoints; ++b)
        EXPECT_EQ(image(*bar, 0, b), "-");
    bar->ToolbarCmbPod_ButtonClick(0, 7);
    EXPECT_TRUE(queued.records().empty());
}

} // namespace
} // namespace qz::test
