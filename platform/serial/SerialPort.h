// Serial ports: the stand-in for the Win32 serial-port functions that the modem library uses.
// A port is raw (no character translation, no XON/XOFF), opened exclusively; its modem status
// lines and DTR sit behind ModemLines, so a pseudo-terminal can have a simulated modem's lines.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace qz {

// The modem status word, bit for bit as the system reads it.
enum ModemStatus : uint32_t {
    StatusCts = 0x10, // clear to send
    StatusDsr = 0x20, // data set ready
    StatusRing = 0x40, // ring indicator
    StatusCarrier = 0x80, // receive-line signal detect
};

struct SerialSettings {
    uint32_t speed = 115200;
    bool hardwareFlow = true; // RTS/CTS
};

// Where a port's status lines and DTR are: the device's own, or a simulator's.
class ModemLines {
public:
    virtual ~ModemLines() = default;
    // ModemStatus bits; false when they cannot be read.
    virtual bool status(uint32_t& word) = 0;
    virtual bool setDtr(bool on) = 0;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Waits at most timeoutMs for bytes to read (or an error). True when some wait.
    virtual bool waitReadable(int timeoutMs) = 0;
    // Bytes waiting to be read; -1 on error.
    virtual long bytesWaiting() = 0;
    // Reads what waits, at most into.size() bytes, without waiting; -1 on error.
    virtual long read(std::span<uint8_t> into) = 0;
    // Writes every byte, waiting at most timeoutMs for room; the count written, -1 on error.
    virtual long write(std::span<const uint8_t> bytes, int timeoutMs = 10000) = 0;
    virtual bool modemStatus(uint32_t& word) = 0;
    virtual bool setDtr(bool on) = 0;
    // Drops what waits in both directions.
    virtual void purge() = 0;
    // The device went away (a USB adapter pulled out, the line hung up): nothing more will be read
    // or written. Known once a wait, read or write met it.
    virtual bool gone() = 0;
};

// Opens serial devices by path; tests hand their own.
class SerialDevices {
public:
    virtual ~SerialDevices() = default;
    // Null when the device cannot be opened (missing, in use, not a terminal); error gets errno.
    virtual std::unique_ptr<SerialPort> open(const std::string& path, const SerialSettings& settings, int* error)
        = 0;
};

// A terminal device through termios. lines: null for the device's own status lines and DTR.
std::unique_ptr<SerialPort> openTermiosPort(
    const std::string& path, const SerialSettings& settings, ModemLines* lines, int* error);

// Serial devices as the system has them.
SerialDevices& systemSerialDevices();

} // namespace qz
