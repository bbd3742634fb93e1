/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of onStop on the constructing thread through a
 * socket pair. The handler writes the signal's number as one byte to the write end, whose
 * descriptor sits in an atomic, and a QSocketNotifier on the read end drains the bytes from the Qt
 * event loop. The destructor first sets the signals back to their default action or to ignored,
 * then clears the write end and closes both ends, so no handler writes to a closed descriptor.
 */
#include "platform/messaging/StopSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz {

namespace {

constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
// Read by the handler: a lock-free atomic is safe there.
std::atomic<int> gWriteEnd { -1 };
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int signal)
{
    // write may change errno, and the interrupted code may be about to read it, so it is put back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (const int fd = gWriteEnd.load(); fd >= 0) (void)::write(fd, &byte, 1);
    errno = saved;
}

} // namespace

struct StopSignals::Impl {
    int fds[2] = { -1, -1 };
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void(int)> onStop;
    Afterwards afterwards = Afterwards::DefaultAction;
};

StopSignals::StopSignals(std::function<void(int signal)> onStop, Afterwards afterwards)
    : impl_(std::make_unique<Impl>())
{
    impl_->onStop = std::move(onStop);
    impl_->afterwards = afterwards;
    // If the pair cannot be made, no handler is installed and onStop never runs.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, impl_->fds) != 0) return;
    gWriteEnd = impl_->fds[1];
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fds[0], QSocketNotifier::Read);
    Impl* impl = impl_.get();
    QObject::connect(impl->notifier.get(), &QSocketNotifier::activated, [impl] {
        unsigned char byte = 0;
        while (::read(impl->fds[0], &byte, 1) == 1)
            if (impl->onStop) impl->onStop(byte);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

StopSignals::~StopSignals()
{
    for (int s : kSignals)
        ::signal(s, impl_->afterwards == Afterwards::Ignored ? SIG_IGN : SIG_DFL);
    gWriteEnd = -1;
    impl_->notifier.reset();
    for (int fd : impl_->fds)
        if (fd >= 0) ::close(fd);
}

} // namespace qz
