// Byte access to the video decoder registers of a capture board: the stand-in for the boards'
// register-access libraries (open, close, read a byte, write a byte, addressed by device slot and
// register offset).
#pragma once

#include <cstdint>
#include <memory>

namespace qz {

// Offsets of the decoder's registers that the capture side names.
namespace reg {
constexpr uint32_t kDstatus = 0x000;      // bit 7: video present
constexpr uint32_t kIform = 0x004;        // video format; bits 5-6 input multiplexer
constexpr uint32_t kBright = 0x028;
constexpr uint32_t kEControl = 0x02C;
constexpr uint32_t kContrastLo = 0x030;
constexpr uint32_t kSatULo = 0x034;
constexpr uint32_t kSatVLo = 0x038;
constexpr uint32_t kHue = 0x03C;
constexpr uint32_t kOControl = 0x0AC;
constexpr uint32_t kGpioOutEn0 = 0x118;
constexpr uint32_t kGpioOutEn1 = 0x119;
constexpr uint32_t kGpioData0 = 0x200;
constexpr uint32_t kGpioData1 = 0x201;
} // namespace reg

class DecoderRegisters {
public:
    virtual ~DecoderRegisters() = default;
    // False when the boards' registers cannot be reached.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual uint8_t read(int slot, uint32_t offset) = 0;
    virtual void write(int slot, uint32_t offset, uint8_t value) = 0;
};

// The registers of a real board: a user-space process cannot reach them here, so opening always
// fails (and reads give 0, writes go nowhere).
std::shared_ptr<DecoderRegisters> boardRegisters();

} // namespace qz
