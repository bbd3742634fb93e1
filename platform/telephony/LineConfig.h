// The telephony lines of this system: configured Hayes modems. A line has a name, the serial
// device of its modem and the settings the modem is driven with; its configuration is kept as one
// binary value named by the line's name under the key qzVespra of the settings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qz {

// Dialling abilities of a line's modem.
enum LineCaps : uint8_t {
    CapDialBilling = 1, // waits for the billing tone itself ("$")
    CapDialDialtone = 2, // waits for a second dial tone itself ("W", "w")
    CapDialQuiet = 4, // waits for quiet answer itself ("@")
    CapPartialDial = 8, // dials a number in parts (";" keeps the modem in command mode)
    CapAll = 15,
};

struct LineConfig {
    std::string name; // at most 127 characters
    std::string device; // the modem's serial device
    uint32_t speed = 115200;
    bool hardwareFlow = true;
    uint8_t caps = CapAll;
    char dialMode = 'T'; // "T" tone, "P" pulse: the dialling location's mode
    std::string init = "AT&FE0V1X4&C1&D2"; // sent before every call
};

constexpr size_t kLineConfigSize = 332;
constexpr size_t kLineNameSize = 128;
constexpr size_t kLineInitSize = 64;
constexpr const char* kLineConfigKey = "qzVespra";

std::array<uint8_t, kLineConfigSize> encodeLineConfig(const LineConfig& config);
// nullopt for a value of another size or mark.
std::optional<LineConfig> decodeLineConfig(std::span<const uint8_t> bytes);

// The modems the system has, in line order, each with its default configuration.
class LineDirectory {
public:
    virtual ~LineDirectory() = default;
    virtual std::vector<LineConfig> lines() = 0;
};

// Modems on USB (/dev/serial/by-id, named after their id) and on serial ports that have a
// UART (ttyS, named after the port).
LineDirectory& systemLineDirectory();

} // namespace qz
