// The station's window timers. A window owns its timers through this interface, so that tests
// fire them by hand instead of waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace qz::inline station {

class Timer {
public:
    virtual ~Timer() = default;
    // Starts (or restarts) the timer: onTimeout runs every intervalMs until stopped.
    virtual void start(uint32_t intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    virtual uint32_t interval() const = 0;

    std::function<void()> onTimeout;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
};

} // namespace qz::station
