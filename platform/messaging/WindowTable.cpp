/*
 * Keeps every window in one process-wide map from handle to a shared Window record, which holds
 * its sink, procedure and text under the record's own mutex. Lookups take the map's shared lock
 * and return a shared_ptr, so a caller keeps the record after qzDestroyWindow removes it; the
 * alive flag, read under the record's mutex, then tells it the window is gone. Posts reach the
 * sink under that mutex, while procedures run outside it, so a procedure may post, replace
 * procedures or destroy its window.
 */
#include "platform/messaging/WindowTable.h"

#include <mutex>
#include <string>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace qz {
namespace {

struct Window {
    explicit Window(std::shared_ptr<MessageSink> s)
        : sink(std::move(s))
    {
    }
    std::mutex m;
    bool alive = true;
    const std::shared_ptr<MessageSink> sink;
    // Held through a shared pointer so a caller can copy it under the lock and run it afterwards;
    // replacing it meanwhile does not destroy the function being run.
    std::shared_ptr<const WndProc> proc;
    std::string text;
};

class WindowTable {
public:
    QZ_HWND add(std::shared_ptr<Window> w)
    {
        std::unique_lock lock(m_);
        // Handles only grow, so a stale handle never reaches a newer window.
        QZ_HWND h = next_++;
        windows_.emplace(h, std::move(w));
        return h;
    }
    std::shared_ptr<Window> find(QZ_HWND h)
    {
        std::shared_lock lock(m_);
        auto it = windows_.find(h);
        return it == windows_.end() ? nullptr : it->second;
    }
    std::shared_ptr<Window> remove(QZ_HWND h)
    {
        std::unique_lock lock(m_);
        auto it = windows_.find(h);
        if (it == windows_.end()) return nullptr;
        auto w = std::move(it->second);
        windows_.erase(it);
        return w;
    }

private:
    std::shared_mutex m_;
    std::unordered_map<QZ_HWND, std::shared_ptr<Window>> windows_;
    // Starts above 0, so 0 never names a window.
    QZ_HWND next_ = 0x10000;
};

// Never destroyed: threads may still post while the process exits.
WindowTable& table()
{
    static WindowTable* t = new WindowTable;
    return *t;
}

std::shared_ptr<const WndProc> currentProc(QZ_HWND w)
{
    auto win = table().find(w);
    if (!win) return nullptr;
    std::lock_guard lock(win->m);
    return win->proc;
}

} // namespace

QZ_HWND createSinkWindow(std::shared_ptr<MessageSink> sink, WndProc proc)
{
    auto win = std::make_shared<Window>(std::move(sink));
    if (proc) win->proc = std::make_shared<const WndProc>(std::move(proc));
    return table().add(std::move(win));
}

std::shared_ptr<MessageSink> windowSink(QZ_HWND w)
{
    auto win = table().find(w);
    return win ? win->sink : nullptr;
}

intptr_t MessageSink::send(const PostedMessage& m)
{
    intptr_t result = 0;
    deliverMessage(m, &result);
    return result;
}

bool deliverMessage(const PostedMessage& m, intptr_t* result)
{
    auto win = table().find(m.w);
    if (!win) return false;
    std::shared_ptr<const WndProc> proc;
    {
        std::lock_guard lock(win->m);
        if (!win->alive) return false;
        proc = win->proc;
    }
    // Runs outside the lock: the procedure may post to this window, which takes m again, and m is
    // not recursive.
    const intptr_t r = proc && *proc ? (*proc)(m.w, m.msg, m.wParam, m.lParam) : 0;
    if (result) *result = r;
    return true;
}

WndProc setWindowProc(QZ_HWND w, WndProc proc)
{
    auto win = table().find(w);
    if (!win) return {};
    // An empty procedure is stored as null, which deliverMessage and sendMessage both treat as
    // returning 0.
    auto next = proc ? std::make_shared<const WndProc>(std::move(proc)) : nullptr;
    std::shared_ptr<const WndProc> previous;
    {
        std::lock_guard lock(win->m);
        if (!win->alive) return {};
        previous = std::exchange(win->proc, std::move(next));
    }
    return previous ? *previous : WndProc {};
}

WndProc windowProc(QZ_HWND w)
{
    auto proc = currentProc(w);
    return proc ? *proc : WndProc {};
}

intptr_t sendMessage(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    auto proc = currentProc(w);
    // Unlike qzSendMessage, this runs the procedure on the calling thread without going through
    // the sink.
    return proc && *proc ? (*proc)(w, msg, wParam, lParam) : 0;
}

bool windowExists(QZ_HWND w)
{
    return table().find(w) != nullptr;
}

bool setWindowText(QZ_HWND w, std::string_view text)
{
    auto win = table().find(w);
    if (!win) return false;
    std::lock_guard lock(win->m);
    if (!win->alive) return false;
    win->text = text;
    return true;
}

std::string windowText(QZ_HWND w)
{
    auto win = table().find(w);
    if (!win) return {};
    std::lock_guard lock(win->m);
    return win->text;
}

} // namespace qz

using namespace qz;

extern "C" int qzPostMessage(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    auto win = table().find(w);
    if (!win) return 0;
    // Posting under the lock orders it against qzDestroyWindow: a post either reaches the sink
    // before alive turns false or fails with 0.
    std::lock_guard lock(win->m);
    if (!win->alive) return 0;
    win->sink->post({ w, msg, wParam, lParam });
    return 1;
}

int qz::postCoalesced(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    auto win = table().find(w);
    if (!win) return 0;
    std::lock_guard lock(win->m);
    if (!win->alive) return 0;
    const PostedMessage m { w, msg, wParam, lParam };
    // Check and post happen under one lock, so no other post can land between them.
    if (!win->sink->replaceLast(m)) win->sink->post(m);
    return 1;
}

extern "C" intptr_t qzSendMessage(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    auto win = table().find(w);
    if (!win) return 0;
    {
        std::lock_guard lock(win->m);
        if (!win->alive) return 0;
    }
    // Sent outside the lock: a sink's send may run the procedure or wait for the window's thread,
    // and either may take m.
    return win->sink->send({ w, msg, wParam, lParam });
}

extern "C" void qzDestroyWindow(QZ_HWND w)
{
    // Removing first makes new lookups fail; clearing alive then stops callers that found the
    // record before.
    auto win = table().remove(w);
    if (!win) return;
    std::shared_ptr<const WndProc> proc;
    {
        std::lock_guard lock(win->m);
        win->alive = false;
        // Released outside the lock: a procedure may own objects whose destruction posts.
        proc = std::move(win->proc);
    }
    win->sink->windowDestroyed(w);
}
