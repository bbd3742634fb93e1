// The serial worker: the port opened and closed, the modem's status lines watched, and the loop
// that receives and sends in turn until the call ends.
#include "transport/modem/ModemTransport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace qz {

bool ModemTransport::OpenSerialPort(std::unique_ptr<SerialPort> port, int32_t mode, Phase phase)
{
    if (serial_.thread.joinable() || serial_.alive.load()) return false;
    if (port) serial_.port = std::move(port);
    if (!serial_.port) return false;
    clearLinkState();
    call_.words.clear();
    call_.answered = false;
    serial_.status = 0;
    serial_.carrier.store(false);
    serial_.phase = phase;
    call_.ringback = false;
    call_.dialSince = options_.clock->nowMs();
    serial_.answerMode = mode == ModeAnswer;
    serial_.answerAt
        = serial_.answerMode ? std::max<uint64_t>(1, options_.clock->nowMs() + kAnswerDelayMs) : 0;
    serial_.device = tapi_.config.device;
    serial_.settings = { tapi_.config.speed, tapi_.config.hardwareFlow };
    serial_.reopenAt = 0;
    serial_.releaseAsked.store(false);
    serial_.running.store(true);
    serial_.workEnabled.store(true);
    serial_.alive.store(true);
    try {
        serial_.thread = std::thread([this] { SerialIoThread(); });
    } catch (...) {
        serial_.running.store(false);
        serial_.alive.store(false);
        serial_.port.reset();
        PostTransportEvent(7002, 0); // no thread could be had
        return false;
    }
    return true;
}

void ModemTransport::CloseSerialPort()
{
    serial_.running.store(false);
    while (serial_.alive.load())
        pumpCaller();
    if (serial_.thread.joinable()) serial_.thread.join();
    if (serial_.port) {
        serial_.port->setDtr(false);
        serial_.port->purge();
        PollModemStatus();
        serial_.port.reset();
    }
    if (serial_.carrier.exchange(false)) {
        PostTransportEvent(6003, 0);
        serial_.linkUp.store(false);
    }
}

bool ModemTransport::PollModemStatus()
{
    uint32_t w = 0;
    serial_.statusRead = serial_.port && serial_.port->modemStatus(w);
    if (!serial_.statusRead) return false;
    if (w != serial_.status) {
        PostTransportEvent(6000, (w & StatusCts) ? 1 : 0);
        PostTransportEvent(6001, (w & StatusDsr) ? 1 : 0);
        PostTransportEvent(6002, (w & StatusRing) ? 1 : 0);
    }
    serial_.status = w;
    if ((w & StatusCarrier) && !serial_.carrier.load()) {
        serial_.carrier.store(true);
        serial_.linkUp.store(true);
        PostTransportEvent(6003, 1);
    } else if (!(w & StatusCarrier) && serial_.carrier.load()) {
        serial_.carrier.store(false);
        serial_.linkUp.store(false);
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
    while (serial_.running.load()) {
        if (!serial_.port) {
            if (serial_.workEnabled.load()) reopenPort();
            if (!serial_.port) {
                std::this_thread::sleep_for(std::chrono::milliseconds(options_.turnMs));
                continue;
            }
        }
        if (PollModemStatus() && serial_.phase == Phase::Data && carrierGone()) break;
        bool readSome = false;
        serial_.wrote = false;
        if (serial_.workEnabled.load()) {
            serial_.inStep.store(true);
            if (serial_.answerAt != 0 && options_.clock->nowMs() >= serial_.answerAt) {
                TransmitNextFrame(TxAnswer);
                serial_.answerAt = 0;
            }
            if (serial_.phase == Phase::Dialling)
                dialling(readSome);
            else if (!ReceiveFrames(readSome))
                dead = true;
            serial_.inStep.store(false);
        }
        if (!dead && serial_.port->gone()) {
            if (portGone()) break;
            continue;
        }
        if (!dead && call_.saidNoCarrier) {
            call_.saidNoCarrier = false;
            if (carrierGone()) break;
        }
        if (dead || serial_.releaseAsked.load()) break;
        if (serial_.workEnabled.load() && serial_.phase == Phase::Data) {
            serial_.inStep.store(true);
            TransmitNextFrame(TxData);
            serial_.inStep.store(false);
        }
        if (!readSome && !serial_.wrote && serial_.running.load())
            serial_.port->waitReadable(options_.turnMs);
    }
    if (dead) workerRelease(0);
    serial_.alive.store(false);
}

bool ModemTransport::carrierGone()
{
    // What was being sent is given up. A dialled call is over; in answer mode the modem answers
    // the next call by itself.
    dropMessageInProgress();
    call_.answered = false;
    call_.words.clear();
    if (serial_.answerMode) return false;
    workerRelease(7019);
    return true;
}

bool ModemTransport::portGone()
{
    // A port that went away is a dead link. A dialled call is over, whether it had connected or
    // not; in answer mode the port is opened again when it comes back.
    if (!serial_.answerMode) {
        workerRelease(serial_.phase == Phase::Dialling ? 7020 : 7019);
        return true;
    }
    linkDown();
    carrierGone();
    clearLinkState();
    serial_.port.reset();
    serial_.answerAt = 0;
    serial_.reopenAt = options_.clock->nowMs() + kReopenMs;
    return false;
}

void ModemTransport::reopenPort()
{
    const uint64_t now = options_.clock->nowMs();
    if (now < serial_.reopenAt) return;
    serial_.reopenAt = now + kReopenMs;
    auto port = openReadyPort(serial_.device, serial_.settings);
    if (!port) return;
    serial_.port = std::move(port);
    serial_.status = 0;
    serial_.answerAt = std::max<uint64_t>(1, now + kAnswerDelayMs);
}

void ModemTransport::linkDown()
{
    const bool wasUp = serial_.linkUp.exchange(false);
    if (serial_.carrier.exchange(false) || wasUp) PostTransportEvent(6003, 0);
}

void ModemTransport::workerRelease(uint16_t event)
{
    serial_.callGone.store(true);
    const bool wasUp = serial_.linkUp.load() || serial_.carrier.load();
    hangUpPort(*serial_.port, false);
    const bool told = PollModemStatus();
    // The end of a link that was up is its carrier going, also on a line whose status lines
    // cannot be read (which never shows it go): the caller ends the link on it.
    if (serial_.carrier.exchange(false) || (wasUp && !told)) PostTransportEvent(6003, 0);
    serial_.linkUp.store(false);
    if (event != 0) PostTransportEvent(event, 0);
    serial_.releaseAsked.store(true);
}

} // namespace qz
