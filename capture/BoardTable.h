// The caller's description of its capture boards (the 92-byte board table) and the numbering of
// cameras over devices and channels that follows from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qz {

constexpr size_t kBoardTableSize = 92;
constexpr int kDevices = 16;         // device numbers 1 to 16
constexpr int kDeviceSlots = 16;     // slots 0 to 15
constexpr int kChannelsPerSlot = 16; // channels 0 to 15
constexpr int kLastBoardType = 26;

struct BoardTable {
    uint32_t flags = 0; // bit d-1: device d present; bits 16-18 extension boards; bit 19 second group
    // Index d is device number d (1 to 16); index 0 is not read.
    std::array<uint8_t, 17> boardType {};
    std::array<uint8_t, 17> inputNumber {};
    std::array<uint8_t, 17> deviceSlot {};
    std::array<uint8_t, 17> videoFormat {};
    std::array<uint8_t, 17> resolution {};

    static BoardTable parse(std::span<const uint8_t, kBoardTableSize> bytes);

    // The camera numbering and the register access follow device 1's board type.
    int systemKind() const { return boardType[1]; }
    // The slot of a device number; -1 for a number or a slot entry out of range.
    int slotOf(int device) const;
};

// Whether a board type has decoder registers (types 1-9, 13-17, 21-26).
bool hasRegisters(int boardType);
// Whether the board inputs of a board type exist at all (0, 1-9, 13-17, 21-26).
bool servedBoardType(int boardType);

struct DeviceChannel {
    int device = 0; // 1 to 16; 0 = no device
    int channel = 0;
};

// The cameras of the TRQ-524 boards (system kinds 17 and 21-24), both ways.
class CameraMap {
public:
    static constexpr int kCameras = 64;
    static constexpr int kMappedChannels = 4;

    // Enters the cameras of the table's TRQ-524 boards; the number entered. Entries of an earlier
    // build that this one does not write stay as they were.
    int build(const BoardTable& table);

    DeviceChannel deviceChannel(int camera) const;
    int camera(int device, int channel) const; // 0 when not entered

private:
    void enter(int camera, int device, int channel);
    std::array<DeviceChannel, kCameras> forward_ {};
    std::array<std::array<int16_t, kMappedChannels>, kDevices + 1> reverse_ {};
};

// Camera (0-based) to its device and channel; device 0 when the camera has none. Every number
// is range-checked: a device out of 1-16 or a channel out of 0-15 is no device.
DeviceChannel cameraToDeviceChannel(const BoardTable& table, const CameraMap& map, int camera);
// The camera whose frames a slot's channel carries: the inverse of cameraToDeviceChannel.
int deviceChannelToCamera(const BoardTable& table, const CameraMap& map, int slot, int channel);

} // namespace qz
