/*
 * Steps through search results one camera group at a time and drives the transport buttons, speed,
 * acceleration and play timer through the host. resultPosition_ holds the 1-based last record
 * drawn. Each step moves it, then drawGroup draws forward and leaves it on the group's last
 * record, and lastStepCount_ records how far Previous must go back.
 */
#include "viewer/Playback.h"

#include <algorithm>

namespace qz::viewer {

namespace {
constexpr int kGroupMax = 32;
constexpr int16_t kAccelerations[7] = { 0, 16, 32, 64, 128, 256, 512 };
const char* const kSpeedNames[11] = { "", "Min", "2", "3", "4", "5", "6", "7", "8", "9", "Max" };
} // namespace

void Playback::qzStepFrames(StepMode mode, bool accelerate)
{
    const int32_t count = results_.count();
    switch (mode) {
    case StepMode::Next:
        if (resultPosition_ >= count) return;
        // Next starts one past the last record drawn, plus the acceleration. For example, at 10
        // with acceleration 16 the group starts at 27, capped at the count.
        resultPosition_ = std::min<int64_t>(
            count, int64_t { resultPosition_ } + 1 + (accelerate ? scrollAcceleration_ : 0));
        break;
    case StepMode::Previous: {
        // Subtracting the last step's length (records drawn plus acceleration) puts the position
        // before the group on screen; the walk below then backs up to the start of the group
        // holding it.
        resultPosition_ = std::max(1, resultPosition_ - lastStepCount_);
        if (resultPosition_ > count) resultPosition_ = count;
        if (resultPosition_ < 1) return;
        // Walk back to the first record of the group that holds the position.
        int previousCamera = 64;
        for (int looked = 1;; ++looked) {
            const int camera = results_.at(resultPosition_).camera;
            // A later camera that is not above this one starts a different group, so the wanted
            // start is one record on.
            if (previousCamera <= camera) {
                ++resultPosition_;
                break;
            }
            previousCamera = camera;
            // Reaching record 1, or looking at 32 records, stops the walk where it stands.
            if (resultPosition_ == 1 || looked == kGroupMax) break;
            --resultPosition_;
        }
        break;
    }
    case StepMode::First:
        resultPosition_ = 1;
        break;
    }
    drawGroup(accelerate);
}

void Playback::drawGroup(bool accelerate)
{
    const int32_t count = results_.count();
    int previousCamera = 0;
    int drawn = 0;
    int32_t position = resultPosition_;
    while (drawn < kGroupMax && position >= 1 && position <= count) {
        const int camera = results_.at(position).camera;
        // A camera no higher than the last one drawn begins the next group.
        if (camera <= previousCamera) break;
        host_.drawResult(position);
        previousCamera = camera;
        ++drawn;
        ++position;
    }
    if (drawn == 0) return;
    resultPosition_ = position - 1;
    // Adding the acceleration makes Previous also step back over the records this accelerated step
    // skipped.
    lastStepCount_ = static_cast<int16_t>(drawn + (accelerate ? scrollAcceleration_ : 0));
}

void Playback::setTimer(bool on)
{
    timerOn_ = on;
    host_.setPlayTimer(on, intervalForSpeed(speed_));
}

void Playback::qzSetPlayerState(PlayerState state)
{
    state_ = state;
    switch (state) {
    case PlayerState::Loaded:
        host_.preparePlaybackBar();
        buttons_ = TransportButtons {};
        break;
    case PlayerState::Play:
        buttons_.stopEnabled = true;
        buttons_.pauseEnabled = true;
        buttons_.pauseVisible = true;
        buttons_.playEnabled = false;
        buttons_.playVisible = false;
        host_.clearCameraSelection();
        setTimer(true);
        break;
    case PlayerState::Stop:
        buttons_.stopEnabled = false;
        buttons_.pauseEnabled = false;
        buttons_.pauseVisible = false;
        buttons_.playEnabled = true;
        buttons_.playVisible = true;
        setTimer(false);
        host_.showTransportButtons(buttons_);
        // Stop shows its buttons before drawing the first group and returns, so the buttons are
        // not shown a second time.
        qzStepFrames(StepMode::First, false);
        return;
    case PlayerState::Pause:
        buttons_.pauseEnabled = false;
        buttons_.pauseVisible = false;
        buttons_.playEnabled = true;
        buttons_.playVisible = true;
        setTimer(false);
        break;
    }
    host_.showTransportButtons(buttons_);
}

void Playback::TmPlay_Timer()
{
    // A tick that arrives while a message box is open would step behind the operator's back.
    if (host_.messageBoxOpen()) return;
    // At or past the last record, the tick stops playback instead of stepping.
    if (resultPosition_ < results_.count())
        qzStepFrames(StepMode::Next, true);
    else
        qzSetPlayerState(PlayerState::Stop);
}

void Playback::setSpeed(uint8_t speed)
{
    // Speed stays within 1..10, so the interval runs from 901 ms at speed 1 down to 1 ms at speed
    // 10.
    speed_ = std::clamp<uint8_t>(speed, 1, 10);
    host_.setSpeedCaption(host_.text(15) + kSpeedNames[speed_]);
    // The timer gets the new interval but keeps its current on or off state.
    host_.setPlayTimer(timerOn_, intervalForSpeed(speed_));
}

void Playback::MbAceleracaoFrame_Click(int index)
{
    if (index < 0 || index > 6) return;
    scrollAcceleration_ = kAccelerations[index];
    host_.setAccelerationText(host_.text(36) + std::to_string(index + 1) + " ");
}

void Playback::SliderRolagem_Scroll(int32_t value)
{
    host_.setScrollSelection(value - 1);
    // Setting the position one before the slider value makes the unaccelerated Next step draw the
    // group that starts at that value.
    resultPosition_ = value - 1;
    qzStepFrames(StepMode::Next, false);
}

void Playback::SliderRolagem_MouseUp(int32_t value)
{
    resultPosition_ = value - 1;
    qzStepFrames(StepMode::Next, false);
}

void Playback::resetForResults()
{
    resultPosition_ = 0;
    lastStepCount_ = 0;
    MbAceleracaoFrame_Click(0);
    setSpeed(10);
}

} // namespace qz::viewer
