/*
 * Gives the station's logic its outside services, each with a fallback. Every wrapper reads the
 * one static StationServices record and uses the installed service when its pointer is set.
 * Otherwise it uses a built-in default: the system clock, an inert timer, the qzMSC32 calls, or a
 * fixed message-box answer. Because every call reads the pointer anew, services can be installed
 * or swapped at any time.
 */
#include "station/core/StationServices.h"

#include <chrono>

namespace qz::inline station {

namespace {

class SystemWallClock final : public WallClock {
public:
    DateTime now() const override { return localDateTime(std::chrono::system_clock::now()); }
};

// A timer that never fires, for logic run without a window system.
class InertTimer final : public Timer {
public:
    void start(uint32_t intervalMs) override
    {
        interval_ = intervalMs;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool active() const override { return active_; }
    uint32_t interval() const override { return interval_; }

private:
    uint32_t interval_ = 0;
    bool active_ = false;
};

} // namespace

const WallClock& systemWallClock()
{
    static const SystemWallClock clock;
    return clock;
}

StationServices& stationServices()
{
    // The four values fill msgBoxes, timers, clock and programs in member order. So only the clock
    // starts set, and every later member starts null.
    static StationServices services { nullptr, nullptr, &systemWallClock(), nullptr };
    return services;
}

int stationMsgBox(const std::string& text, uint32_t style)
{
    if (auto* boxes = stationServices().msgBoxes) return boxes->msgBox(text, style);
    // With no box service, a Yes/No question is answered No and any other box answers OK. The low
    // four bits hold the button set: for example, MsgYesNo|MsgQuestion|MsgDefaultButton2 = 292,
    // and 292 & 0xF = 4, which is MsgYesNo.
    return (style & 0xF) == MsgYesNo ? MsgAnswerNo : MsgAnswerOk;
}

int stationMsgBoxTitled(const std::string& text, uint32_t style, const std::string& titleUtf8)
{
    if (auto* boxes = stationServices().msgBoxes) return boxes->msgBoxTitled(text, style, titleUtf8);
    return (style & 0xF) == MsgYesNo ? MsgAnswerNo : MsgAnswerOk;
}

DateTime stationNow()
{
    const WallClock* clock = stationServices().clock;
    return clock ? clock->now() : systemWallClock().now();
}

std::unique_ptr<Timer> createStationTimer()
{
    if (auto* timers = stationServices().timers) return timers->createTimer();
    return std::make_unique<InertTimer>();
}

SystemCalls& stationSystem()
{
    SystemCalls* system = stationServices().system;
    return system ? *system : qzMsc32Calls();
}

} // namespace qz::station
