// The video decoder of a capture board, programmed one register byte at a time: selecting a
// camera (input multiplexer and GPIO pins) with its picture adjustments, and the register block
// of a newly connected board. Every read-modify-write of a slot's registers is serialised, as
// the capture loop and the caller's thread both select cameras.
#pragma once

#include "capture/BoardTable.h"
#include "capture/CaptureSettings.h"
#include "platform/registers/DecoderRegisters.h"

#include <array>
#include <memory>
#include <mutex>

namespace qz {

class DecoderControl {
public:
    DecoderControl(std::shared_ptr<DecoderRegisters> registers, CaptureSettings& settings);

    DecoderRegisters& registers() { return *registers_; }

    // Mode 0 selects the camera and loads its adjustments; mode 1 sets the GPIO pins only; any
    // other mode does nothing. 0, or -1 for a camera without device, a board type not served or
    // a channel out of range.
    int16_t selectCamera(const BoardTable& table, const CameraMap& map, int camera, int mode);

    // The register block of a board just connected; the frames per statistics measurement that
    // its video format gives (25 PAL and SECAM, 30 NTSC).
    int writeInitialBlock(int slot, uint8_t videoFormat, int resolutionIndex);

    bool videoPresent(int slot);
    uint8_t gpioLowNibble(int slot);
    // Sets bits 4-7 of GPIO output-enable and data byte 1 (the pins that board types 1-4, 9 and
    // 17 drive from their second byte).
    void driveHighGpioPins(int slot);

private:
    void orBits(int slot, uint32_t offset, uint8_t bits);
    void setBits(int slot, uint32_t offset, uint8_t keep, uint8_t bits);
    void loadAdjustments(int slot, int camera);
    void gpioGroup(int slot, int channel, int group);
    std::mutex& slotLock(int slot) { return locks_[size_t(slot)]; }

    std::shared_ptr<DecoderRegisters> registers_;
    CaptureSettings& settings_;
    std::array<std::mutex, kDeviceSlots> locks_;
};

// Frames per statistics measurement of a video format byte: 25 for PAL and SECAM, else 30.
int statsFrameCountOf(uint8_t videoFormat);

} // namespace qz
