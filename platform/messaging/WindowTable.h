// The process's table of windows, for the kinds of window built on it (queue windows, message-loop
// windows, Qt windows). Each kind decides where a posted message goes through its MessageSink.
#pragma once

#include "platform/messaging/MessageLoop.h"

#include <memory>

namespace qz {

struct PostedMessage {
    QZ_HWND w;
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Runs under the window's lock, so it never runs once qzDestroyWindow has returned. It must
    // neither block nor call back into the window table.
    virtual void post(const PostedMessage& m) = 0;
    // The same rules: when the last message posted to m.w is still waiting and has m's number
    // and wParam, it takes m's lParam and true is returned; false, and nothing done, otherwise.
    virtual bool replaceLast(const PostedMessage&) { return false; }
    // Runs once, after the window has left the table and no post can reach the sink any more.
    virtual void windowDestroyed(QZ_HWND) { }
    // Runs the message's procedure where the sink's window lives and returns its result; by
    // default at once on the calling thread. Called outside the window's lock.
    virtual intptr_t send(const PostedMessage& m);
};

// A new window (never 0, never a value handed out before) whose posts go to sink.
QZ_HWND createSinkWindow(std::shared_ptr<MessageSink> sink, WndProc proc);
std::shared_ptr<MessageSink> windowSink(QZ_HWND w); // null for an unknown window
// Hands a posted message to the window's procedure chain; false when the window is gone. The
// procedure's result goes to `result` when one is given.
bool deliverMessage(const PostedMessage& m, intptr_t* result = nullptr);

} // namespace qz
