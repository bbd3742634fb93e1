/*
 * Gives each capture window its own thread running a message loop. The loop and thread are
 * recorded per window handle, so destroyWindow, or the destructor for any windows left, can
 * destroy the window, quit the loop and join the thread.
 */
#include "capture/CaptureLoop.h"

#include <map>
#include <future>
#include <mutex>
#include <thread>

namespace qz {
namespace {

class ThreadCaptureLoop : public CaptureLoop {
public:
    ~ThreadCaptureLoop() override
    {
        // Takes the map out under the lock and ends each window after releasing it, so no join
        // waits while m_ is held.
        std::map<QZ_HWND, Running> running;
        {
            std::lock_guard lock(m_);
            running.swap(running_);
        }
        for (auto& [w, r] : running)
            end(w, r);
    }

    QZ_HWND createWindow(WndProc proc) override
    {
        // The loop is made on its own thread, so messages sent to the window run there from the
        // start.
        Running r;
        std::promise<std::pair<MessageLoop*, QZ_HWND>> made;
        auto ready = made.get_future();
        // The lambda holds `made` by reference; createWindow blocks on ready.get() until the
        // thread has set it, before `made` leaves scope.
        r.thread = std::thread([&made, proc = std::move(proc)]() mutable {
            MessageLoop loop;
            const QZ_HWND w = loop.createWindow(std::move(proc));
            made.set_value({ &loop, w });
            loop.run();
        });
        const auto [loop, w] = ready.get();
        r.loop = loop;
        std::lock_guard lock(m_);
        running_.emplace(w, std::move(r));
        return w;
    }

    void destroyWindow(QZ_HWND w) override
    {
        Running r;
        {
            std::lock_guard lock(m_);
            auto it = running_.find(w);
            if (it == running_.end()) return;
            r = std::move(it->second);
            running_.erase(it);
        }
        end(w, r);
    }

private:
    struct Running {
        MessageLoop* loop = nullptr; // lives on its thread until quit
        std::thread thread;
    };
    static void end(QZ_HWND w, Running& r)
    {
        // Destroys the window, then quits its loop, then joins the thread whose stack holds that
        // loop.
        qzDestroyWindow(w);
        r.loop->quit();
        if (r.thread.joinable()) r.thread.join();
    }

    std::mutex m_;
    std::map<QZ_HWND, Running> running_;
};

} // namespace

std::shared_ptr<CaptureLoop> threadCaptureLoop()
{
    return std::make_shared<ThreadCaptureLoop>();
}

} // namespace qz
