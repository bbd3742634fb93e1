/*
 * Simulates two AT-command modems wired to each other, each behind a pseudo-terminal reached
 * through a symlink in a temporary folder. A background thread polls both pty masters and an
 * eventfd. It feeds incoming bytes to onBytes, which relays data to the peer while online or
 * builds command lines for onCommandLine and dial, and it flushes each modem's queued output back
 * to its master. Test-side calls take mutex_ and call wake so the thread rebuilds its poll set at
 * once; status words are atomics for readers outside the lock. Devices::open wraps ports on the
 * two modem paths in FailingPort to inject one-shot read or write failures.
 */
#include "peers/SimulatedModems.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qz::test {

namespace {

// The values are the codes sent in non-verbose mode, so BUSY under V0 goes out as "7\r".
enum Result { ResOk = 0, ResConnect = 1, ResRing = 2, ResNoCarrier = 3, ResError = 4, ResNoDialtone = 6,
    ResBusy = 7, ResNoAnswer = 8 };

// Any code without its own text, ResError included, reads as ERROR.
const char* resultText(int code)
{
    switch (code) {
    case ResOk: return "OK";
    case ResConnect: return "CONNECT";
    case ResRing: return "RING";
    case ResNoCarrier: return "NO CARRIER";
    case ResNoDialtone: return "NO DIALTONE";
    case ResBusy: return "BUSY";
    case ResNoAnswer: return "NO ANSWER";
    default: return "ERROR";
    }
}

constexpr uint64_t kGuardMs = 1000; // silence around the escape sequence

} // namespace

namespace {

// A modem's port whose next read or write fails when the simulator is told so.
class FailingPort final : public SerialPort {
public:
    // The flags are references into the simulator's modems, so the simulator must outlive every
    // port it opened.
    FailingPort(std::unique_ptr<SerialPort> port, std::atomic<bool>& failRead, std::atomic<bool>& failWrite)
        : port_(std::move(port))
        , failRead_(failRead)
        , failWrite_(failWrite)
    {
    }
    // A pending read failure reports readable at once, so a waiting caller goes on to read and
    // meets the -1.
    bool waitReadable(int timeoutMs) override { return failRead_.load() || port_->waitReadable(timeoutMs); }
    // exchange(false) makes each failure one-shot: whichever of bytesWaiting and read runs first
    // consumes it, and the next call reaches the real port.
    long bytesWaiting() override { return failRead_.exchange(false) ? -1 : port_->bytesWaiting(); }
    long read(std::span<uint8_t> into) override { return failRead_.exchange(false) ? -1 : port_->read(into); }
    long write(std::span<const uint8_t> bytes, int timeoutMs) override
    {
        return failWrite_.exchange(false) ? -1 : port_->write(bytes, timeoutMs);
    }
    bool modemStatus(uint32_t& word) override { return port_->modemStatus(word); }
    bool setDtr(bool on) override { return port_->setDtr(on); }
    void purge() override { port_->purge(); }
    bool gone() override { return port_->gone(); }

private:
    std::unique_ptr<SerialPort> port_;
    std::atomic<bool>& failRead_;
    std::atomic<bool>& failWrite_;
};

} // namespace

// Only the two modem paths get the wrapper and their line state; a failed open returns nullptr
// with error as openTermiosPort set it.
std::unique_ptr<SerialPort> SimulatedModems::Devices::open(
    const std::string& path, const SerialSettings& settings, int* error)
{
    for (int m = 0; m < 2; ++m) {
        if (path != sim_.device(m)) continue;
        auto port = openTermiosPort(path, settings, &sim_.lines(m), error);
        if (!port) return nullptr;
        Modem& d = sim_.modems_[m];
        return std::make_unique<FailingPort>(std::move(port), d.failRead, d.failWrite);
    }
    // Anything else as the system has it: a device that is not a terminal is refused so.
    return openTermiosPort(path, settings, nullptr, error);
}

// A steady clock, so the silence checks around the escape sequence are not moved by wall-clock
// changes.
uint64_t SimulatedModems::nowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SimulatedModems::openPty(int m)
{
    Modem& d = modems_[m];
    // A non-blocking master, so reads in run and writes in flush never stall the thread.
    d.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (d.master < 0 || grantpt(d.master) != 0 || unlockpt(d.master) != 0) return false;
    char name[128] = {};
    if (ptsname_r(d.master, name, sizeof name) != 0) return false;
    d.node = name;
    // Holding a descriptor to the slave keeps the pty in being between port opens and gives one to
    // set raw mode on.
    d.keep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (d.keep < 0) return false;
    termios t {};
    tcgetattr(d.keep, &t);
    cfmakeraw(&t); // no echo or translation before a port sets its own mode
    tcsetattr(d.keep, TCSANOW, &t);
    ::unlink(d.path.c_str());
    return ::symlink(d.node.c_str(), d.path.c_str()) == 0;
}

void SimulatedModems::closePty(int m)
{
    Modem& d = modems_[m];
    // Closing the master hangs the slave up for everyone who holds it, and its node goes.
    if (d.master >= 0) ::close(d.master);
    if (d.keep >= 0) ::close(d.keep);
    // -1 marks the modem unplugged: poll ignores negative descriptors and flush drops output for
    // it.
    d.master = -1;
    d.keep = -1;
}

SimulatedModems::SimulatedModems()
{
    // mkdtemp fills in the X's to make a unique folder.
    char folder[] = "/tmp/qz-modems-XXXXXX";
    bool ok = ::mkdtemp(folder) != nullptr;
    if (ok) folder_ = folder;
    // Stops at the first pty that fails; ready_ then stays false and no thread starts.
    for (int m = 0; m < 2 && ok; ++m) {
        modems_[m].path = folder_ + "/modem" + std::to_string(m);
        ok = openPty(m);
        updateStatus(m);
    }
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ready_ = ok && wakeFd_ >= 0;
    if (ready_) thread_ = std::thread([this] { run(); });
}

SimulatedModems::~SimulatedModems()
{
    // Waking after setting stop_ makes poll return at once instead of after its 50 ms timeout;
    // joining before closing keeps the thread off closed descriptors.
    stop_.store(true);
    wake();
    if (thread_.joinable()) thread_.join();
    for (int m = 0; m < 2; ++m) {
        closePty(m);
        if (!modems_[m].path.empty()) ::unlink(modems_[m].path.c_str());
    }
    if (!folder_.empty()) ::rmdir(folder_.c_str());
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SimulatedModems::setMute(int m, bool on)
{
    std::lock_guard lock(mutex_);
    modems_[m].mute = on;
}

// Hangs up with tellOther so a peer in a call sees NO CARRIER, clears the status word to 0, drops
// pending output and removes the link, so opening the path fails until plugBack.
void SimulatedModems::unplug(int m)
{
    {
        std::lock_guard lock(mutex_);
        Modem& d = modems_[m];
        if (!d.plugged.load()) return;
        hangUp(m, true);
        d.plugged.store(false);
        updateStatus(m);
        d.out.clear();
        closePty(m);
        ::unlink(d.path.c_str());
    }
    // Outside the lock, so run rebuilds its poll set without the closed master.
    wake();
}

// An already plugged modem counts as success. Otherwise it comes back at defaults: reset settings,
// command state, DTR on, no partial line, not muted, and a new pty behind the same path.
bool SimulatedModems::plugBack(int m)
{
    bool ok = false;
    {
        std::lock_guard lock(mutex_);
        Modem& d = modems_[m];
        if (d.plugged.load()) return true;
        reset(m);
        d.state = State::Command;
        d.dtr = true;
        d.line.clear();
        d.mute = false;
        ok = openPty(m);
        d.plugged.store(ok);
        updateStatus(m);
    }
    wake();
    return ok;
}

void SimulatedModems::wake()
{
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
}

void SimulatedModems::setNumber(int m, const std::string& digits)
{
    std::lock_guard lock(mutex_);
    modems_[m].number = digits;
}

void SimulatedModems::setNextDialOutcome(int m, Outcome outcome)
{
    std::lock_guard lock(mutex_);
    modems_[m].next = outcome;
}

// Simulates losing the line: modems online, in online command state or dialling get NO CARRIER,
// while a ringing callee just stops ringing; both end in command state.
void SimulatedModems::dropLine()
{
    {
        std::lock_guard lock(mutex_);
        if (!callUp_) return;
        for (int m = 0; m < 2; ++m) {
            Modem& d = modems_[m];
            if (d.state == State::Online || d.state == State::OnlineCommand || d.state == State::Dialling)
                result(m, ResNoCarrier);
            d.state = State::Command;
            d.rings = 0;
            updateStatus(m);
        }
        callUp_ = false;
        caller_ = -1;
    }
    wake();
}

void SimulatedModems::setReportsRingback(int m, bool on)
{
    std::lock_guard lock(mutex_);
    modems_[m].ringback = on;
}

std::vector<std::string> SimulatedModems::commands(int m) const
{
    std::lock_guard lock(mutex_);
    return modems_[m].commands;
}

std::vector<uint8_t> SimulatedModems::commandBytes(int m) const
{
    std::lock_guard lock(mutex_);
    return modems_[m].commandBytes;
}

std::vector<std::string> SimulatedModems::dialled(int m) const
{
    std::lock_guard lock(mutex_);
    return modems_[m].dialled;
}

// True only once the call is answered; a call still dialling or ringing does not count.
bool SimulatedModems::connected() const
{
    std::lock_guard lock(mutex_);
    return callUp_ && modems_[0].state != State::Dialling && modems_[0].state != State::Ringing
        && modems_[1].state != State::Dialling && modems_[1].state != State::Ringing;
}

bool SimulatedModems::dtr(int m) const
{
    std::lock_guard lock(mutex_);
    return modems_[m].dtr;
}

int SimulatedModems::ringsSeen(int m) const
{
    std::lock_guard lock(mutex_);
    return modems_[m].rings;
}

// A plugged modem always shows CTS and DSR. Carrier is on when &C0 forces it or during a live
// call, so a caller with &C1 sees carrier only after CONNECT.
void SimulatedModems::updateStatus(int m)
{
    const Modem& d = modems_[m];
    if (!d.plugged.load()) {
        modems_[m].status.store(0);
        return;
    }
    const bool online = callUp_ && (d.state == State::Online || d.state == State::OnlineCommand);
    uint32_t word = StatusCts | StatusDsr;
    if (d.state == State::Ringing) word |= StatusRing;
    if (d.ampC == 0 || online) word |= StatusCarrier;
    modems_[m].status.store(word);
}

void SimulatedModems::say(int m, const std::string& text)
{
    for (char c : text)
        modems_[m].out.push_back(static_cast<uint8_t>(c));
}

// With X0 and V0, BUSY becomes NO CARRIER and goes out as "3\r"; with X4 and V1, CONNECT goes out
// as "\r\nCONNECT 33600\r\n". Q1 silences every result.
void SimulatedModems::result(int m, int code)
{
    Modem& d = modems_[m];
    if (d.quiet) return;
    if (d.x == 0 && (code == ResBusy || code == ResNoDialtone || code == ResNoAnswer)) code = ResNoCarrier;
    if (!d.verbose) {
        say(m, std::to_string(code) + "\r");
        return;
    }
    std::string text = resultText(code);
    if (code == ResConnect && d.x > 0) text += " 33600";
    say(m, "\r\n" + text + "\r\n");
}

// The defaults that plugBack, ATZ, AT&F and &D3 restore: echo and verbose results on, X4, no
// auto-answer (S0 0), &C1 and &D2.
void SimulatedModems::reset(int m)
{
    Modem& d = modems_[m];
    d.echo = true;
    d.verbose = true;
    d.quiet = false;
    d.x = 4;
    d.s0 = 0;
    d.s7 = 50;
    d.ampC = 1;
    d.ampD = 2;
    d.partialDial.clear();
}

// Sends no result to m itself, as its callers add their own. The peer gets NO CARRIER only if it
// had gone past ringing.
void SimulatedModems::hangUp(int m, bool tellOther)
{
    Modem& d = modems_[m];
    if (callUp_) {
        const int o = 1 - m;
        Modem& other = modems_[o];
        if (tellOther && other.state != State::Command) {
            if (other.state != State::Ringing) result(o, ResNoCarrier);
            other.state = State::Command;
            other.rings = 0;
        }
        callUp_ = false;
        caller_ = -1;
        updateStatus(o);
    }
    d.state = State::Command;
    d.rings = 0;
    updateStatus(m);
}

// Answers the pending call: both modems go online and each gets CONNECT.
void SimulatedModems::connect()
{
    for (int m = 0; m < 2; ++m) {
        modems_[m].state = State::Online;
        result(m, ResConnect);
        updateStatus(m);
    }
}

// Acts only on a falling edge. &D0 ignores it; &D1 drops an online modem to online command state
// with OK; &D2 and &D3 hang up any call in progress, telling the peer; &D3 also restores defaults.
void SimulatedModems::setDtr(int m, bool on)
{
    {
        std::lock_guard lock(mutex_);
        Modem& d = modems_[m];
        if (!d.plugged.load()) return;
        const bool was = d.dtr;
        d.dtr = on;
        if (was && !on) {
            const bool inCall = d.state != State::Command;
            if (d.ampD == 1 && d.state == State::Online) {
                d.state = State::OnlineCommand;
                result(m, ResOk);
            } else if (d.ampD >= 2 && inCall) {
                hangUp(m, true);
            }
            if (d.ampD == 3) reset(m);
        }
    }
    wake();
}

// Returns false on an unknown character, which the caller turns into ERROR. A trailing ';' keeps
// the digits and stays in command mode, so "ATD12;" then "ATD34" dials 1234.
bool SimulatedModems::dial(int m, const std::string& rest)
{
    Modem& d = modems_[m];
    std::string digits;
    bool more = false;
    for (char c : rest) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#')
            digits += c;
        else if (c == ';')
            more = true;
        else if (!std::strchr(" TPtp,Ww@$!?", c))
            return false;
    }
    if (more) {
        d.partialDial += digits;
        result(m, ResOk);
        return true;
    }
    const std::string number = d.partialDial + digits;
    d.partialDial.clear();
    d.dialled.push_back(number);
    // The outcome set by setNextDialOutcome applies to one dial only.
    const Outcome outcome = d.next;
    d.next = Outcome::Normal;
    auto word = [this, m](const char* text) { say(m, std::string("\r\n") + text + "\r\n"); };
    switch (outcome) {
    case Outcome::Busy: result(m, ResBusy); return true;
    case Outcome::NoAnswer: result(m, ResNoAnswer); return true;
    case Outcome::NoDialtone: result(m, ResNoDialtone); return true;
    case Outcome::Delayed:
        word("DELAYED");
        return true;
    case Outcome::Blacklisted:
        word("BLACKLISTED");
        return true;
    case Outcome::RingbackThenBusy:
        word("RINGING");
        word("RINGING");
        result(m, ResBusy);
        return true;
    case Outcome::RingThenNoAnswer:
        result(m, ResRing);
        result(m, ResNoAnswer);
        return true;
    case Outcome::Idle:
        result(m, ResOk);
        return true;
    case Outcome::Silent:
        return true;
    case Outcome::Normal: break;
    }
    const int o = 1 - m;
    Modem& other = modems_[o];
    // A normal dial reaches the peer only when the number equals the one set for it with
    // setNumber; an empty number never connects.
    if (number.empty() || number != other.number) {
        result(m, ResNoCarrier);
        return true;
    }
    if (callUp_ || other.state != State::Command) {
        result(m, ResBusy);
        return true;
    }
    callUp_ = true;
    caller_ = m;
    d.state = State::Dialling;
    other.state = State::Ringing;
    other.rings = 0;
    // The callee rings until it answers: by itself after S0 rings (with DTR on), or by ATA.
    const int rings = other.s0 > 0 && other.dtr ? other.s0 : 1;
    // With S0=2 and DTR on, the callee sees two RINGs and connects at once; with S0=0 it sees one
    // RING and stays ringing until ATA.
    for (int i = 0; i < rings; ++i) {
        ++other.rings;
        result(o, ResRing);
        // With ringback reporting on, the caller gets one RINGING per ring.
        if (d.ringback) say(m, "\r\nRINGING\r\n");
    }
    updateStatus(o);
    if (other.s0 > 0 && other.dtr) connect();
    return true;
}

// NULs, LFs and leading spaces are dropped, and a line without a leading AT, in either case, is
// ignored with no reply. The line is logged before the mute check, so a muted modem records
// commands but answers nothing.
void SimulatedModems::onCommandLine(int m, const std::string& raw)
{
    Modem& d = modems_[m];
    std::string text;
    for (char c : raw)
        if (c != '\0' && c != '\n') text += c;
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    if (text.size() < 2 || std::toupper(static_cast<unsigned char>(text[0])) != 'A'
        || std::toupper(static_cast<unsigned char>(text[1])) != 'T')
        return;
    d.commands.push_back(text);
    if (d.mute) return;
    // Reads a decimal argument clamped to 255; no digits gives 0, so "ATE" alone means E0.
    auto number = [&text](size_t& i) {
        int v = 0;
        bool any = false;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            v = v * 10 + (text[i++] - '0');
            any = true;
            if (v > 255) v = 255;
        }
        return any ? v : 0;
    };
    // Commands run left to right and stay applied when a later one fails; O, A and D end the line
    // with their own result, so no OK follows. "ATE0S0=2" turns echo off, sets S0 to 2 and answers
    // OK.
    size_t i = 2;
    while (i < text.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
        switch (c) {
        case ' ': break;
        case 'E': d.echo = number(i) != 0; break;
        case 'V': d.verbose = number(i) != 0; break;
        case 'Q': d.quiet = number(i) != 0; break;
        case 'X': d.x = number(i); break;
        case 'Z':
            number(i);
            hangUp(m, true);
            reset(m);
            break;
        case 'H':
            number(i);
            hangUp(m, true);
            break;
        case 'O':
            number(i);
            if (callUp_ && d.state == State::OnlineCommand) {
                d.state = State::Online;
                result(m, ResConnect);
                return;
            }
            result(m, ResNoCarrier);
            return;
        case 'A':
            if (callUp_ && d.state == State::Ringing) {
                connect();
                return;
            }
            result(m, ResNoCarrier);
            return;
        case 'D':
            if (d.state != State::Command || !dial(m, text.substr(i))) result(m, ResError);
            return;
        case '&': {
            const char what = i < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++]))) : 0;
            const int v = number(i);
            if (what == 'F')
                reset(m);
            else if (what == 'C')
                d.ampC = v;
            else if (what == 'D')
                d.ampD = v;
            else {
                result(m, ResError);
                return;
            }
            break;
        }
        // "Sn?" reports S0 or S7, and 0 for any other register; "Sn=v" stores only S0 and S7 and
        // accepts the others without effect.
        case 'S': {
            const int reg = number(i);
            if (i < text.size() && text[i] == '?') {
                ++i;
                const int v = reg == 0 ? d.s0 : reg == 7 ? d.s7 : 0;
                say(m, "\r\n" + std::to_string(v) + "\r\n");
                break;
            }
            if (i >= text.size() || text[i] != '=') {
                result(m, ResError);
                return;
            }
            ++i;
            const int v = number(i);
            if (reg == 0)
                d.s0 = v;
            else if (reg == 7)
                d.s7 = v;
            break;
        }
        default:
            result(m, ResError);
            return;
        }
        // Runs after each command, so an &C change shows in the status word at once.
        updateStatus(m);
    }
    result(m, ResOk);
}

// Called by run with mutex_ held.
void SimulatedModems::onBytes(int m, const uint8_t* p, size_t n)
{
    Modem& d = modems_[m];
    const uint64_t now = nowMs();
    if (d.state == State::Online) {
        Modem& other = modems_[1 - m];
        if (other.state == State::Online || other.state == State::OnlineCommand)
            other.out.insert(other.out.end(), p, p + n);
        // "+++" alone after a second of silence, then a second more, returns to command mode.
        const bool plus = n == 3 && std::memcmp(p, "+++", 3) == 0;
        // Only an exact 3-byte "+++" write arms the escape, and any later byte disarms it. With
        // the last byte at 0 ms and "+++" at 1500 ms, it arms at 1500; if nothing follows by 2500
        // ms, run moves the modem to online command state with OK.
        d.escapeAtMs = plus && now - d.lastByteMs >= kGuardMs ? now : 0;
        d.lastByteMs = now;
        return;
    }
    d.lastByteMs = now;
    // Only bytes received in plain command state go into the byte log.
    if (d.state == State::Command) d.commandBytes.insert(d.commandBytes.end(), p, p + n);
    for (size_t k = 0; k < n; ++k) {
        const char c = static_cast<char>(p[k]);
        if (d.state == State::Dialling) {
            // A key pressed while dialling abandons the call.
            hangUp(m, true);
            // hangUp leaves the modem in command state, so only the first byte aborts and the rest
            // of the chunk is read as command input.
            result(m, ResNoCarrier);
            continue;
        }
        // Echo comes before line handling, so the CR is echoed too.
        if (d.echo && c != '\0') d.out.push_back(p[k]);
        const bool a = c == 'A' || c == 'a';
        if (c == '\r') {
            const std::string line = d.line;
            d.line.clear();
            onCommandLine(m, line);
        } else if (d.line.size() >= 2) {
            if (d.line.size() < 256) d.line += c;
        } else if (d.line.empty() ? a : c == 'T' || c == 't') {
            d.line += c;
        } else {
            // A command line starts at "AT": whatever came before it (data written after the
            // call dropped, say) is passed over, as a modem hunts for it.
            d.line.assign(a ? 1 : 0, c);
        }
    }
}

// Writes in 4096-byte pieces, looping on short writes; on the non-blocking master a failed write
// leaves the rest queued for a later pass, when poll reports POLLOUT.
void SimulatedModems::flush(int m)
{
    Modem& d = modems_[m];
    if (d.master < 0) {
        d.out.clear(); // unplugged
        return;
    }
    uint8_t buf[4096];
    while (!d.out.empty()) {
        const size_t n = std::min(d.out.size(), sizeof buf);
        std::copy_n(d.out.begin(), n, buf);
        const ssize_t w = ::write(d.master, buf, n);
        if (w <= 0) return;
        d.out.erase(d.out.begin(), d.out.begin() + w);
    }
}

// The poll set is built under the lock, but poll runs without it so test calls are not held up.
// The 50 ms timeout lets a pending escape complete with no traffic; reads, escape timers and
// flushes then run under the lock.
void SimulatedModems::run()
{
    uint8_t buf[8192];
    while (!stop_.load()) {
        pollfd p[3];
        {
            std::lock_guard lock(mutex_);
            for (int m = 0; m < 2; ++m)
                p[m] = { modems_[m].master, static_cast<short>(POLLIN | (modems_[m].out.empty() ? 0 : POLLOUT)), 0 };
        }
        p[2] = { wakeFd_, POLLIN, 0 };
        ::poll(p, 3, 50);
        if (p[2].revents & POLLIN) {
            uint64_t v;
            // Reading resets the eventfd counter, so the next poll does not return at once again.
            [[maybe_unused]] auto r = ::read(wakeFd_, &v, sizeof v);
        }
        std::lock_guard lock(mutex_);
        for (int m = 0; m < 2; ++m) {
            if (p[m].revents & POLLIN) {
                const ssize_t n = ::read(modems_[m].master, buf, sizeof buf);
                if (n > 0) onBytes(m, buf, static_cast<size_t>(n));
            }
            Modem& d = modems_[m];
            if (d.escapeAtMs != 0 && nowMs() - d.escapeAtMs >= kGuardMs) {
                d.escapeAtMs = 0;
                // The escape completes only if the modem is still online.
                if (d.state == State::Online) {
                    d.state = State::OnlineCommand;
                    result(m, ResOk);
                }
            }
        }
        for (int m = 0; m < 2; ++m)
            flush(m);
    }
}

} // namespace qz::test
