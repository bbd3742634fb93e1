// The wave-audio control: one wave file at a time, opened, played from its current place to its
// end, rewound and closed, with a notification when playing has reached the end. The station's
// sounds go through this interface; tests replace it with a fake that records the commands.
#pragma once

#include <filesystem>
#include <functional>

namespace qz {

// Notify codes of the completion notification.
enum WaveNotify : int {
    WaveNotifySuccessful = 1, // played to the end
    WaveNotifySuperseded = 2,
    WaveNotifyAborted = 4,
    WaveNotifyFailure = 8,
};

class WaveAudio {
public:
    virtual ~WaveAudio() = default;

    // "Open": reads the file as wave data whatever its name; a file already open is closed
    // first. false when the file cannot be read or its format cannot be played (nothing is open
    // then). Having no sound device is not a failure: the file then plays silently, for as long as
    // it lasts.
    virtual bool open(const std::filesystem::path& file) = 0;
    // "Play": from the current place to the end, without waiting; onDone(WaveNotifySuccessful)
    // follows from the event loop when the end is reached. false when nothing is open.
    virtual bool play() = 0;
    // "Prev": back to the start; playing goes on from there when it runs.
    virtual bool prev() = 0;
    // "Close": stops and forgets the file; no notification follows.
    virtual void close() = 0;

    // Called from the event loop, never from inside a command.
    std::function<void(int notifyCode)> onDone;
};

} // namespace qz
