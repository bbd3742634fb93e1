/*
 * Decodes the 92-byte board table into a flags word and five per-device byte arrays, and maps
 * cameras to a device and channel and back. Most system kinds work this out by arithmetic on the
 * camera number; kinds 17 and 21 to 24 look the camera up in a CameraMap, which build fills from
 * the same table. cameraToDeviceChannel range-checks its result, and deviceChannelToCamera finds a
 * slot's device by searching the slot entries.
 */
#include "capture/BoardTable.h"

#include <algorithm>

namespace qz {

BoardTable BoardTable::parse(std::span<const uint8_t, kBoardTableSize> b)
{
    BoardTable t;
    // Bytes 0 to 3 form a little-endian word.
    t.flags = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    auto field = [&](size_t offset, std::array<uint8_t, 17>& out) {
        std::copy_n(b.begin() + ptrdiff_t(offset), out.size(), out.begin());
    };
    // Five runs of 17 bytes starting at 4, 21, 38, 55 and 72 fill bytes 4 to 88; device d's board
    // type is byte 4 + d, so device 1's is byte 5.
    field(4, t.boardType);
    field(21, t.inputNumber);
    field(38, t.deviceSlot);
    field(55, t.videoFormat);
    field(72, t.resolution);
    return t;
}

int BoardTable::slotOf(int device) const
{
    if (device < 1 || device > kDevices) return -1;
    const int slot = deviceSlot[size_t(device)];
    // The slot entry is unsigned, so only the upper bound is checked: 16 or 255 gives -1.
    return slot < kDeviceSlots ? slot : -1;
}

bool hasRegisters(int t)
{
    return (t >= 1 && t <= 9) || (t >= 13 && t <= 17) || (t >= 21 && t <= kLastBoardType);
}

bool servedBoardType(int t)
{
    return t == 0 || hasRegisters(t);
}

void CameraMap::enter(int camera, int device, int channel)
{
    // Anything out of range is ignored without an error.
    if (camera < 0 || camera >= kCameras || device < 1 || device > kDevices || channel < 0
        || channel >= kMappedChannels)
        return;
    forward_[size_t(camera)] = { device, channel };
    // Camera 0 is stored as 0, which camera() also returns for an entry never made.
    reverse_[size_t(device)][size_t(channel)] = int16_t(camera);
}

int CameraMap::build(const BoardTable& t)
{
    // Walks the devices whose flag bit is set. Type 17 or 21 puts four cameras on devices j to
    // j+3, channel 0, and four more on devices 1 to 4 for each extension bit 16 to 18 that is set.
    // With device 1 of type 21 and bit 16 set, cameras 0 to 3 go to channel 0, cameras 4 to 7 to
    // channel 1, and build returns 8.
    int c = 0;
    int j = 1;
    auto four = [&](int firstDevice, int channel) {
        for (int i = 0; i < 4; ++i)
            enter(c++, firstDevice + i, channel);
    };
    while (j <= kDevices) {
        if (!(t.flags >> (j - 1) & 1)) {
            ++j;
            continue;
        }
        const int type = t.boardType[size_t(j)];
        if (type == 17 || type == 21) {
            four(j, 0);
            for (int e = 1; e <= 3; ++e)
                if (t.flags >> (15 + e) & 1) four(1, e);
            // A group covers four devices, so its other three members are not visited again.
            j += 4;
        } else if (type >= 22 && type <= 24) {
            four(j, 0);
            // Type 22 with bit 19 set adds four cameras on devices 5 to 8, channel 1.
            if (type == 22 && (t.flags >> 19 & 1)) four(5, 1);
            j += 4;
        } else {
            ++j;
        }
    }
    return c;
}

DeviceChannel CameraMap::deviceChannel(int camera) const
{
    if (camera < 0 || camera >= kCameras) return {};
    return forward_[size_t(camera)];
}

int CameraMap::camera(int device, int channel) const
{
    if (device < 1 || device > kDevices || channel < 0 || channel >= kMappedChannels) return 0;
    return reverse_[size_t(device)][size_t(channel)];
}

namespace {

DeviceChannel unchecked(const BoardTable& t, const CameraMap& map, int camera)
{
    switch (t.systemKind()) {
    case 0:
        return { 1, camera };
    case 1:
    case 2:
        // Eight channels per device: camera 9 is device 2, channel 1.
        return { camera / 8 + 1, camera % 8 };
    case 3:
        return { camera / 16 + 1, camera % 16 };
    case 4: case 5: case 6: case 7: case 8:
    case 13: case 14: case 15: case 16:
    case 25: case 26:
        return { camera / 4 + 1, camera % 4 };
    case 9: {
        const int d = camera / 4 + 1;
        // A device past 16 would fall outside the 17-entry array, so it returns no device before
        // the array is read.
        if (d > kDevices) return {};
        const int type = t.boardType[size_t(d)];
        // In kind 9, the device's own board type decides how the camera number maps to a channel.
        if ((type >= 6 && type <= 9) || (type >= 14 && type <= 16)) return { d, camera % 4 };
        if (type >= 10 && type <= 12) return { d, camera % 16 };
        return {};
    }
    case 17: case 21: case 22: case 23: case 24:
        return map.deviceChannel(camera);
    default:
        return {};
    }
}

} // namespace

DeviceChannel cameraToDeviceChannel(const BoardTable& t, const CameraMap& map, int camera)
{
    if (camera < 0) return {};
    const DeviceChannel dc = unchecked(t, map, camera);
    // The channel must be below 16 and the device must hold a valid slot, so a caller may index
    // slots and channels with the result.
    if (dc.device < 1 || dc.device > kDevices || dc.channel < 0 || dc.channel >= kChannelsPerSlot
        || t.slotOf(dc.device) < 0)
        return {};
    return dc;
}

// The inverse follows the forward numbering of every kind that has one. Kinds 2, 6-8, 14-16
// and 26 once fell to "channel alone"; kind 2 now maps back as 8b + channel and kinds 6-8, 14-16
// and 26 as 4b + channel, as their forward map counts. The round trip shows it: camera 9 of
// kind 2 is device 2, channel 1, which came back as camera 1 and now as 9; camera 6 of kind 7
// is device 2, channel 2, which came back as 2 and now as 6 (RoundTripForEverySystemKind).
int deviceChannelToCamera(const BoardTable& t, const CameraMap& map, int slot, int channel)
{
    // b is the 0-based number of the first device whose slot entry matches; with no match it stays
    // 0, which is device 1. With slot 3 on device 2, b = 1, and channel 2 of kind 4 gives camera
    // 6.
    int b = 0;
    for (int d = 1; d <= kDevices; ++d) {
        if (t.deviceSlot[size_t(d)] == slot) {
            b = d - 1;
            break;
        }
    }
    switch (t.systemKind()) {
    case 1:
    case 2:
        return 8 * b + channel;
    case 3:
        return 16 * b + channel;
    case 9: {
        const int type = t.boardType[size_t(b + 1)];
        return (type >= 10 && type <= 12 ? 16 : 4) * b + channel;
    }
    case 17: case 21: case 22: case 23: case 24:
        return map.camera(b + 1, channel);
    case 0: case 4: case 5: case 6: case 7: case 8:
    case 13: case 14: case 15: case 16:
    case 25: case 26:
        return 4 * b + channel;
    default:
        // Kinds with no numbering of their own give the channel alone.
        return channel;
    }
}

} // namespace qz
