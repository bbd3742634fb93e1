// Calls that open a FIFO, run with a bound: a call still blocked in an open after a minute is
// released by the other end (a writer for an open for reading, a reader for an open for writing),
// so that a regression fails its test instead of hanging it.
#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qz::test {

// A FIFO at the path; false when it could not be made.
inline bool makeFifo(const std::filesystem::path& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// Runs `call` on a thread of its own: true when it returned without a writer opening the FIFO.
template <typename Call> bool returnsWithoutAWriter(const std::filesystem::path& fifo, Call call)
{
    auto done = std::async(std::launch::async, std::move(call));
    if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Blocked: a writer that opens and closes lets an open for reading return and the read end; a
    // reader that drains what was written lets an open for writing return and the writes go on.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (w >= 0) ::close(w);
        const int r = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (r < 0) continue;
        char drained[4096];
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
             std::chrono::steady_clock::now() < until;)
            if (::read(r, drained, sizeof drained) <= 0) std::this_thread::yield();
        ::close(r);
    }
    done.get();
    return false;
}

} // namespace qz::test
