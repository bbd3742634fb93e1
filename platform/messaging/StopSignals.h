// The requests to end a program that reach it as signals (SIGTERM from kill or a desktop logout,
// SIGINT from Ctrl+C, SIGHUP from a closed terminal) turned into a call on the UI thread, from
// its event loop: the handler itself only writes a byte to a pipe.
#pragma once

#include <functional>
#include <memory>

namespace qz {

class StopSignals {
public:
    // What the signals do once this object is gone.
    enum class Afterwards {
        DefaultAction,
        // A program that has ended in order stays so: a signal that follows while it tears down
        // does not turn its exit into a death by that signal.
        Ignored,
    };
    // onStop runs on the thread that made this object, with the signal's number, once per signal.
    explicit StopSignals(
        std::function<void(int signal)> onStop, Afterwards afterwards = Afterwards::DefaultAction);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qz
