// The C++ side of the messaging layer: window procedures and their chain, and a per-thread
// message loop with timers and file-descriptor readiness delivered as window messages.
#pragma once

#include "platform/messaging/qzmsg.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qz {

// Fixed message numbers below the registered range.
constexpr uint32_t kMsgClose = 0x0010;
constexpr uint32_t kMsgKeyDown = 0x0100;
constexpr uint32_t kMsgTimer = 0x0113;      // wParam = timer id
constexpr uint32_t kMsgFdReady = 0x0400;    // wParam = fd, lParam = FdEvents bits
constexpr uint32_t kMsgQuit = 0x0012;

enum FdEvents : uint32_t { FdRead = 1, FdWrite = 2, FdError = 4, FdHangup = 8 };

using WndProc = std::function<intptr_t(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam)>;

// The window's procedure chain: setting a procedure returns the one it replaces, which the new
// one calls for what it does not handle (as subclassing does). An empty procedure handles
// nothing and returns 0. Returns an empty procedure for an unknown window.
WndProc setWindowProc(QZ_HWND w, WndProc proc);
WndProc windowProc(QZ_HWND w);
// Sends a message straight to the window's procedure on the calling thread.
intptr_t sendMessage(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam);
bool windowExists(QZ_HWND w);
// Posts as qzPostMessage does, unless the window's last posted message is still waiting with the
// same number and wParam: that one then carries the new lParam, so a stream of progress reports
// keeps at most one waiting. 1 posted or merged, 0 no such window.
int postCoalesced(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// The window's text (its caption): kept with the window; false for an unknown window.
bool setWindowText(QZ_HWND w, std::string_view text);
std::string windowText(QZ_HWND w);

// Milliseconds on a monotonic 64-bit clock; tests replace it with one they drive.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowMs() const = 0;
};
const Clock& steadyClock();

// Moving a manual clock wakes the loops that use it, so a loop waiting on another thread sees its
// timers fall due at once; a loop on a manual clock never waits for a timer in real time.
class ManualClock : public Clock {
public:
    uint64_t nowMs() const override { return now_.load(std::memory_order_acquire); }
    void advance(uint64_t ms)
    {
        now_.fetch_add(ms, std::memory_order_acq_rel);
        clockMoved(*this);
    }
    void set(uint64_t ms)
    {
        now_.store(ms, std::memory_order_release);
        clockMoved(*this);
    }

private:
    static void clockMoved(const ManualClock& clock);
    std::atomic<uint64_t> now_ { 0 };
};

// A message loop owned by one thread. Windows created through it receive their posted messages,
// timers and fd readiness on that thread, in the order they were posted.
class MessageLoop {
public:
    explicit MessageLoop(const Clock& clock = steadyClock());
    ~MessageLoop();  // destroys its windows
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    QZ_HWND createWindow(WndProc proc);

    // A periodic timer: kMsgTimer with the id every intervalMs; ticks missed while the thread was
    // busy are coalesced into one. Setting an existing id restarts it.
    void setTimer(QZ_HWND w, uintptr_t id, uint32_t intervalMs);
    void killTimer(QZ_HWND w, uintptr_t id);

    // Readiness of fd (FdRead / FdWrite mask) arrives at w as msg with wParam = fd and lParam =
    // the FdEvents that hold (FdError and FdHangup whatever the mask). Watching an fd again
    // replaces its mask. Readiness is level-triggered: it arrives again on each pump while it
    // holds, so the handler reads, writes or unwatches the fd.
    void watchFd(QZ_HWND w, int fd, uint32_t events, uint32_t msg = kMsgFdReady);
    void unwatchFd(int fd);

    // Dispatches at most one waiting message, due timer or ready fd, waiting up to timeoutMs
    // (0 = do not wait, -1 = forever). Returns false when nothing was dispatched or quit was asked.
    // A posted kMsgQuit is not dispatched: it asks the loop to quit, as quit() does.
    bool pumpOne(int timeoutMs = 0);
    // Dispatches until quit() is called (from any thread).
    void run();
    void quit();
    bool quitRequested() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qz
