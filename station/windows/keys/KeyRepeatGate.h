// Key presses and releases with the window system's auto-repeat taken out, so that a key held
// down is one press and one release. Qt flags repeated events, but under X11 a held key repeats as
// a release and a press that carry the same timestamp, and Qt flags the pair only when the press
// is already queued behind the release when the release is read. So a release is held back for a
// moment: a press of the same key with the same timestamp makes both a repeat; any other key event
// lets the held release through first, so the order of keys is kept.
#pragma once

#include <QTimer>

#include <functional>
#include <memory>

class QKeyEvent;

namespace qz::inline station {

class KeyRepeatGate {
public:
    // onRelease runs for every release that ends a hold, possibly later than the release came.
    explicit KeyRepeatGate(std::function<void(const QKeyEvent&)> onRelease);
    ~KeyRepeatGate();
    KeyRepeatGate(const KeyRepeatGate&) = delete;
    KeyRepeatGate& operator=(const KeyRepeatGate&) = delete;

    // A press: true when it only repeats a held key (the caller drops it or lets it pass as a
    // repeat); a release held back is let through before a press that is not its repeat.
    bool pressRepeats(const QKeyEvent& press);
    // A release: held back, or dropped when Qt flagged it as a repeat.
    void release(const QKeyEvent& release);
    // The release held back, if any, let through now.
    void flush();

private:
    std::function<void(const QKeyEvent&)> onRelease_;
    std::unique_ptr<QKeyEvent> held_;
    QTimer timer_;
};

} // namespace qz::station
