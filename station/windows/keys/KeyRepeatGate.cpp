#include "station/windows/keys/KeyRepeatGate.h"

#include <QKeyEvent>

namespace qz::inline station {

namespace {

// The press of a repeat follows its release at once; a key really let go stops after this wait.
constexpr int kReleaseHoldMs = 50;

bool sameKey(const QKeyEvent& a, const QKeyEvent& b)
{
    return a.key() == b.key() && a.nativeScanCode() == b.nativeScanCode();
}

} // namespace

KeyRepeatGate::KeyRepeatGate(std::function<void(const QKeyEvent&)> onRelease)
    : onRelease_(std::move(onRelease))
{
    timer_.setSingleShot(true);
    timer_.setInterval(kReleaseHoldMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { flush(); });
}

KeyRepeatGate::~KeyRepeatGate() = default;

bool KeyRepeatGate::pressRepeats(const QKeyEvent& press)
{
    if (press.isAutoRepeat()) return true;
    // A timestamp of 0 is no time at all: such a press is never taken for a repeat.
    if (held_ && press.timestamp() != 0 && press.timestamp() == held_->timestamp()
        && sameKey(press, *held_)) {
        timer_.stop();
        held_.reset();
        return true;
    }
    flush();
    return false;
}

void KeyRepeatGate::release(const QKeyEvent& release)
{
    if (release.isAutoRepeat()) return;
    flush();
    held_.reset(release.clone());
    timer_.start();
}

void KeyRepeatGate::flush()
{
    timer_.stop();
    if (!held_) return;
    const std::unique_ptr<QKeyEvent> release = std::move(held_);
    if (onRelease_) onRelease_(*release);
}

} // namespace qz::station
