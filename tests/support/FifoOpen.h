// Calls that open a FIFO, run with a bound: a call still blocked in an open for reading after a
// minute is released by a writer, so that a regression fails its test instead of hanging it.
#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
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
    // Blocked: a writer that opens and closes lets the open return and the read end.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (w >= 0) ::close(w);
    }
    done.get();
    return false;
}

} // namespace qz::test
