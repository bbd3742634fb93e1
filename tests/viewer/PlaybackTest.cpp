// Stepping through a result index group by group, and the player's states, speed and timer.
#include "viewer/Playback.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>

namespace qz::viewer {
namespace {

// Records every request Playback makes, so a test can read back what was drawn and how the bar,
// buttons and timer were set. Drawing always reports success.
class FakeHost : public PlaybackHost {
public:
    bool drawResult(int32_t position) override
    {
        drawn.push_back(position);
        return true;
    }
    void preparePlaybackBar() override { barPrepared = true; }
    void showTransportButtons(const TransportButtons& b) override { buttons = b; }
    void setPlayTimer(bool enabled, uint32_t ms) override
    {
        timerOn = enabled;
        interval = ms;
    }
    void setSpeedCaption(const std::string& c) override { speedCaption = c; }
    void setAccelerationText(const std::string& t) override { accelerationText = t; }
    void setScrollSelection(int32_t length) override { selection = length; }
    void clearCameraSelection() override { ++selectionCleared; }
    bool messageBoxOpen() const override { return boxOpen; }
    // Id 15 yields the speed caption prefix and any other id the acceleration prefix, which are
    // the strings the tests compare against.
    std::string text(int id) const override { return id == 15 ? "Velocidade: " : " Fator de aceleração: "; }

    // Positions drawn since the last call.
    std::vector<int32_t> take()
    {
        auto d = drawn;
        drawn.clear();
        return d;
    }

    std::vector<int32_t> drawn;
    bool barPrepared = false;
    TransportButtons buttons;
    bool timerOn = false;
    uint32_t interval = 0;
    std::string speedCaption, accelerationText;
    // Starts at -1 so a test can tell that no selection was ever set.
    int32_t selection = -1;
    int selectionCleared = 0;
    bool boxOpen = false;
};

// Members are built in declaration order, so results and host exist before Playback receives them.
// The records are appended only after Playback is built.
struct Fixture {
    explicit Fixture(std::vector<int> cameras)
        : results(static_cast<int32_t>(cameras.size()))
        , playback(results, host)
    {
        for (int c : cameras)
            results.append(ResultRecord { 1, 1, static_cast<uint8_t>(c), 0, 0 });
    }
    ResultBlock results;
    FakeHost host;
    Playback playback;
};

// Both ends are inclusive: range(4, 6) is {4, 5, 6}.
std::vector<int32_t> range(int32_t from, int32_t to)
{
    std::vector<int32_t> v;
    for (int32_t i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// A group ends where the next camera is not higher than the last one. So {3, 1, 2} splits after 3,
// {2, 2} splits on the repeat, and {1, 3, 2, 5, 4} gives {1, 2}, {3, 4}, {5}.
TEST(Playback, GroupsAreRunsOfRisingCameras)
{
    // cameras, then the groups that first, next, next ... draw
    const std::vector<std::pair<std::vector<int>, std::vector<std::vector<int32_t>>>> cases = {
        { { 1, 2, 3, 1, 2, 3 }, { { 1, 2, 3 }, { 4, 5, 6 } } },
        { { 3, 1, 2 }, { { 1 }, { 2, 3 } } },
        { { 2, 2 }, { { 1 }, { 2 } } },
        { { 1, 3, 2, 5, 4 }, { { 1, 2 }, { 3, 4 }, { 5 } } },
    };
    for (const auto& [cameras, groups] : cases) {
        Fixture f(cameras);
        f.playback.qzStepFrames(StepMode::First, false);
        EXPECT_EQ(f.host.take(), groups[0]);
        for (size_t g = 1; g < groups.size(); ++g) {
            f.playback.qzStepFrames(StepMode::Next, false);
            EXPECT_EQ(f.host.take(), groups[g]);
            // After a step the position rests on the last record of the group just drawn.
            EXPECT_EQ(f.playback.resultPosition(), groups[g].back());
        }
        // next at the last record draws nothing at all
        f.playback.qzStepFrames(StepMode::Next, false);
        EXPECT_TRUE(f.host.take().empty());
    }
}

// Three rounds of cameras 1 to 32 make 96 records in three full groups of 32.
TEST(Playback, GroupsHoldAtMost32AndPreviousReturnsToTheGroupBefore)
{
    std::vector<int> cameras;
    for (int round = 0; round < 3; ++round)
        for (int c = 1; c <= 32; ++c)
            cameras.push_back(c);
    Fixture f(cameras);
    f.playback.qzStepFrames(StepMode::First, false);
    EXPECT_EQ(f.host.take(), range(1, 32));
    f.playback.qzStepFrames(StepMode::Next, false);
    EXPECT_EQ(f.host.take(), range(33, 64));
    f.playback.qzStepFrames(StepMode::Next, false);
    EXPECT_EQ(f.host.take(), range(65, 96));
    f.playback.qzStepFrames(StepMode::Previous, false);
    EXPECT_EQ(f.host.take(), range(33, 64));
    f.playback.qzStepFrames(StepMode::Previous, false);
    EXPECT_EQ(f.host.take(), range(1, 32));
    // previous at the first group redraws it
    f.playback.qzStepFrames(StepMode::Previous, false);
    EXPECT_EQ(f.host.take(), range(1, 32));
}

TEST(Playback, PreviousWalksBackToTheStartOfAShortGroup)
{
    // Records 7 and 8 (cameras 2 and 3) form a short third group after two groups of three.
    Fixture f({ 1, 2, 3, 1, 2, 3, 2, 3 });
    f.playback.qzStepFrames(StepMode::First, false);
    f.playback.qzStepFrames(StepMode::Next, false);
    f.playback.qzStepFrames(StepMode::Next, false);
    EXPECT_EQ(f.host.take().back(), 8);
    // Previous from position 8 lands on the group before, records 4 to 6, and not on record 7.
    f.playback.qzStepFrames(StepMode::Previous, false);
    EXPECT_EQ(f.host.take(), range(4, 6));
}

TEST(Playback, AccelerationSkipsRecordsForwardAndBack)
{
    std::vector<int> cameras;
    for (int i = 0; i < 100; ++i)
        cameras.push_back(1 + i % 2); // groups {1,2}
    Fixture f(cameras);
    // Button 1 sets a skip of 16 records and shows factor 2.
    f.playback.MbAceleracaoFrame_Click(1);
    EXPECT_EQ(f.playback.scrollAcceleration(), 16);
    EXPECT_EQ(f.host.accelerationText, " Fator de aceleração: 2 ");
    f.playback.qzStepFrames(StepMode::First, false);
    EXPECT_EQ(f.host.take(), range(1, 2));
    f.playback.qzSetPlayerState(PlayerState::Play);
    f.playback.TmPlay_Timer();
    // from position 2: 2 + 1 + 16 = 19, which is camera 1 of a group
    EXPECT_EQ(f.host.take(), range(19, 20));
    EXPECT_EQ(f.playback.lastStepCount(), 2 + 16);
    f.playback.MbPrevious_Click();
    // back by 18 to record 2, the end of the first group
    EXPECT_EQ(f.host.take(), range(1, 2));
}

TEST(Playback, PlayStopsAtTheEndAndShowsTheFirstGroupAgain)
{
    // Two groups of two. The second tick finds no group after position 4, so play stops, the timer
    // goes off and the first group is redrawn.
    Fixture f({ 1, 2, 1, 2 });
    f.playback.qzSetPlayerState(PlayerState::Loaded);
    f.playback.qzStepFrames(StepMode::First, false);
    f.playback.qzSetPlayerState(PlayerState::Play);
    EXPECT_TRUE(f.host.timerOn);
    // Entering Play clears the camera selection exactly once.
    EXPECT_EQ(f.host.selectionCleared, 1);
    f.host.take();
    f.playback.TmPlay_Timer();
    EXPECT_EQ(f.host.take(), range(3, 4));
    f.playback.TmPlay_Timer();
    EXPECT_EQ(f.playback.state(), PlayerState::Stop);
    EXPECT_FALSE(f.host.timerOn);
    EXPECT_FALSE(f.playback.timerEnabled());
    EXPECT_EQ(f.host.take(), range(1, 2));
}

TEST(Playback, TickDoesNothingWhileAMessageBoxIsOpen)
{
    Fixture f({ 1, 2, 1, 2 });
    f.playback.qzStepFrames(StepMode::First, false);
    f.playback.qzSetPlayerState(PlayerState::Play);
    f.host.take();
    // While the box is open, the tick must neither draw nor move the position from 2.
    f.host.boxOpen = true;
    f.playback.TmPlay_Timer();
    EXPECT_TRUE(f.host.take().empty());
    EXPECT_EQ(f.playback.resultPosition(), 2);
}

TEST(Playback, TransportButtonsFollowTheState)
{
    Fixture f({ 1 });
    f.playback.qzSetPlayerState(PlayerState::Loaded);
    EXPECT_TRUE(f.host.barPrepared);
    // Loaded leaves every button at the TransportButtons defaults: play enabled and visible, stop
    // disabled, pause hidden.
    EXPECT_EQ(f.host.buttons, TransportButtons {});
    EXPECT_FALSE(f.host.buttons.stopEnabled);
    EXPECT_TRUE(f.host.buttons.playEnabled && f.host.buttons.playVisible && !f.host.buttons.pauseVisible);

    f.playback.qzSetPlayerState(PlayerState::Play);
    EXPECT_TRUE(f.host.buttons.stopEnabled && f.host.buttons.pauseEnabled && f.host.buttons.pauseVisible);
    EXPECT_FALSE(f.host.buttons.playEnabled || f.host.buttons.playVisible);

    f.playback.qzSetPlayerState(PlayerState::Pause);
    EXPECT_TRUE(f.host.buttons.stopEnabled); // stop stays available while paused
    EXPECT_FALSE(f.host.buttons.pauseEnabled || f.host.buttons.pauseVisible);
    EXPECT_TRUE(f.host.buttons.playEnabled && f.host.buttons.playVisible);
    // Pausing also turns off the timer that Play turned on.
    EXPECT_FALSE(f.host.timerOn);

    f.playback.qzSetPlayerState(PlayerState::Stop);
    EXPECT_FALSE(f.host.buttons.stopEnabled);
}

TEST(Playback, SpeedSetsCaptionAndIntervalAtOnce)
{
    Fixture f({ 1 });
    const std::map<int, std::pair<const char*, uint32_t>> expected
        = { { 1, { "Min", 901 } }, { 7, { "7", 301 } }, { 9, { "9", 101 } }, { 10, { "Max", 1 } } };
    f.playback.qzSetPlayerState(PlayerState::Play);
    f.playback.MbMinVel_Click();
    for (int speed = 1; speed <= 10; ++speed) {
        if (speed > 1) f.playback.MbNextVel_Click();
        EXPECT_EQ(f.playback.speed(), speed);
        // Each speed change sets the caption and the interval together and keeps the timer running
        // while playing.
        EXPECT_EQ(f.host.interval, Playback::intervalForSpeed(static_cast<uint8_t>(speed)));
        EXPECT_TRUE(f.host.timerOn);
        if (auto it = expected.find(speed); it != expected.end()) {
            EXPECT_EQ(f.host.speedCaption, std::string("Velocidade: ") + it->second.first);
            EXPECT_EQ(f.host.interval, it->second.second);
        }
    }
    // Speed is held between 1 and 10: next at 10 and previous at 1 change nothing.
    f.playback.MbNextVel_Click();
    EXPECT_EQ(f.playback.speed(), 10);
    f.playback.MbMinVel_Click();
    f.playback.MbPreviousVel_Click();
    EXPECT_EQ(f.playback.speed(), 1);
}

TEST(Playback, SliderDrawsTheGroupStartingAtItsValue)
{
    std::vector<int> cameras;
    // 600 records cycle through cameras 1, 2, 3, so each group is three records.
    for (int i = 0; i < 600; ++i)
        cameras.push_back(1 + i % 3);
    Fixture f(cameras);
    f.playback.qzStepFrames(StepMode::First, false);
    f.host.take();
    // record 500 is camera 2, the middle of its time slot
    f.playback.SliderRolagem_Scroll(500);
    // The selection is one less than the slider value.
    EXPECT_EQ(f.host.selection, 499);
    // Record 500 is i = 499, which is camera 1 + 499 % 3 = 2, so the draw runs from 500 to the
    // group's end at 501.
    EXPECT_EQ(f.host.take(), range(500, 501));
    f.playback.SliderRolagem_MouseUp(1);
    // After the release with argument 1, the first group, records 1 to 3, is drawn.
    EXPECT_EQ(f.host.take(), range(1, 3));
}

} // namespace
} // namespace qz::viewer
