/*
 * Packs a LineConfig into a fixed 332-byte value and back, and lists the serial devices that can
 * carry a modem. The record is a 4-byte mark, then name and device in 128 bytes each, then speed
 * as 4 little-endian bytes. One byte each of flow, caps and dial mode follow, then a zero byte at
 * 267 and 64 bytes of init string from 268. decodeLineConfig accepts only that size and mark.
 * SystemLineDirectory builds default configs from /dev/serial/by-id and ttyS0 to ttyS7.
 */
#include "platform/telephony/LineConfig.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace qz {

namespace {

constexpr uint8_t kMark[4] = { 'q', 'z', 'L', '1' };
constexpr size_t kNameAt = 4;
constexpr size_t kDeviceAt = kNameAt + kLineNameSize;
constexpr size_t kSpeedAt = kDeviceAt + kLineNameSize;
constexpr size_t kFlowAt = kSpeedAt + 4;
constexpr size_t kCapsAt = kFlowAt + 1;
constexpr size_t kDialModeAt = kCapsAt + 1;
constexpr size_t kInitAt = kDialModeAt + 2;
static_assert(kInitAt + kLineInitSize == kLineConfigSize);

void putText(uint8_t* at, size_t size, const std::string& text)
{
    // out starts zero-filled and at most size - 1 bytes are copied, so every text field keeps a
    // terminating zero; longer text is cut.
    std::memcpy(at, text.data(), std::min(text.size(), size - 1));
}

std::string getText(const uint8_t* at, size_t size)
{
    const auto* p = reinterpret_cast<const char*>(at);
    // Bounded by size - 1, so a field with no zero still yields at most 127 or 63 characters.
    return std::string(p, strnlen(p, size - 1));
}

} // namespace

std::array<uint8_t, kLineConfigSize> encodeLineConfig(const LineConfig& c)
{
    std::array<uint8_t, kLineConfigSize> out {};
    std::memcpy(out.data(), kMark, sizeof kMark);
    putText(out.data() + kNameAt, kLineNameSize, c.name);
    putText(out.data() + kDeviceAt, kLineNameSize, c.device);
    for (int i = 0; i < 4; ++i)
        out[kSpeedAt + i] = static_cast<uint8_t>(c.speed >> (8 * i));
    out[kFlowAt] = c.hardwareFlow ? 1 : 0;
    out[kCapsAt] = c.caps;
    out[kDialModeAt] = static_cast<uint8_t>(c.dialMode);
    putText(out.data() + kInitAt, kLineInitSize, c.init);
    return out;
}

std::optional<LineConfig> decodeLineConfig(std::span<const uint8_t> b)
{
    if (b.size() != kLineConfigSize || std::memcmp(b.data(), kMark, sizeof kMark) != 0) return std::nullopt;
    LineConfig c;
    c.name = getText(b.data() + kNameAt, kLineNameSize);
    c.device = getText(b.data() + kDeviceAt, kLineNameSize);
    c.speed = 0;
    for (int i = 0; i < 4; ++i)
        c.speed |= static_cast<uint32_t>(b[kSpeedAt + i]) << (8 * i);
    c.hardwareFlow = b[kFlowAt] != 0;
    // Bits outside the four known abilities are dropped.
    c.caps = b[kCapsAt] & CapAll;
    // Any byte other than 'P' reads as tone.
    c.dialMode = b[kDialModeAt] == 'P' ? 'P' : 'T';
    c.init = getText(b.data() + kInitAt, kLineInitSize);
    return c;
}

namespace {

bool hasUart(const std::filesystem::path& device)
{
    // O_NONBLOCK keeps open from waiting for carrier on a modem line, and O_NOCTTY keeps the port
    // from becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct s {};
    // ttyS nodes with no hardware behind them report PORT_UNKNOWN.
    const bool uart = ioctl(fd, TIOCGSERIAL, &s) == 0 && s.type != PORT_UNKNOWN;
    ::close(fd);
    return uart;
}

class SystemLineDirectory final : public LineDirectory {
public:
    std::vector<LineConfig> lines() override
    {
        namespace fs = std::filesystem;
        std::vector<LineConfig> out;
        std::error_code ec;
        std::vector<fs::path> ids;
        // With the error code, a missing by-id folder yields no lines instead of throwing.
        for (const auto& e : fs::directory_iterator("/dev/serial/by-id", ec))
            ids.push_back(e.path());
        // Sorting gives a stable line order between runs.
        std::sort(ids.begin(), ids.end());
        for (const auto& p : ids) {
            LineConfig c;
            // Cut to 127 characters so the name fits its field.
            c.name = p.filename().string().substr(0, kLineNameSize - 1);
            c.device = p.string();
            out.push_back(c);
        }
        // Serial ports come after every USB modem.
        for (int i = 0; i < 8; ++i) {
            const fs::path dev = "/dev/ttyS" + std::to_string(i);
            if (!fs::exists(dev, ec) || !hasUart(dev)) continue;
            LineConfig c;
            c.name = dev.filename().string();
            c.device = dev.string();
            out.push_back(c);
        }
        return out;
    }
};

} // namespace

LineDirectory& systemLineDirectory()
{
    static SystemLineDirectory directory;
    return directory;
}

} // namespace qz
