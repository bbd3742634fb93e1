// Two modem transports over the simulated modems: the station's side dials, the server's side
// answers. A raw side reads and writes exact bytes on a modem line instead of a transport.
#pragma once

#include "peers/SimulatedModems.h"
#include "platform/TempDir.h"
#include "transport/modem/ModemTransport.h"
#include "transport/network/NetKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qz::test {

constexpr const char* kServerNumber = "5551234";

class FixedLines : public LineDirectory {
public:
    std::vector<LineConfig> lines() override { return list; }
    std::vector<LineConfig> list;
};

// Turns any packed bitmap into a JPEG-like run of bytes of the size asked for.
class SizedCodec : public ImageCodec {
public:
    int resizeBitmap(uint8_t*, uint32_t*, int32_t, int32_t) override { return 0; }
    int bitmapToJpeg(uint8_t* bmp, uint32_t* size, int32_t) override
    {
        const Bytes jpeg = imagePayload(jpegBytes, seed);
        std::copy(jpeg.begin() + 60, jpeg.end(), bmp);
        *size = static_cast<uint32_t>(jpegBytes);
        return 0;
    }
    size_t jpegBytes = 1000;
    uint8_t seed = 7;
};

// A tiny packed bitmap to hand to the send routine.
inline Bytes tinyBitmap()
{
    Bytes b(40 + 2 * 2 * 3, 0);
    b[0] = 40;
    b[4] = 2;
    b[8] = 2;
    b[12] = 1;
    b[14] = 24;
    return b;
}

// One side: its line, settings, window and transport.
struct ModemSide {
    ModemSide(SimulatedModems& sim, int modem, const ManualClock& clock, uint8_t caps = CapAll)
    {
        LineConfig line;
        line.name = modem == 0 ? "Modem da estacao" : "Modem do servidor";
        line.device = sim.device(modem);
        line.caps = caps;
        lines.list.push_back(line);
        ModemTransport::Options o;
        o.clock = &clock;
        o.devices = &sim.devices();
        o.lines = &lines;
        o.settingsFolder = settings.path();
        o.codec = &codec;
        o.turnMs = 5;
        o.lowPriority = false;
        transport = std::make_unique<ModemTransport>(o);
        events = std::make_unique<EventWindow>(transport->eventMessage());
    }
    ~ModemSide()
    {
        if (transport) transport->finish();
    }
    ModemTransport& operator*() { return *transport; }
    ModemTransport* operator->() { return transport.get(); }
    int count(uint16_t code, intptr_t detail)
    {
        int n = 0;
        for (const auto& e : events->drain())
            n += e.code == code && e.detail == detail;
        return n;
    }

    FixedLines lines;
    TempDir settings;
    SizedCodec codec;
    std::unique_ptr<ModemTransport> transport;
    std::unique_ptr<EventWindow> events;
};

// Advances the clock until the condition holds (the worker acts on its next turn).
inline bool advanceUntil(ManualClock& clock, uint64_t stepMs, const std::function<bool()>& done, int steps = 20)
{
    for (int i = 0; i < steps; ++i) {
        if (done()) return true;
        clock.advance(stepMs);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < until)
            if (done()) return true;
            else std::this_thread::yield();
    }
    return done();
}

// Waits (in real time, bounded) for a condition that the worker or the simulator brings about.
inline bool eventually(const std::function<bool()>& done, int timeoutMs = kEventWaitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
        if (std::chrono::steady_clock::now() > until) return false;
        else std::this_thread::yield();
    return true;
}

// The test's own end of a modem line: a serial port on which it reads and writes bytes.
class RawModem {
public:
    RawModem(SimulatedModems& sim, int modem)
    {
        int err = 0;
        port_ = sim.devices().open(sim.device(modem), {}, &err);
    }
    bool ok() const { return port_ != nullptr; }
    void write(const Bytes& b) { port_->write(b); }
    void say(const std::string& s) { write(bytesOf(s)); }
    // Reads until the bytes read hold want, or the time is up; true when found.
    bool readUntil(const Bytes& want, int timeoutMs = kEventWaitMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            readWaiting();
            if (std::search(got.begin(), got.end(), want.begin(), want.end()) != got.end()) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            port_->waitReadable(static_cast<int>(left));
        }
    }
    // Takes what waits to be read, without waiting.
    void readWaiting()
    {
        uint8_t buf[4096];
        long n;
        while ((n = port_->read(buf)) > 0)
            got.insert(got.end(), buf, buf + n);
    }
    // How many times b occurs in what was read.
    int occurrences(const Bytes& b) const
    {
        int n = 0;
        for (auto it = got.begin(); (it = std::search(it, got.end(), b.begin(), b.end())) != got.end(); ++it)
            ++n;
        return n;
    }
    Bytes got;

private:
    std::unique_ptr<SerialPort> port_;
};

// A picture cut into the chunk frames the modem line carries, for camera slot.
inline std::vector<Bytes> imageChunks(const Bytes& image, uint8_t slot)
{
    std::vector<Bytes> out;
    const size_t limit = kModemParams.chunkLimit;
    for (size_t at = 0; at < image.size(); at += limit) {
        const size_t n = std::min(limit, image.size() - at);
        out.push_back(frame(CmdImage, static_cast<uint32_t>(image.size()), slot,
            Bytes(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + n)), false));
    }
    return out;
}

inline Bytes linkFrame(uint16_t command, uint8_t byte)
{
    return frame(command, 1, 0, Bytes { byte }, false);
}

} // namespace qz::test
