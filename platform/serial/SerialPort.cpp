/*
 * Opens terminal devices through termios as raw, non-blocking and exclusive ports, and wraps each
 * descriptor in a TermiosPort that owns and closes it. Status lines and DTR go through a
 * ModemLines, either the caller's or a DeviceLines on the same descriptor that maps TIOCM bits to
 * ModemStatus bits. The gone flag is set once a poll reports hangup or error, or an ioctl, read or
 * write fails with EIO, ENXIO or ENODEV, and it is never cleared. systemSerialDevices() hands out
 * one static factory that always uses the device's own lines.
 */
#include "platform/serial/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace qz {

namespace {

// Speeds not listed, including 115200 itself and any unusual rate, map to B115200.
speed_t speedCode(uint32_t speed)
{
    switch (speed) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return B115200;
    }
}

// The device's own status lines.
class DeviceLines final : public ModemLines {
public:
    explicit DeviceLines(int fd)
        : fd_(fd)
    {
    }
    bool status(uint32_t& word) override
    {
        int bits = 0;
        // On failure the caller's word is left untouched.
        if (ioctl(fd_, TIOCMGET, &bits) != 0) return false;
        word = 0;
        if (bits & TIOCM_CTS) word |= StatusCts;
        if (bits & TIOCM_DSR) word |= StatusDsr;
        if (bits & TIOCM_RNG) word |= StatusRing;
        if (bits & TIOCM_CAR) word |= StatusCarrier;
        return true;
    }
    bool setDtr(bool on) override
    {
        int bit = TIOCM_DTR;
        // TIOCMBIS sets and TIOCMBIC clears only the DTR bit, leaving RTS and the rest as they
        // are.
        return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
    }

private:
    int fd_;
};

class TermiosPort final : public SerialPort {
public:
    // own_ is a member, so lines_ pointing at it stays valid for the port's whole life; own_ is
    // built on the fd even when an outside ModemLines is used.
    TermiosPort(int fd, ModemLines* lines)
        : fd_(fd)
        , own_(fd)
        , lines_(lines ? lines : &own_)
    {
    }
    ~TermiosPort() override
    {
        // Drops the exclusive mode taken in openTermiosPort before the descriptor is closed.
        ioctl(fd_, TIOCNXCL); // the next open may take it
        ::close(fd_);
    }

    bool waitReadable(int timeoutMs) override
    {
        pollfd p { fd_, POLLIN, 0 };
        int r;
        // Each EINTR retry waits the full timeoutMs again.
        do
            r = ::poll(&p, 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        // Hangup or error counts as readable and marks the port gone, so a caller waking here
        // finds gone() true.
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) gone_ = true;
        return r > 0;
    }
    long bytesWaiting() override
    {
        int n = 0;
        if (ioctl(fd_, FIONREAD, &n) == 0) return n;
        noteError(errno);
        return -1;
    }
    long read(std::span<uint8_t> into) override
    {
        if (into.empty()) return 0;
        const ssize_t n = ::read(fd_, into.data(), into.size());
        if (n >= 0) return n;
        // The descriptor is non-blocking, so EAGAIN just means nothing waits and is reported as 0
        // bytes, like an end-of-file read.
        if (errno == EAGAIN || errno == EINTR) return 0;
        noteError(errno);
        return -1;
    }
    long write(std::span<const uint8_t> bytes, int timeoutMs) override
    {
        using namespace std::chrono;
        // One deadline covers every partial write, not each attempt.
        const auto until = steady_clock::now() + milliseconds(timeoutMs);
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                noteError(errno);
                // A hard error after some progress returns the count so far, so -1 means nothing
                // was written.
                return done > 0 ? static_cast<long>(done) : -1;
            }
            // A zero-byte write or EAGAIN waits for room until the deadline; when it passes, the
            // partial count is returned.
            const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p { fd_, POLLOUT, 0 };
            ::poll(&p, 1, static_cast<int>(left));
        }
        return static_cast<long>(done);
    }
    bool modemStatus(uint32_t& word) override { return lines_->status(word); }
    bool setDtr(bool on) override { return lines_->setDtr(on); }
    void purge() override { tcflush(fd_, TCIOFLUSH); }
    bool gone() override { return gone_; }

private:
    // A hung-up terminal answers EIO from then on; a device removed, ENXIO or ENODEV.
    void noteError(int e)
    {
        if (e == EIO || e == ENXIO || e == ENODEV) gone_ = true;
    }

    int fd_;
    bool gone_ = false;
    DeviceLines own_;
    ModemLines* lines_;
};

class SystemSerialDevices final : public SerialDevices {
public:
    std::unique_ptr<SerialPort> open(const std::string& path, const SerialSettings& settings, int* error) override
    {
        return openTermiosPort(path, settings, nullptr, error);
    }
};

} // namespace

std::unique_ptr<SerialPort> openTermiosPort(
    const std::string& path, const SerialSettings& settings, ModemLines* lines, int* error)
{
    // Closes a descriptor that was opened and records e before yielding null.
    auto fail = [error](int fd, int e) -> std::unique_ptr<SerialPort> {
        if (fd >= 0) ::close(fd);
        if (error) *error = e;
        return nullptr;
    };
    // O_NONBLOCK keeps the open from waiting on carrier and reads from blocking; O_NOCTTY keeps
    // the device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(-1, errno);
    if (!isatty(fd)) return fail(fd, ENOTTY);
    // Exclusive mode makes other opens of the device fail while this port holds it.
    if (ioctl(fd, TIOCEXCL) != 0) return fail(fd, errno);
    termios t {};
    if (tcgetattr(fd, &t) != 0) return fail(fd, errno);
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // CLOCAL ignores carrier for reads and writes, CREAD enables the receiver, and HUPCL drops DTR
    // when the device is last closed.
    t.c_cflag |= CLOCAL | CREAD | HUPCL;
    if (settings.hardwareFlow)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // With VMIN and VTIME both 0, read returns at once with whatever is waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speedCode(settings.speed));
    cfsetospeed(&t, speedCode(settings.speed));
    if (tcsetattr(fd, TCSANOW, &t) != 0) return fail(fd, errno);
    auto port = std::make_unique<TermiosPort>(fd, lines);
    // DTR goes through lines_, so a simulated modem sees it rise; a failure here is not reported.
    port->setDtr(true);
    return port;
}

SerialDevices& systemSerialDevices()
{
    static SystemSerialDevices devices;
    return devices;
}

} // namespace qz
