#include "transport/modem/ModemTransport.h"

#include "platform/messaging/qzmsg.h"
#include "platform/paths/Cp1252.h"
#include "platform/registry/Registry.h"
#include "transport/common/Frame.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace qz {

namespace {

const TransportParams& P = kModemParams;

uint16_t txEventOf(uint16_t command)
{
    switch (command) {
    case CmdImage: return 7058;
    case CmdAppIdent: return 7060;
    case CmdPeerIdent: return 7062;
    case CmdErrorMessage: return 7064;
    case CmdChat: return 7066;
    case CmdConfigRequest: return 7071;
    case CmdConfigData: return 7073;
    case CmdDeviceCommand: return 7075;
    default: return 0;
    }
}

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

ModemTransport::ModemTransport()
    : ModemTransport(Options {})
{
}

ModemTransport::ModemTransport(Options options)
    : options_(std::move(options))
    , eventMessage_(qzRegisterWindowMessage(P.eventMessageName))
    , slots_(P)
    , receiver_(P, slots_, *this)
    , rx_(P.rxBufferSize)
    , tx_(new uint8_t[P.txBufferSize()])
{
}

ModemTransport::~ModemTransport()
{
    finish();
    running_.store(false);
    if (worker_.joinable()) worker_.join();
}

void ModemTransport::PostTransportEvent(uint16_t code, intptr_t detail)
{
    qzPostMessage(window_, eventMessage_, code, detail);
}

void ModemTransport::pumpCaller()
{
    if (options_.pump)
        options_.pump();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// ---- Exports -----------------------------------------------------------------------------------

int16_t ModemTransport::initiate(QZ_HWND window, int32_t line, int32_t rings, int32_t mode, int32_t txEvents)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    if (!loaded()) return 0;
    reapWorker();
    window_ = window;
    txEvents_ = (txEvents & 0xFF) == 1;
    mode_ = mode;
    // The auto-answer command holds one or two digits: a count outside 1..10 would cut off its CR.
    if (mode == ModeAnswer && (rings < 1 || rings > 10)) return 0;
    rings_ = static_cast<uint8_t>(rings);
    if (!StartTapi()) return 0;
    if (mode == ModeTelephonyOnly) return 1;
    if (!LoadDeviceConfig(line)) return 0;
    if (mode == ModeAnswer) {
        if (!OpenLineAndCall(line, 'T', "00", ModeAnswer)) return 0;
        if (!OpenDataPort(ModeAnswer, nullptr)) return 0;
    }
    return 1;
}

int16_t ModemTransport::finish()
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    return CloseTapi();
}

int16_t ModemTransport::dialCall(int32_t line, int32_t dialMode, const char* number)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    if (!loaded() || number == nullptr) return 0;
    reapWorker();
    const std::string written(number, strnlen(number, 256));
    if (!validDialNumber(written)) return 0;
    const std::string n = dialString(written);
    if (n.empty()) return 0;
    const char mode = (dialMode & 0xFF) == 'P' ? 'P' : 'T';
    return OpenLineAndCall(line, mode, n, ModeDial) ? 1 : 0;
}

int16_t ModemTransport::hangupCall(int32_t line)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    if (!ReleaseCall()) return 0;
    return LoadDeviceConfig(line) ? 1 : 0;
}

int16_t ModemTransport::getNameDevice(int32_t line, char* name)
{
    if (name == nullptr) return 0;
    std::memset(name, 0, kLineNameSize);
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    if (!tapiStarted_ || line < 0 || line >= static_cast<int32_t>(lineList_.size())) return 0;
    const std::string& n = lineList_[line].name;
    if (n.empty()) return 0;
    std::memcpy(name, n.data(), std::min(n.size(), kLineNameSize - 1));
    return 1;
}

int16_t ModemTransport::configureDevice(QZ_HWND owner, int32_t line)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    LineConfig config;
    if (options_.dialogs == nullptr || !lineConfigOf(line, config)) return 0;
    const std::string name = config.name;
    if (!options_.dialogs->editLine(owner, config)) return 0;
    config.name = name;
    if (!saveConfig(config)) return 0;
    config_ = config;
    configLoaded_ = true;
    return 1;
}

int16_t ModemTransport::configureDial(QZ_HWND owner, int32_t line, const char* address, char* dialMode)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    LineConfig config;
    if (options_.dialogs == nullptr || dialMode == nullptr || !lineConfigOf(line, config)) return 0;
    char mode = config.dialMode;
    const std::string a = address ? std::string(address, strnlen(address, 256)) : std::string();
    if (!options_.dialogs->dialProperties(owner, config, a, mode)) return 0;
    config.dialMode = mode == 'P' ? 'P' : 'T';
    saveConfig(config);
    *dialMode = config.dialMode;
    return 1;
}

int16_t ModemTransport::sendData(const OutgoingMessage& m)
{
    // A call known to be over takes nothing more: what it held is dropped at its release.
    if (!loaded() || callGone_.load()) return 0;
    return slots_.place(m, options_.codec);
}

int16_t ModemTransport::getData(uint16_t command, uint16_t slot, uint8_t* out, uint32_t* length)
{
    if (!loaded()) return 0;
    return slots_.fetch(command, slot, out, length);
}

// ---- Telephony ---------------------------------------------------------------------------------

bool ModemTransport::StartTapi()
{
    if (tapiStarted_) return true;
    lineList_ = options_.lines->lines();
    // Modems configured in the settings by hand are lines too, after those the system has.
    for (const auto& value : registry().values(kLineConfigKey)) {
        const auto saved = decodeLineConfig(value);
        if (!saved || saved->name.empty() || saved->device.empty()) continue;
        const bool listed = std::any_of(lineList_.begin(), lineList_.end(),
            [&saved](const LineConfig& l) { return sameLineName(l.name, saved->name); });
        if (listed) continue;
        // A second line on a modem that is a line already would drive it twice.
        const bool twice = std::any_of(lineList_.begin(), lineList_.end(),
            [&saved](const LineConfig& l) { return sameDevice(l.device, saved->device); });
        if (twice)
            PostTransportEvent(7001, 0);
        else
            lineList_.push_back(*saved);
    }
    if (lineList_.empty()) {
        PostTransportEvent(7000, 0);
        return false;
    }
    tapiStarted_ = true;
    return true;
}

int16_t ModemTransport::CloseTapi()
{
    if (closing_) return 1;
    if (!tapiStarted_) {
        // Messages placed while telephony never started go as well.
        slots_.reset();
        return 1;
    }
    closing_ = true;
    if (!ReleaseCall()) {
        closing_ = false;
        return 0;
    }
    CloseSerialPort();
    tapiStarted_ = false;
    lineList_.clear();
    configLoaded_ = false;
    callInProgress_.store(false);
    linkUp_.store(false);
    slots_.reset();
    closing_ = false;
    return 1;
}

bool ModemTransport::ReleaseCall()
{
    if (releasing_.load()) return false;
    if (!callInProgress_.load()) return true;
    releasing_.store(true);
    workEnabled_.store(false);
    while (inStep_.load())
        pumpCaller();
    running_.store(false);
    while (alive_.load())
        pumpCaller();
    if (worker_.joinable()) worker_.join();
    if (port_) hangUpPort(*port_, true);
    finishRelease();
    releasing_.store(false);
    return true;
}

void ModemTransport::finishRelease()
{
    configLoaded_ = false;
    callInProgress_.store(false);
    linkUp_.store(false);
    releaseAsked_.store(false);
    clearLinkState();
    slots_.reset();
    callGone_.store(false);
    CloseSerialPort();
}

void ModemTransport::clearLinkState()
{
    sending_ = 0;
    moreChunks_ = false;
    chunkOffset_ = 0;
    deadline_ = 0;
    enquiries_ = 0;
    requested_ = 0;
    heldSince_ = 0;
    askAgainAt_ = 0;
    askedCameras_ = 0;
    saidNoCarrier_ = false;
    ackNeeded_ = false;
    rx_.reset();
    receiver_.resetReassembly();
}

void ModemTransport::reapWorker()
{
    // A call that the worker found over (busy, no answer, a dead link) is released here, on the
    // caller's thread, at its next call: the worker has hung the modem up already.
    if (!releaseAsked_.load() || alive_.load() || releasing_.load()) return;
    releasing_.store(true);
    if (worker_.joinable()) worker_.join();
    finishRelease();
    releasing_.store(false);
}

Registry ModemTransport::registry() const
{
    return options_.settingsFolder.empty() ? processRegistry() : Registry(options_.settingsFolder);
}

bool ModemTransport::lineConfigOf(int32_t line, LineConfig& config) const
{
    if (!tapiStarted_ || line < 0 || line >= static_cast<int32_t>(lineList_.size())) return false;
    config = lineList_[line];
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
    config_ = config;
    configLoaded_ = true;
    return true;
}

bool ModemTransport::OpenLineAndCall(int32_t line, char dialMode, const std::string& number, int32_t mode)
{
    if (callInProgress_.load() || !tapiStarted_ || lineList_.empty()) return false;
    callInProgress_.store(true);
    LineConfig config;
    if (!lineConfigOf(line, config)) {
        ReleaseCall();
        PostTransportEvent(7005, 0);
        return false;
    }
    if (configLoaded_ && config_.name == config.name) config = config_;
    config_ = config;
    configLoaded_ = true;
    if (mode == ModeDial && !DialInSegments(config, dialMode, number)) ReleaseCall();
    return callInProgress_.load();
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
        if (port_.get() != &port || !callInProgress_.load()) return HayesResult::None; // released meanwhile
        if (port.waitReadable(10)) {
            const long n = port.read(buf);
            if (n < 0) {
                PostTransportEvent(7003, 0);
                return HayesResult::None;
            }
            for (HayesResult r : reader.feed({ buf, static_cast<size_t>(n) }))
                if (isFinal(r)) return r;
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
    port_ = std::move(port);
    SerialPort* p = port_.get();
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

bool ModemTransport::OpenDataPort(int32_t mode, std::unique_ptr<SerialPort> port)
{
    if (!port) {
        int err = 0;
        port = options_.devices->open(config_.device, { config_.speed, config_.hardwareFlow }, &err);
    }
    uint32_t status = 0;
    // A port with clear-to-send off has no modem ready on it.
    if (!port || (port->modemStatus(status) && !(status & StatusCts))) {
        port.reset();
        ReleaseCall();
        return false;
    }
    if (!OpenSerialPort(std::move(port), mode, Phase::Data)) {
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

// ---- Serial link layer -------------------------------------------------------------------------

bool ModemTransport::OpenSerialPort(std::unique_ptr<SerialPort> port, int32_t mode, Phase phase)
{
    if (worker_.joinable() || alive_.load()) return false;
    if (port) port_ = std::move(port);
    if (!port_) return false;
    clearLinkState();
    hayes_.clear();
    answered_ = false;
    status_ = 0;
    carrier_.store(false);
    phase_ = phase;
    ringback_ = false;
    dialSince_ = options_.clock->nowMs();
    answerMode_ = mode == ModeAnswer;
    answerAt_ = answerMode_ ? std::max<uint64_t>(1, options_.clock->nowMs() + kAnswerDelayMs) : 0;
    releaseAsked_.store(false);
    running_.store(true);
    workEnabled_.store(true);
    alive_.store(true);
    try {
        worker_ = std::thread([this] { SerialIoThread(); });
    } catch (...) {
        running_.store(false);
        alive_.store(false);
        port_.reset();
        PostTransportEvent(7002, 0); // no thread could be had
        return false;
    }
    return true;
}

void ModemTransport::CloseSerialPort()
{
    running_.store(false);
    while (alive_.load())
        pumpCaller();
    if (worker_.joinable()) worker_.join();
    if (port_) {
        port_->setDtr(false);
        port_->purge();
        PollModemStatus();
        port_.reset();
    }
    if (carrier_.exchange(false)) {
        PostTransportEvent(6003, 0);
        linkUp_.store(false);
    }
}

bool ModemTransport::PollModemStatus()
{
    uint32_t w = 0;
    statusRead_ = port_ && port_->modemStatus(w);
    if (!statusRead_) return false;
    if (w != status_) {
        PostTransportEvent(6000, (w & StatusCts) ? 1 : 0);
        PostTransportEvent(6001, (w & StatusDsr) ? 1 : 0);
        PostTransportEvent(6002, (w & StatusRing) ? 1 : 0);
    }
    status_ = w;
    if ((w & StatusCarrier) && !carrier_.load()) {
        carrier_.store(true);
        linkUp_.store(true);
        PostTransportEvent(6003, 1);
    } else if (!(w & StatusCarrier) && carrier_.load()) {
        carrier_.store(false);
        linkUp_.store(false);
        PostTransportEvent(6003, 0);
        return true;
    }
    return false;
}

void ModemTransport::SerialIoThread()
{
    if (options_.lowPriority) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    PollModemStatus();
    bool dead = false;
    while (running_.load()) {
        if (PollModemStatus() && phase_ == Phase::Data && carrierGone()) break;
        bool readSome = false;
        wrote_ = false;
        if (workEnabled_.load()) {
            inStep_.store(true);
            if (answerAt_ != 0 && options_.clock->nowMs() >= answerAt_) {
                TransmitNextFrame(TxAnswer);
                answerAt_ = 0;
            }
            if (phase_ == Phase::Dialling)
                dialling(readSome);
            else if (!ReceiveFrames(readSome))
                dead = true;
            inStep_.store(false);
        }
        if (!dead && saidNoCarrier_) {
            saidNoCarrier_ = false;
            if (carrierGone()) break;
        }
        if (dead || releaseAsked_.load()) break;
        if (workEnabled_.load() && phase_ == Phase::Data) {
            inStep_.store(true);
            TransmitNextFrame(TxData);
            inStep_.store(false);
        }
        if (!readSome && !wrote_ && running_.load()) port_->waitReadable(options_.turnMs);
    }
    if (dead) workerRelease(0);
    alive_.store(false);
}

bool ModemTransport::carrierGone()
{
    // What was being sent is given up. A dialled call is over; in answer mode the modem answers
    // the next call by itself.
    dropMessageInProgress();
    answered_ = false;
    hayes_.clear();
    if (answerMode_) return false;
    workerRelease(7019);
    return true;
}

void ModemTransport::workerRelease(uint16_t event)
{
    callGone_.store(true);
    const bool wasUp = linkUp_.load() || carrier_.load();
    hangUpPort(*port_, false);
    const bool told = PollModemStatus();
    // The end of a link that was up is its carrier going, also on a line whose status lines
    // cannot be read (which never shows it go): the caller ends the link on it.
    if (carrier_.exchange(false) || (wasUp && !told)) PostTransportEvent(6003, 0);
    linkUp_.store(false);
    if (event != 0) PostTransportEvent(event, 0);
    releaseAsked_.store(true);
}

void ModemTransport::dialling(bool& readSome)
{
    uint8_t buf[512];
    const long n = port_->read(buf);
    if (n <= 0) {
        // A modem that says nothing of the call for longer than it can wait for carrier.
        if (options_.clock->nowMs() - dialSince_ >= kDialLimitMs) workerRelease(7020);
        return;
    }
    readSome = true;
    for (HayesResult r : hayes_.feed({ buf, static_cast<size_t>(n) })) {
        switch (r) {
        case HayesResult::Connect:
            enterData(hayes_.rest());
            return;
        case HayesResult::Ringing:
            // The far end rings.
            if (!ringback_) PostTransportEvent(7016, 0);
            ringback_ = true;
            continue;
        case HayesResult::Ring:
            PostTransportEvent(7027, 0);
            continue; // the line rings: a call for it, not this one
        case HayesResult::Ok:
            workerRelease(7018);
            return; // back in command mode: the line is idle
        case HayesResult::Busy:
            workerRelease(ringback_ ? 7021 : 7017);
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
    phase_ = Phase::Data;
    deadline_ = 0;
    enquiries_ = 0;
    linkUp_.store(true);
    PostTransportEvent(7026, 0);
    if (rest.empty()) return;
    auto space = rx_.space(static_cast<uint32_t>(rest.size()));
    const size_t n = std::min(space.size(), rest.size());
    std::memcpy(space.data(), rest.data(), n);
    rx_.added(static_cast<uint32_t>(n));
    handleReceived();
}

void ModemTransport::askAgainSoon()
{
    // A picture given up (the answer to a request lost, refused or abandoned by the peer) would
    // stop its camera for good: nothing else asks for it again. Its request goes out again after
    // a pause, which keeps a peer that refuses every request from being asked without end.
    askAgainAt_ = std::max<uint64_t>(1, options_.clock->nowMs() + kAskAgainMs);
}

void ModemTransport::dropMessageInProgress()
{
    if (sending_ != 0) slots_.finishSent(sending_);
    sending_ = 0;
    moreChunks_ = false;
    chunkOffset_ = 0;
    heldSince_ = 0;
}

bool ModemTransport::writeFrame(size_t size)
{
    const long n = port_->write({ tx_.get(), size });
    wrote_ = true;
    return n == static_cast<long>(size);
}

int ModemTransport::TransmitNextFrame(int kind)
{
    uint8_t* t = tx_.get();
    const size_t cap = P.txBufferSize();
    size_t size = 0;
    uint64_t wait = 0;
    uint16_t event = 0;
    uint16_t command = 0;
    uint16_t slot = 0; // a data slot being sent
    bool last = false; // the data slot's last chunk
    switch (kind) {
    case TxAck:
    case TxNack:
    case TxEnq: {
        static const uint8_t payloads[] = { 0, 0x06, 0x15, 0x05 };
        command = static_cast<uint16_t>(kind);
        size = buildFrame({ t, cap }, { command, 1, 0 }, { &payloads[kind], 1 }, false);
        wait = kind == TxEnq ? kEnquiryWaitMs : 0;
        if (txEvents_) event = kind == TxAck ? 7050 : kind == TxNack ? 7052 : 7054;
        break;
    }
    case TxAnswer: {
        char text[16] = {};
        std::snprintf(text, sizeof text, "ATE0S0=%d\r", rings_);
        std::memcpy(t, text, 10);
        size = 10;
        if (txEvents_) event = 7068;
        break;
    }
    default: {
        if (deadline_ != 0 || !linkUp_.load()) return 0; // a reply is awaited; or no link: data waits
        if (askAgainAt_ != 0 && options_.clock->nowMs() >= askAgainAt_) {
            askAgainAt_ = 0;
            for (uint16_t c = 1; c <= kCameraCount; ++c)
                if (askedCameras_ & (uint64_t { 1 } << c)) slots_.askAgain(c);
        }
        uint16_t i = sending_;
        bool first = false;
        if (i == 0) {
            i = slots_.takeRingSlot();
            if (i == 0) {
                if (requested_ == 0) {
                    i = slots_.takeCameraSlot(false);
                } else if (slots_.takeSlot(requested_)) {
                    i = requested_;
                    slots_.lastCameraTaken = i;
                }
            }
            if (i == 0) return 1;
            first = true;
            chunkOffset_ = 0;
            moreChunks_ = false;
        }
        TransportSlot& s = slots_[i];
        command = s.command;
        const uint32_t length = s.length;
        if (command == 0) {
            slots_.dropTaken(i);
            sending_ = 0;
            return 1;
        }
        if (command == CmdImageRequest || command == CmdImageStop) {
            const uint8_t payload
                = command == CmdImageStop ? kStopPayload : s.parameter.load(std::memory_order_relaxed);
            size = buildFrame({ t, cap }, { command, 1, static_cast<uint8_t>(i) }, { &payload, 1 }, false);
            wait = kReplyWaitMs;
            if (txEvents_) event = command == CmdImageRequest ? 7056 : 7069;
            if (command == CmdImageRequest)
                askedCameras_ |= uint64_t { 1 } << i;
            else
                askedCameras_ &= ~(uint64_t { 1 } << i);
            slots_.finishSent(i); // the frame is built: a new request or stop may take the slot
            sending_ = 0;
            break;
        }
        if (command == CmdImage) {
            // Image data goes out only against a request, one chunk each.
            if (requested_ == 0) {
                if (first) {
                    slots_.finishSent(i);
                    sending_ = 0;
                    return 1;
                }
                // The rest waits with its slot held for the next request, for as long as the
                // peer would wait for a reply; then it is given up, so the slot never stays busy.
                const uint64_t now = options_.clock->nowMs();
                if (heldSince_ == 0) heldSince_ = std::max<uint64_t>(1, now);
                if (now - heldSince_ >= kReplyWaitMs) dropMessageInProgress();
                return 1;
            }
            requested_ = 0;
            heldSince_ = 0;
        }
        if (chunkOffset_ >= length) chunkOffset_ = 0;
        const uint32_t n = std::min(P.chunkLimit, length - chunkOffset_);
        size = buildFrame({ t, cap }, { command, length, static_cast<uint8_t>(i) }, { s.buffer.get() + chunkOffset_, n },
            false);
        moreChunks_ = chunkOffset_ + n < length;
        chunkOffset_ = moreChunks_ ? chunkOffset_ + n : 0;
        sending_ = moreChunks_ ? i : 0;
        last = !moreChunks_;
        slot = i;
        wait = kReplyWaitMs;
        event = 7098;
        if (txEvents_ && txEventOf(command)) event = txEventOf(command);
        break;
    }
    }
    if (size == 0 || !port_) return 0;
    if (!writeFrame(size)) {
        if (slot != 0) {
            sending_ = slot;
            dropMessageInProgress();
        }
        PostTransportEvent(7100, 0);
        return 0;
    }
    if (slot != 0 && last) slots_.finishSent(slot);
    if (event != 0) PostTransportEvent(event, static_cast<intptr_t>(size) - 14);
    deadline_ = wait != 0 ? std::max<uint64_t>(1, options_.clock->nowMs() + wait) : 0;
    return 1;
}

int ModemTransport::ReceiveFrames(bool& readSome)
{
    readSome = false;
    const long waiting = port_->bytesWaiting();
    long n = 0;
    if (waiting > 0) {
        auto space = rx_.space(static_cast<uint32_t>(std::min<long>(waiting, P.readLimit)));
        n = port_->read(space);
        if (n > 0) {
            const auto bytes = space.first(static_cast<size_t>(n));
            if (answerMode_ && !answered_) {
                // The modem's own words until it answers a call: each RING is the line ringing.
                for (HayesResult r : hayes_.feed(bytes)) {
                    if (r == HayesResult::Ring) PostTransportEvent(7027, 0);
                    if (r != HayesResult::Connect) continue;
                    answered_ = true;
                    // On a line whose status lines cannot be read, the CONNECT is the carrier.
                    if (!statusRead_ && !carrier_.exchange(true)) {
                        linkUp_.store(true);
                        PostTransportEvent(6003, 1);
                    }
                }
            } else if (!statusRead_ && hayes_.carrierLost(bytes)) {
                // The modem lost the call and said so. Where the status lines can be read, the
                // carrier line tells that (and words in the data are only data).
                const bool wasUp = linkUp_.exchange(false);
                if (carrier_.exchange(false) || wasUp) PostTransportEvent(6003, 0);
                saidNoCarrier_ = true;
            }
            rx_.added(static_cast<uint32_t>(n));
            readSome = true;
        }
    }
    if (waiting < 0 || n < 0) {
        rx_.reset();
        PostTransportEvent(7103, 0);
        return 1;
    }
    if (!readSome) {
        if (deadline_ == 0 || options_.clock->nowMs() < deadline_) return 1;
        // No reply in time: what was in progress both ways is dropped and the peer asked.
        rx_.reset();
        receiver_.resetReassembly();
        dropMessageInProgress();
        askAgainSoon();
        if (enquiries_ < kEnquiries) {
            ++enquiries_;
            TransmitNextFrame(TxEnq);
            return 1;
        }
        enquiries_ = 0;
        return 0;
    }
    enquiries_ = 0;
    handleReceived();
    return 1;
}

void ModemTransport::handleReceived()
{
    const FindResult r = receiver_.receive(rx_, RxContext {}, this);
    if (r != FindResult::Partial && ackNeeded_) {
        ackNeeded_ = false;
        TransmitNextFrame(TxAck);
    }
}

void ModemTransport::onFrame(const FrameOutcome& o, const RxContext&)
{
    const intptr_t progress = static_cast<intptr_t>(rx_.fill()) - 14;
    switch (o.kind) {
    case FrameOutcome::Refused:
        // A frame that does not fit is refused: the peer gives up what it was sending, and a
        // camera whose image broke off asks again.
        if (o.command == CmdImage && o.slot >= 1 && o.slot <= kCameraCount) slots_.markReceived(o.slot);
        TransmitNextFrame(TxNack);
        return;
    case FrameOutcome::Unknown:
        TransmitNextFrame(TxNack);
        return;
    case FrameOutcome::LinkLayer:
        if (o.command == CmdAck && o.firstByte == 0x06) {
            // The reply to what this side sent. An image arriving from the peer goes on.
            deadline_ = 0;
            if (txEvents_) PostTransportEvent(7051, progress);
        } else if (o.command == CmdNack && o.firstByte == 0x15) {
            dropMessageInProgress();
            askAgainSoon();
            deadline_ = 0;
            if (txEvents_) PostTransportEvent(7053, progress);
        } else if (o.command == CmdEnq && o.firstByte == 0x05) {
            // The peer waited in vain and dropped what it had in progress: so does this side.
            dropMessageInProgress();
            deadline_ = 0;
            receiver_.resetReassembly();
            askAgainSoon();
            if (txEvents_) PostTransportEvent(7055, progress);
            ackNeeded_ = true;
        }
        return;
    case FrameOutcome::Handled:
        break;
    default:
        return;
    }
    switch (o.command) {
    case CmdImageRequest:
        requested_ = o.slot;
        deadline_ = 0;
        break;
    case CmdImageStop:
        if (o.firstByte != kStopPayload) break;
        if (sending_ == o.slot) dropMessageInProgress();
        deadline_ = 0;
        ackNeeded_ = true;
        break;
    case CmdErrorMessage:
    case CmdConfigRequest:
        deadline_ = 0;
        ackNeeded_ = true;
        break;
    default: // reassembled: images and messages
        if (o.complete) deadline_ = 0;
        ackNeeded_ = true;
        break;
    }
}

} // namespace qz
