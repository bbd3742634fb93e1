// What the demo server does beside answering, so that a person can try every button of the
// station's bars: one input/output module whose inputs change now and then and whose outputs
// follow the station's switching, and, when asked, an alarm, a motion report and a video loss and
// return every half minute.
#pragma once

#include "peers/RecordingServer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::peers {

class DemoActivity {
public:
    static constexpr uint32_t kInputPeriodMs = 7000;
    static constexpr uint32_t kEventPeriodMs = 30000;
    static constexpr uint32_t kSignalReturnMs = 5000; // after the loss

    explicit DemoActivity(bool events)
        : events_(events)
    {
    }

    // Module 1 of the setup: four inputs and four outputs, all enabled and armed; output 4 on by
    // the server's schedule.
    static void addIoModule(ServerSetup& setup);

    // The records due at the monotonic time nowMs (the first call starts the clock).
    std::vector<CommandRecordFields> due(uint64_t nowMs);
    // What a station's 80-byte record gets back: its output switch, passed on to every station.
    // The setup is changed to match so that the next snapshot shows it.
    std::optional<CommandRecordFields> answer(const Bytes& record, ServerSetup& setup) const;

    // Both against a running server: answers what the stations sent, then sends what is due.
    void step(RecordingServer& server, uint64_t nowMs);

private:
    bool events_;
    bool started_ = false;
    uint64_t nextInput_ = 0;
    uint64_t nextEvent_ = 0;
    uint64_t signalReturn_ = 0;
    int input_ = 0; // the input that changes next, 0..3
    uint8_t inputsActive_ = 0;
};

} // namespace qz::peers
