// Playback of a search result: stepping one image group at a time, the player states, the speed
// and acceleration controls and the play timer. A group is a run of consecutive records whose
// cameras strictly rise, at most 32 records.
#pragma once

#include "viewer/ResultRecord.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qz::viewer {

enum class StepMode : uint8_t { Next = 0, Previous = 1, First = 2 };
enum class PlayerState : uint8_t { Loaded = 0, Play = 1, Stop = 2, Pause = 3 };

// Enabled and visible flags of copy 1 of the transport buttons.
struct TransportButtons {
    bool stopEnabled = false, stopVisible = true;
    bool pauseEnabled = false, pauseVisible = false;
    bool playEnabled = true, playVisible = true;
    bool previousEnabled = true, previousVisible = true;
    bool nextEnabled = true, nextVisible = true;
    bool operator==(const TransportButtons&) const = default;
};

// What playback asks of the main window.
class PlaybackHost {
public:
    virtual ~PlaybackHost() = default;
    // Draws record `position` into its camera's picture (mode 0 of the image display).
    virtual bool drawResult(int32_t position) = 0;
    // State 0: tool tips of every playback control, and the playback bar enabled and shown.
    virtual void preparePlaybackBar() = 0;
    virtual void showTransportButtons(const TransportButtons& copy1) = 0;
    virtual void setPlayTimer(bool enabled, uint32_t intervalMs) = 0;
    virtual void setSpeedCaption(const std::string& caption) = 0;
    virtual void setAccelerationText(const std::string& text) = 0;
    virtual void setScrollSelection(int32_t length) = 0;
    // Playing starts: no camera selected, selection frame hidden, filter panel cleared.
    virtual void clearCameraSelection() = 0;
    // True while one of the viewer's message boxes is open.
    virtual bool messageBoxOpen() const = 0;
    virtual std::string text(int id) const = 0;
};

class Playback {
public:
    Playback(const ResultBlock& results, PlaybackHost& host)
        : results_(results)
        , host_(host)
    {
    }

    void qzStepFrames(StepMode mode, bool accelerate);
    void qzSetPlayerState(PlayerState state);

    void MbPlay_Click() { qzSetPlayerState(PlayerState::Play); }
    void MbPause_Click() { qzSetPlayerState(PlayerState::Pause); }
    void MbStop_Click() { qzSetPlayerState(PlayerState::Stop); }
    void MbNext_Click() { qzStepFrames(StepMode::Next, true); }
    void MbPrevious_Click() { qzStepFrames(StepMode::Previous, true); }
    void MbMinVel_Click() { setSpeed(1); }
    void MbMaxVel_Click() { setSpeed(10); }
    void MbPreviousVel_Click() { setSpeed(speed_ > 1 ? speed_ - 1 : 1); }
    void MbNextVel_Click() { setSpeed(speed_ < 10 ? speed_ + 1 : 10); }
    void MbAceleracaoFrame_Click(int index);
    void SliderRolagem_Scroll(int32_t value);
    void SliderRolagem_MouseUp(int32_t value);
    void TmPlay_Timer();

    // A new search: speed 10, acceleration 0, position cleared.
    void resetForResults();
    // A new search that plays nothing: the position cleared, speed and acceleration kept.
    void resetPosition()
    {
        resultPosition_ = 0;
        lastStepCount_ = 0;
    }
    void setSpeed(uint8_t speed);

    static uint32_t intervalForSpeed(uint8_t speed) { return (10u - speed) * 100u + 1u; }

    int32_t resultPosition() const { return resultPosition_; }
    int16_t lastStepCount() const { return lastStepCount_; }
    int16_t scrollAcceleration() const { return scrollAcceleration_; }
    uint8_t speed() const { return speed_; }
    bool timerEnabled() const { return timerOn_; }
    PlayerState state() const { return state_; }

private:
    void drawGroup(bool accelerate);
    void setTimer(bool on);

    const ResultBlock& results_;
    PlaybackHost& host_;
    int32_t resultPosition_ = 0;
    int16_t lastStepCount_ = 0;
    int16_t scrollAcceleration_ = 0;
    uint8_t speed_ = 10;
    bool timerOn_ = false;
    PlayerState state_ = PlayerState::Loaded;
    TransportButtons buttons_;
};

} // namespace qz::viewer
