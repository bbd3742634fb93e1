// Two Hayes modems and the telephone line between them, over pseudo-terminals. Each modem's
// device is the slave side of a pseudo-terminal that a library opens as its serial port; its
// status lines and DTR are reached through devices(), as the port's ModemLines.
//
// Command mode knows E, V, Q, X, Z, &F, &C, &D, S0, S7, D, A, H and O. A modem dialling the
// other one's number rings it: RING at the callee, then CONNECT on both sides after S0 rings or
// the callee's ATA; the line then carries data both ways until a side hangs up (H, Z, DTR
// dropped under &D2 or &D3, "+++" between a second of silence on either side and ATH) or
// dropLine() is called, when the other side gets NO CARRIER and loses carrier. BUSY, NO ANSWER
// and NO DIALTONE come on demand, and so do the words of modems with more call progress
// (RINGING for the far end ringing, DELAYED, BLACKLISTED), a RING while dialling, an OK that
// ends a dial and a dial the modem never says anything more about; a number that nobody has
// gives NO CARRIER. A port's reads and writes can be made to fail, and its status lines unreadable.
// A modem can be unplugged (its device hangs up and goes away, as a USB modem pulled out) and
// plugged back in under the same name.
#pragma once

#include "platform/serial/SerialPort.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::test {

class SimulatedModems {
public:
    enum class Outcome {
        Normal,
        Busy,
        NoAnswer,
        NoDialtone,
        Delayed,
        Blacklisted,
        RingbackThenBusy,
        RingThenNoAnswer,
        Idle,
        Silent
    };

    SimulatedModems();
    ~SimulatedModems();
    SimulatedModems(const SimulatedModems&) = delete;
    SimulatedModems& operator=(const SimulatedModems&) = delete;

    bool ready() const { return ready_; }
    // The serial device of modem m (0 or 1): a name that stays when the modem is plugged back.
    const std::string& device(int m) const { return modems_[m].path; }
    // The telephone number that rings modem m (digits only).
    void setNumber(int m, const std::string& digits);
    // What the next dial of modem m leads to.
    void setNextDialOutcome(int m, Outcome outcome);
    // The line goes dead: both sides lose carrier.
    void dropLine();
    // Modem m reports RINGING for each ring of the modem it calls.
    void setReportsRingback(int m, bool on);
    // The next read or write on a port of modem m fails (-1), once each.
    void failNextRead(int m) { modems_[m].failRead.store(true); }
    void failNextWrite(int m) { modems_[m].failWrite.store(true); }
    // Modem m's status lines cannot be read (as on a pseudo-terminal or some USB modems): the
    // ports see only what it says.
    void setStatusReadable(int m, bool on) { modems_[m].statusReadable.store(on); }
    // Modem m takes command lines but answers none (a modem that hangs).
    void setMute(int m, bool on);
    // Modem m goes away: the port a library holds on it hangs up (reads end, status lines and
    // writes fail), its device cannot be opened, and a call it was in ends for the other side.
    void unplug(int m);
    // Modem m comes back under the same device name, in command mode with its defaults.
    bool plugBack(int m);

    // Opens the two devices with their simulated status lines; any other path is refused.
    SerialDevices& devices() { return devices_; }
    ModemLines& lines(int m) { return lines_[m]; }

    // Command lines modem m received, in order, as typed ("ATE0S0=2").
    std::vector<std::string> commands(int m) const;
    // Every byte modem m received in command mode, as it came.
    std::vector<uint8_t> commandBytes(int m) const;
    // Numbers modem m dialled, each whole (segments ending in ";" joined).
    std::vector<std::string> dialled(int m) const;
    bool connected() const;
    uint32_t status(int m) const { return modems_[m].status.load(); }
    bool dtr(int m) const;
    int ringsSeen(int m) const;

private:
    enum class State { Command, Dialling, Ringing, Online, OnlineCommand };
    struct Modem {
        int master = -1;
        int keep = -1; // our own hold on the slave, so the master never sees a hang-up
        std::string path; // a link to node
        std::string node; // the pseudo-terminal's slave
        std::atomic<bool> plugged { true };
        bool mute = false;
        bool echo = true;
        bool verbose = true;
        bool quiet = false;
        int x = 4;
        int s0 = 0;
        int s7 = 50;
        int ampC = 1;
        int ampD = 2;
        bool dtr = true;
        State state = State::Command;
        std::string line;
        std::string partialDial;
        std::string number;
        Outcome next = Outcome::Normal;
        int rings = 0;
        std::deque<uint8_t> out; // to the library
        std::vector<std::string> commands;
        std::vector<uint8_t> commandBytes;
        std::vector<std::string> dialled;
        uint64_t lastByteMs = 0;
        uint64_t escapeAtMs = 0; // "+++" seen after a second of silence
        std::atomic<uint32_t> status { 0 };
        bool ringback = false;
        std::atomic<bool> failRead { false };
        std::atomic<bool> failWrite { false };
        std::atomic<bool> statusReadable { true };
    };
    class Lines final : public ModemLines {
    public:
        Lines(SimulatedModems& sim, int m)
            : sim_(sim)
            , m_(m)
        {
        }
        bool status(uint32_t& word) override
        {
            word = sim_.status(m_);
            return sim_.modems_[m_].statusReadable.load() && sim_.modems_[m_].plugged.load();
        }
        bool setDtr(bool on) override
        {
            sim_.setDtr(m_, on);
            return true;
        }

    private:
        SimulatedModems& sim_;
        int m_;
    };
    class Devices final : public SerialDevices {
    public:
        explicit Devices(SimulatedModems& sim)
            : sim_(sim)
        {
        }
        std::unique_ptr<SerialPort> open(const std::string& path, const SerialSettings& settings, int* error) override;

    private:
        SimulatedModems& sim_;
    };

    bool openPty(int m);
    void closePty(int m);
    void run();
    void wake();
    void onBytes(int m, const uint8_t* p, size_t n);
    void onCommandLine(int m, const std::string& text);
    bool dial(int m, const std::string& rest);
    void connect();
    void hangUp(int m, bool tellOther);
    void reset(int m);
    void result(int m, int code);
    void say(int m, const std::string& text);
    void updateStatus(int m);
    void setDtr(int m, bool on);
    void flush(int m);
    static uint64_t nowMs();

    std::string folder_; // holds the devices' names
    std::array<Modem, 2> modems_;
    bool callUp_ = false; // a call exists between the two (ringing or connected)
    int caller_ = -1;
    mutable std::mutex mutex_;
    int wakeFd_ = -1;
    std::atomic<bool> stop_ { false };
    bool ready_ = false;
    Lines lines_[2] { Lines(*this, 0), Lines(*this, 1) };
    Devices devices_ { *this };
    std::thread thread_;
};

} // namespace qz::test
