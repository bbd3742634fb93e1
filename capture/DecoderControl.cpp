/*
 * Programs a board's decoder through DecoderRegisters one byte per offset, guarding each slot with
 * its own mutex. selectCamera maps a camera to a device and channel and reads the board type from
 * the BoardTable. In mode 0 it sets the input multiplexer or the GPIO nibbles and then the
 * camera's adjustment registers from CaptureSettings; in mode 1 it sets GPIO nibbles only.
 * writeInitialBlock writes a fixed sequence, with scaling picked by resolution index and timing by
 * format. The private bit helpers expect the caller to hold the slot's lock.
 */
#include "capture/DecoderControl.h"

namespace qz {
namespace {

// The multiplexer bits (IFORM bits 5-6) of inputs 0 to 3.
uint8_t multiplexerOf(int channel)
{
    static constexpr uint8_t kMux[4] = { 0x40, 0x60, 0x20, 0x00 };
    // Only the low two bits pick the entry, so channel 5 uses channel 1's bits.
    return kMux[channel & 3];
}

bool isPal(uint8_t format)
{
    return format == 0x5B || format == 0x5D || format == 0x5F;
}

} // namespace

int statsFrameCountOf(uint8_t videoFormat)
{
    // The three formats isPal accepts, and 0x5E, give 25; every other byte gives 30.
    return isPal(videoFormat) || videoFormat == 0x5E ? 25 : 30;
}

DecoderControl::DecoderControl(std::shared_ptr<DecoderRegisters> registers, CaptureSettings& settings)
    : registers_(std::move(registers))
    , settings_(settings)
{
}

void DecoderControl::orBits(int slot, uint32_t offset, uint8_t bits)
{
    registers_->write(slot, offset, uint8_t(registers_->read(slot, offset) | bits));
}

void DecoderControl::setBits(int slot, uint32_t offset, uint8_t keep, uint8_t bits)
{
    // Keeps the bits set in `keep` and ORs in `bits`: keep 0x0F with 3 << 4 = 0x30 leaves the low
    // nibble and writes 3 into the high one.
    registers_->write(slot, offset, uint8_t((registers_->read(slot, offset) & keep) | bits));
}

void DecoderControl::loadAdjustments(int slot, int camera)
{
    const AdjustRegisters a = settings_.registers(camera);
    // Each value has nine bits: the low byte goes to its own register, and bit 8 sets or clears a
    // bit of kEControl, whose whole byte is then copied to kOControl. Contrast 511 (0x1FF) writes
    // 0xFF and sets 0x04; 216 writes 0xD8 and clears it.
    auto controlBit = [&](uint8_t bit, unsigned value) {
        const uint8_t c = registers_->read(slot, reg::kEControl);
        const uint8_t v = uint8_t(value & 0x100 ? c | bit : c & ~bit);
        registers_->write(slot, reg::kEControl, v);
        registers_->write(slot, reg::kOControl, v);
    };
    registers_->write(slot, reg::kBright, uint8_t(a.brightness));
    registers_->write(slot, reg::kContrastLo, uint8_t(a.contrast));
    controlBit(0x04, a.contrast);
    registers_->write(slot, reg::kHue, uint8_t(a.hue));
    registers_->write(slot, reg::kSatULo, uint8_t(a.saturationU));
    controlBit(0x02, a.saturationU);
    registers_->write(slot, reg::kSatVLo, uint8_t(a.saturationV));
    controlBit(0x01, a.saturationV);
}

// The camera's channel on GPIO data byte 0's low nibble and its group on byte 1's high nibble.
void DecoderControl::gpioGroup(int slot, int channel, int group)
{
    orBits(slot, reg::kGpioOutEn0, 0x0F);
    setBits(slot, reg::kGpioData0, 0xF0, uint8_t(channel & 0x0F));
    orBits(slot, reg::kGpioOutEn1, 0xF0);
    setBits(slot, reg::kGpioData1, 0x0F, uint8_t(group << 4));
}

int16_t DecoderControl::selectCamera(const BoardTable& t, const CameraMap& map, int camera, int mode)
{
    const DeviceChannel dc = cameraToDeviceChannel(t, map, camera);
    // The checks run in this order, so an unknown camera or an unserved board gives -1 even for an
    // unused mode, which otherwise gives 0.
    if (dc.device == 0) return -1;
    const int type = t.boardType[size_t(dc.device)];
    if (type > kLastBoardType) return -1;
    if ((type >= 18 && type <= 20)) return -1;
    if (mode != 0 && mode != 1) return 0;
    const int slot = t.slotOf(dc.device);
    const int ch = dc.channel;

    if (type == 0) return 0;
    if (mode == 0) {
        // These types take only channels 0-3; this is checked before any register is touched.
        if (((type >= 4 && type <= 8) || (type >= 13 && type <= 16) || type >= 25) && ch > 3) return -1;
        std::lock_guard lock(slotLock(slot));
        switch (type) {
        case 1: case 2:
            orBits(slot, reg::kGpioOutEn0, 0xF0);
            setBits(slot, reg::kGpioData0, 0x0F, uint8_t(ch << 4));
            break;
        case 3: case 9: case 10: case 11: case 12:
            orBits(slot, reg::kGpioOutEn0, 0xF0);
            setBits(slot, reg::kGpioData0, 0x0F, uint8_t((ch & 7) << 4));
            // Channel 10 writes 2 (10 & 7) into the high nibble along with the 0x60 multiplexer
            // bits; channel 5 writes 5 with 0x40.
            setBits(slot, reg::kIform, 0x9F, ch < 8 ? 0x40 : 0x60);
            break;
        case 17: case 21: case 22: case 23: case 24:
            // Keep mask 0x0F clears all of bits 4-7 before the multiplexer bits of channel % 4 go
            // in.
            setBits(slot, reg::kIform, 0x0F, multiplexerOf(ch % 4));
            break;
        default:
            setBits(slot, reg::kIform, 0x9F, multiplexerOf(ch));
            break;
        }
        // Adjustments are loaded after the input is switched, while the slot lock is still held.
        loadAdjustments(slot, camera);
        return 0;
    }

    // Mode 1: the GPIO pins only.
    switch (type) {
    case 1: case 2: {
        std::lock_guard lock(slotLock(slot));
        orBits(slot, reg::kGpioOutEn0, 0x0F);
        setBits(slot, reg::kGpioData0, 0xF0, uint8_t(ch));
        return 0;
    }
    case 3: case 9: case 10: case 11: case 12: {
        const bool low = ch < 8;
        // Type 3 with channel 5 gives group 1, and type 9 with channel 5 gives group 2; channel 10
        // sends 2 with the opposite group.
        const int group = low == (type == 3) ? 1 : 2;
        std::lock_guard lock(slotLock(slot));
        gpioGroup(slot, low ? ch : ch - 8, group);
        return 0;
    }
    case 17: case 21: case 22: case 23: case 24: {
        // Drives the pins of device 1's slot, keyed by camera number rather than channel: camera 3
        // gives channel 3 in group 2, and camera 12 gives channel 4 in group 1.
        const int first = t.slotOf(1);
        if (camera > 15 || first < 0) return -1;
        std::lock_guard lock(slotLock(first));
        gpioGroup(first, camera < 8 ? camera : camera - 8, camera < 8 ? 2 : 1);
        return 0;
    }
    default: {
        // Other types write nothing and still return 0, except systemKind 9 with types 14-16,
        // handled like type 17, and type 4, which sets the low nibble like types 1 and 2.
        if (t.systemKind() == 9 && type >= 14 && type <= 16) {
            const int first = t.slotOf(1);
            if (camera > 15 || first < 0) return -1;
            std::lock_guard lock(slotLock(first));
            gpioGroup(first, camera < 8 ? camera : camera - 8, camera < 8 ? 2 : 1);
        } else if (type == 4) {
            std::lock_guard lock(slotLock(slot));
            orBits(slot, reg::kGpioOutEn0, 0x0F);
            setBits(slot, reg::kGpioData0, 0xF0, uint8_t(ch));
        }
        return 0;
    }
    }
}

int DecoderControl::writeInitialBlock(int slot, uint8_t format, int resolutionIndex)
{
    std::lock_guard lock(slotLock(slot));
    auto w = [&](uint32_t offset, uint8_t v) { registers_->write(slot, offset, v); };
    // Writes the value at the offset and again 0x80 above it.
    auto both = [&](uint32_t even, uint8_t v) {
        w(even, v);
        w(even + 0x80, v);
    };
    w(reg::kIform, format);
    w(0x008, 0);
    both(0x010, 0x1A);
    both(0x014, 0xF4);
    both(0x02C, 0);
    w(0x0B0, 0);
    w(0x0B4, 0);
    both(0x040, 0);
    w(0x044, 0);
    w(0x048, 0x06);
    both(0x04C, 0x60);
    both(0x050, 0);
    w(0x05B, 0);
    w(0x0F0, 0);
    w(0x0F4, 0);
    w(0x0F8, 0);

    struct Scaling {
        uint8_t crop, hdelay, hactive, hscaleHi, hscaleLo, vfilter;
    };
    static constexpr Scaling kScaling[] = {
        { 0x11, 0x42, 0x40, 0x14, 0x80, 0 },
        { 0x12, 0x82, 0x80, 0x02, 0x40, 0 },
        { 0x12, 0x82, 0x80, 0x02, 0x40, 0 },
        { 0x21, 0x4A, 0x60, 0x19, 0x8B, 1 },
        { 0x21, 0x4A, 0x60, 0x19, 0x8B, 1 },
        { 0x22, 0x96, 0xD0, 0x04, 0x4F, 0 },
    };
    // Rows are picked by resolution index 0-5; any other index leaves these six register pairs
    // unwritten.
    if (resolutionIndex >= 0 && resolutionIndex < 6) {
        const Scaling& s = kScaling[resolutionIndex];
        both(0x00C, s.crop);
        both(0x018, s.hdelay);
        both(0x01C, s.hactive);
        both(0x020, s.hscaleHi);
        both(0x024, s.hscaleLo);
        both(0x06C, s.vfilter);
    }

    // 0x0F0-0x0F8 were zeroed above, and only this branch gives them nonzero values.
    if (isPal(format) || format == 0x5E) {
        w(0x060, 0x7F);
        w(0x064, format == 0x5E ? 0xA0 : 0x72);
        w(0x0F8, 0x8E);
        w(0x0F4, 0xDC);
        w(0x0F0, 0xF9);
        w(0x084, 0x08);
    } else {
        w(0x060, 0x68);
        w(0x064, 0x5D);
        w(0x084, 0);
    }
    w(0x068, 0x82);
    w(0x078, 0x7F);
    w(0x0D4, 0x11);
    w(0x0D8, 0x10);
    w(0x0E0, 0);
    w(0x0E4, 0);
    w(0x10D, 0xC0);
    return statsFrameCountOf(format);
}

bool DecoderControl::videoPresent(int slot)
{
    std::lock_guard lock(slotLock(slot));
    return registers_->read(slot, reg::kDstatus) & 0x80;
}

uint8_t DecoderControl::gpioLowNibble(int slot)
{
    std::lock_guard lock(slotLock(slot));
    return registers_->read(slot, reg::kGpioData0) & 0x0F;
}

void DecoderControl::driveHighGpioPins(int slot)
{
    std::lock_guard lock(slotLock(slot));
    orBits(slot, reg::kGpioOutEn1, 0xF0);
    orBits(slot, reg::kGpioData1, 0xF0);
}

} // namespace qz
