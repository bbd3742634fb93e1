// Queue windows: posts wait in the window's own queue until qzGetMessage takes them.
#include "platform/messaging/WindowTable.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace qz {
namespace {

// Posts wait in a deque guarded by m_, and get pops them from the front, so they come out in the
// order they were posted.
class QueueSink : public MessageSink {
public:
    void post(const PostedMessage& m) override
    {
        {
            std::lock_guard lock(m_);
            queue_.push_back(m);
        }
        // Notified after the lock is released, so the woken reader does not at once block on m_.
        ready_.notify_one();
    }
    bool replaceLast(const PostedMessage& m) override
    {
        std::lock_guard lock(m_);
        if (queue_.empty() || queue_.back().msg != m.msg || queue_.back().wParam != m.wParam) return false;
        queue_.back().lParam = m.lParam;
        return true;
    }
    void windowDestroyed(QZ_HWND) override
    {
        {
            std::lock_guard lock(m_);
            destroyed_ = true;
            queue_.clear();
        }
        // notify_all wakes every reader waiting in get; each then finds the queue empty and
        // returns false instead of waiting out its timeout.
        ready_.notify_all();
    }
    bool get(PostedMessage& out, int timeoutMs)
    {
        std::unique_lock lock(m_);
        auto waiting = [&] { return !queue_.empty() || destroyed_; };
        // A negative timeout waits forever and 0 only checks; the predicate also absorbs spurious
        // wakeups.
        if (timeoutMs < 0)
            ready_.wait(lock, waiting);
        else
            ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs), waiting);
        if (queue_.empty()) return false;
        out = queue_.front();
        queue_.pop_front();
        return true;
    }

private:
    std::mutex m_;
    std::condition_variable ready_;
    std::deque<PostedMessage> queue_;
    bool destroyed_ = false;
};

} // namespace
} // namespace qz

using namespace qz;

extern "C" QZ_HWND qzCreateQueueWindow(void)
{
    return createSinkWindow(std::make_shared<QueueSink>(), {});
}

extern "C" int qzGetMessage(QZ_HWND w, uint32_t* msg, uintptr_t* wParam, intptr_t* lParam, int timeoutMs)
{
    // The cast gives null for an unknown window or one of another kind, which reads as 0 like a
    // timeout; the held pointer keeps the sink alive if the window is destroyed meanwhile.
    auto sink = std::dynamic_pointer_cast<QueueSink>(windowSink(w));
    PostedMessage m {};
    if (!sink || !sink->get(m, timeoutMs)) return 0;
    if (msg) *msg = m.msg;
    if (wParam) *wParam = m.wParam;
    if (lParam) *lParam = m.lParam;
    return 1;
}
