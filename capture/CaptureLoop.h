// Where the hidden capture window lives: a thread of its own with a message loop, from the first
// connected device to the last. Tests put it on a loop they pump.
#pragma once

#include "platform/messaging/MessageLoop.h"

#include <memory>

namespace qz {

class CaptureLoop {
public:
    virtual ~CaptureLoop() = default;
    // 0 when the window cannot be made.
    virtual QZ_HWND createWindow(WndProc proc) = 0;
    // Destroys the window; its messages still queued are dropped.
    virtual void destroyWindow(QZ_HWND w) = 0;
};

// A thread with a message loop for each window made.
std::shared_ptr<CaptureLoop> threadCaptureLoop();

// The window on a loop that someone else pumps.
class PumpedCaptureLoop : public CaptureLoop {
public:
    explicit PumpedCaptureLoop(MessageLoop& loop)
        : loop_(loop)
    {
    }
    QZ_HWND createWindow(WndProc proc) override { return loop_.createWindow(std::move(proc)); }
    void destroyWindow(QZ_HWND w) override { qzDestroyWindow(w); }

private:
    MessageLoop& loop_;
};

} // namespace qz
