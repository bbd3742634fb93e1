// Telephony over a Hayes modem: the lines and their saved settings, dialling in segments, opening
// the data port, the release of a call; and, on the serial worker, the modem's words that follow
// a dial until the call connects.
#include "transport/modem/ModemTransport.h"

#include "platform/paths/Cp1252.h"
#include "platform/registry/Registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qz {

namespace {

// Line names are found without regard to case, as the settings find them.
bool sameLineName(const std::string& a, const std::string& b)
{
    return cp1252::toUpper(a) == cp1252::toUpper(b);
}

// Two names of one device (a link and the device itself, say).
bool sameDevice(const std::string& a, const std::string& b)
{
    struct stat sa { };
    struct stat sb { };
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isFinal(HayesResult r)
{
    return r != HayesResult::None && r != HayesResult::Ring && r != HayesResult::Ringing;
}

} // namespace

bool ModemTransport::StartTapi()
{
    if (tapi_.started) return true;
    tapi_.lines = options_.lines->lines();
    // Modems configured in the settings by hand are lines too, after those the system has.
    for (const auto& value : registry().values(kLineConfigKey)) {
        const auto saved = decodeLineConfig(value);
        if (!saved || saved->name.empty() || saved->device.empty()) continue;
        const bool listed = std::any_of(tapi_.lines.begin(), tapi_.lines.end(),
            [&saved](const LineConfig& l) { return sameLineName(l.name, saved->name); });
        if (listed) continue;
        // A second line on a modem that is a line already would drive it twice.
        const bool twice = std::any_of(tapi_.lines.begin(), tapi_.lines.end(),
            [&saved](const LineConfig& l) { return sameDevice(l.device, saved->device); });
        if (twice)
            PostTransportEvent(7001, 0);
        else
            tapi_.lines.push_back(*saved);
    }
    if (tapi_.lines.empty()) {
        PostTransportEvent(7000, 0);
        return false;
    }
    tapi_.started = true;
    return true;
}

int16_t ModemTransport::CloseTapi()
{
    if (tapi_.closing) return 1;
    if (!tapi_.started) {
        // Messages placed while telephony never started go as well.
        slots_.reset();
        return 1;
    }
    tapi_.closing = true;
    if (!ReleaseCall()) {
        tapi_.closing = false;
        return 0;
    }
    CloseSerialPort();
    tapi_.started = false;
    tapi_.lines.clear();
    tapi_.configLoaded = false;
    tapi_.callInProgress.store(false);
    serial_.linkUp.store(false);
    slots_.reset();
    tapi_.closing = false;
    return 1;
}

bool ModemTransport::ReleaseCall()
{
    if (tapi_.releasing.load()) return false;
    if (!tapi_.callInProgress.load()) return true;
    tapi_.releasing.store(true);
    serial_.workEnabled.store(false);
    while (serial_.inStep.load())
        pumpCaller();
    serial_.running.store(false);
    while (serial_.alive.load())
        pumpCaller();
    if (serial_.thread.joinable()) serial_.thread.join();
    if (serial_.port) hangUpPort(*serial_.port, true);
    finishRelease();
    tapi_.releasing.store(false);
    return true;
}

void ModemTransport::finishRelease()
{
    tapi_.configLoaded = false;
    tapi_.callInProgress.store(false);
    serial_.linkUp.store(false);
    serial_.releaseAsked.store(false);
    clearLinkState();
    slots_.reset();
    serial_.callGone.store(false);
    CloseSerialPort();
}

void ModemTransport::reapWorker()
{
    // A call that the worker found over (busy, no answer, a dead link) is released here, on the
    // caller's thread, at its next call: the worker has hung the modem up already.
    if (!serial_.releaseAsked.load() || serial_.alive.load() || tapi_.releasing.load()) return;
    tapi_.releasing.store(true);
    if (serial_.thread.joinable()) serial_.thread.join();
    finishRelease();
    tapi_.releasing.store(false);
}

Registry ModemTransport::registry() const
{
    return options_.settingsFolder.empty() ? processRegistry() : Registry(options_.settingsFolder);
}

bool ModemTransport::lineConfigOf(int32_t line, LineConfig& config) const
{
    if (!tapi_.started || line < 0 || line >= static_cast<int32_t>(tapi_.lines.size())) return false;
    config = tapi_.lines[line];
    const Registry reg = registry();
    if (const auto value = reg.read(kLineConfigKey, config.name)) {
        if (auto saved = decodeLineConfig(*value)) {
            saved->name = config.name;
            config = *saved;
        }
    }
    return true;
}

bool ModemTransport::saveConfig(const LineConfig& config)
{
    Registry reg = registry();
    const auto bytes = encodeLineConfig(config);
    return reg.write(kLineConfigKey, config.name, bytes);
}

bool ModemTransport::LoadDeviceConfig(int32_t line)
{
    LineConfig config;
    if (!lineConfigOf(line, config)) return false;
    tapi_.config = config;
    tapi_.configLoaded = true;
    return true;
}

bool ModemTransport::OpenLineAndCall(int32_t line, char dialMode, const std::string& number, int32_t mode)
{
    if (tapi_.callInProgress.load() || !tapi_.started || tapi_.lines.empty()) return false;
    tapi_.callInProgress.store(true);
    LineConfig config;
    if (!lineConfigOf(line, config)) {
        ReleaseCall();
        PostTransportEvent(7005, 0);
        return false;
    }
    if (tapi_.configLoaded && tapi_.config.name == config.name) config = tapi_.config;
    tapi_.config = config;
    tapi_.configLoaded = true;
    if (mode == ModeDial && !DialInSegments(config, dialMode, number)) ReleaseCall();
    return tapi_.callInProgress.load();
}

HayesResult ModemTransport::AwaitLineReply(SerialPort& port, const std::string& command)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(command.data());
    if (port.write({ bytes, command.size() }) != static_cast<long>(command.size())) {
        PostTransportEvent(7003, 0);
        return HayesResult::None;
    }
    HayesReader reader;
    const uint64_t until = options_.clock->nowMs() + kLineReplyLimitMs;
    uint8_t buf[256];
    for (;;) {
        if (serial_.port.get() != &port || !tapi_.callInProgress.load())
            return HayesResult::None; // released meanwhile
        if (port.waitReadable(10)) {
            const long n = port.read(buf);
            if (n < 0) {
                PostTransportEvent(7003, 0);
                return HayesResult::None;
            }
            for (HayesResult r : reader.feed({ buf, static_cast<size_t>(n) }))
                if (isFinal(r)) return r;
            if (port.gone()) {
                PostTransportEvent(7003, 0); // the modem went away
                return HayesResult::None;
            }
        }
        if (options_.clock->nowMs() >= until) {
            PostTransportEvent(7003, 0);
            return HayesResult::None;
        }
        pumpCaller();
    }
}

bool ModemTransport::DialInSegments(const LineConfig& config, char dialMode, const std::string& number)
{
    int err = 0;
    auto port = options_.devices->open(config.device, { config.speed, config.hardwareFlow }, &err);
    if (!port) {
        // In use; not a serial device at all (no data modem on it); or not to be had.
        PostTransportEvent(err == EBUSY ? 7009 : err == ENOTTY ? 7007 : 7005, 0);
        return false;
    }
    port->purge();
    serial_.port = std::move(port);
    SerialPort* p = serial_.port.get();
    const HayesResult init = AwaitLineReply(*p, config.init + "\r");
    if (init != HayesResult::Ok) {
        // ERROR: the modem does not know the commands the line is set up with.
        if (init != HayesResult::None) PostTransportEvent(init == HayesResult::Error ? 7004 : 7003, 0);
        return false;
    }
    const std::string stops = dialStopSet(config.caps);
    const std::string dial = std::string(1, dialMode) + number;
    size_t at = 0;
    bool first = true;
    for (;;) {
        const size_t stop = dial.find_first_of(stops, at);
        if (stop == std::string::npos) {
            const std::string command = "ATD" + dial.substr(at) + "\r";
            if (first) PostTransportEvent(7014, 0);
            const auto* bytes = reinterpret_cast<const uint8_t*>(command.data());
            if (p->write({ bytes, command.size() }) != static_cast<long>(command.size())) {
                PostTransportEvent(7003, 0);
                return false;
            }
            // The modem's answer (CONNECT, BUSY, ...) comes to the serial worker.
            return OpenSerialPort(nullptr, ModeDial, Phase::Dialling);
        }
        if (!(config.caps & CapPartialDial)) {
            PostTransportEvent(7010, 0);
            return false;
        }
        const std::string segment = dial.substr(at, stop - at) + ";";
        at = stop + 1;
        if (first) PostTransportEvent(7014, 0);
        first = false;
        const HayesResult r = AwaitLineReply(*p, "ATD" + segment + "\r");
        if (r != HayesResult::Ok) {
            if (const uint16_t e = callEventOf(r)) PostTransportEvent(e, 0);
            return false;
        }
        PostTransportEvent(7011, 0); // the modem waits in command mode for the rest
    }
}

std::unique_ptr<SerialPort> ModemTransport::openReadyPort(
    const std::string& device, const SerialSettings& settings)
{
    int err = 0;
    auto port = options_.devices->open(device, settings, &err);
    uint32_t status = 0;
    // A port with clear-to-send off has no modem ready on it.
    if (port && port->modemStatus(status) && !(status & StatusCts)) port.reset();
    return port;
}

bool ModemTransport::OpenDataPort(int32_t mode)
{
    auto port = openReadyPort(tapi_.config.device, { tapi_.config.speed, tapi_.config.hardwareFlow });
    if (!port || !OpenSerialPort(std::move(port), mode, Phase::Data)) {
        ReleaseCall();
        return false;
    }
    return true;
}

void ModemTransport::hangUpPort(SerialPort& port, bool pumping)
{
    auto carrierOn = [&port] {
        uint32_t w = 0;
        return port.modemStatus(w) && (w & StatusCarrier);
    };
    auto wait = [this, &port, pumping](uint64_t ms, const std::function<bool()>& done) {
        const uint64_t until = options_.clock->nowMs() + ms;
        while (!done() && options_.clock->nowMs() < until) {
            if (pumping)
                pumpCaller();
            else
                port.waitReadable(10);
        }
    };
    if (port.gone()) return; // nothing left to hang up
    port.setDtr(false);
    wait(kHangupWaitMs, [&] { return !carrierOn(); });
    if (!carrierOn()) return;
    // The modem ignores DTR: escape to command mode and hang up by command.
    port.setDtr(true);
    wait(kGuardMs, [] { return false; });
    static const uint8_t escape[] = { '+', '+', '+' };
    port.write(escape);
    wait(kGuardMs, [] { return false; });
    static const uint8_t hangup[] = { 'A', 'T', 'H', '\r' };
    port.write(hangup);
    wait(kHangupWaitMs, [&] { return !carrierOn(); });
}

void ModemTransport::dialling(bool& readSome)
{
    uint8_t buf[512];
    const long n = serial_.port->read(buf);
    if (n <= 0) {
        // A modem that says nothing of the call for longer than it can wait for carrier.
        if (options_.clock->nowMs() - call_.dialSince >= kDialLimitMs) workerRelease(7020);
        return;
    }
    readSome = true;
    for (HayesResult r : call_.words.feed({ buf, static_cast<size_t>(n) })) {
        switch (r) {
        case HayesResult::Connect:
            enterData(call_.words.rest());
            return;
        case HayesResult::Ringing:
            // The far end rings.
            if (!call_.ringback) PostTransportEvent(7016, 0);
            call_.ringback = true;
            continue;
        case HayesResult::Ring:
            PostTransportEvent(7027, 0);
            continue; // the line rings: a call for it, not this one
        case HayesResult::Ok:
            workerRelease(7018);
            return; // back in command mode: the line is idle
        case HayesResult::Busy:
            workerRelease(call_.ringback ? 7021 : 7017);
            return; // busy after it rang
        case HayesResult::None:
            continue;
        default:
            workerRelease(callEventOf(r));
            return;
        }
    }
}

void ModemTransport::enterData(std::span<const uint8_t> rest)
{
    serial_.phase = Phase::Data;
    link_.deadline = 0;
    link_.enquiries = 0;
    serial_.linkUp.store(true);
    PostTransportEvent(7026, 0);
    if (rest.empty()) return;
    auto space = link_.rx.space(static_cast<uint32_t>(rest.size()));
    const size_t n = std::min(space.size(), rest.size());
    std::memcpy(space.data(), rest.data(), n);
    link_.rx.added(static_cast<uint32_t>(n));
    handleReceived();
}

} // namespace qz
