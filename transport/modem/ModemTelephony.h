// The state of the modem's telephone line: telephony as the caller's thread keeps it (lines,
// the loaded configuration, the call), and what the serial worker learns from the modem's words
// while a call is being set up or answered.
#pragma once

#include "platform/telephony/Hayes.h"
#include "platform/telephony/LineConfig.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace qz {

// Caller's thread.
struct TelephonyState {
    bool started = false;
    bool closing = false;
    std::vector<LineConfig> lines;
    LineConfig config;
    bool configLoaded = false;
    std::atomic<bool> callInProgress { false };
    std::atomic<bool> releasing { false };
};

// Serial worker only (cleared while no worker runs).
struct CallProgress {
    HayesReader words;
    bool answered = false; // answer mode: the modem said CONNECT
    bool ringback = false; // the far end of a dialled call rang
    uint64_t dialSince = 0; // when the worker began to follow the dial
    bool saidNoCarrier = false; // the modem said the call is lost
};

} // namespace qz
