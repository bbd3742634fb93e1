// The state of the modem's serial port and the worker thread that runs it: the hand-over flags
// between the worker and the caller's thread, and the status lines as last read.
#pragma once

#include "platform/serial/SerialPort.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace qz {

// What the worker does with the bytes it reads: follows the modem's answer to a dial, or runs
// the link.
enum class LinePhase : uint8_t { Dialling, Data };

struct SerialWorkerState {
    // The port and its worker. The caller's thread touches the port only while no worker runs.
    std::unique_ptr<SerialPort> port;
    std::thread thread;
    std::atomic<bool> running { false };
    std::atomic<bool> alive { false };
    std::atomic<bool> workEnabled { false };
    std::atomic<bool> inStep { false };
    std::atomic<bool> releaseAsked { false }; // the worker found the call over
    std::atomic<bool> callGone { false }; // from the event that says so until the release
    std::atomic<bool> linkUp { false };
    std::atomic<bool> carrier { false };

    // Worker only (cleared while no worker runs).
    LinePhase phase = LinePhase::Data;
    bool answerMode = false;
    uint64_t answerAt = 0; // when the auto-answer command goes out; 0 once sent
    uint32_t status = 0;
    bool statusRead = false;
    bool wrote = false; // a frame went out this turn
    // Answer mode: the port's device, opened again when it went away and came back.
    std::string device;
    SerialSettings settings;
    uint64_t reopenAt = 0;
};

} // namespace qz
