// Camera numbers to (device, channel) and back, for every system kind.
#include "capture/BoardTable.h"
#include "capture/qzWDM32.h"
#include "capture/CaptureFixture.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using test::Board;

// Devices 1-16 in slots 0-15, device 1 of the given kind and the others of `others`.
BoardTable tableOfKind(int kind, int others, uint32_t flags = 0xFFFF)
{
    std::array<uint8_t, 92> bytes {};
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = uint8_t(flags >> (8 * i));
    for (int d = 1; d <= 16; ++d) {
        bytes[size_t(4 + d)] = uint8_t(d == 1 ? kind : others);
        bytes[size_t(38 + d)] = uint8_t(d - 1);
    }
    return BoardTable::parse(std::span<const uint8_t, 92>(bytes));
}

// The event of a slot's channel names the camera that was selected there: every camera that
// has a device comes back from its (slot, channel). Kinds 10-12, 18-20 and above 26 have none.
TEST(CameraMap, RoundTripForEverySystemKind)
{
    struct Case {
        int kind;
        int cameras; // cameras 0 .. cameras-1 have a device, the next one not (0: none at all)
        int others = -1;
        uint32_t flags = 0xFFFF;
    };
    const Case cases[] = {
        { 0, 16 }, { 1, 128 }, { 2, 128 }, { 3, 256 }, { 4, 64 }, { 5, 64 }, { 6, 64 }, { 7, 64 }, { 8, 64 },
        { 9, 64, 14 }, { 13, 64 }, { 14, 64 }, { 15, 64 }, { 16, 64 }, { 25, 64 }, { 26, 64 },
        { 17, 16, 0, 0x70001 }, { 21, 16, 0, 0x70001 }, { 22, 8, 0, 0x80001 }, { 23, 4, 0, 1 }, { 24, 4, 0, 1 },
        { 10, 0 }, { 11, 0 }, { 12, 0 }, { 18, 0 }, { 19, 0 }, { 20, 0 }, { 27, 0 }, { 255, 0 },
    };
    for (const Case& c : cases) {
        const BoardTable t = tableOfKind(c.kind, c.others < 0 ? c.kind : c.others, c.flags);
        CameraMap map;
        map.build(t);
        for (int camera = 0; camera < c.cameras; ++camera) {
            const DeviceChannel dc = cameraToDeviceChannel(t, map, camera);
            ASSERT_NE(dc.device, 0) << "kind " << c.kind << " camera " << camera;
            EXPECT_EQ(deviceChannelToCamera(t, map, t.slotOf(dc.device), dc.channel), camera)
                << "kind " << c.kind << " camera " << camera;
        }
        EXPECT_EQ(cameraToDeviceChannel(t, map, c.cameras).device, 0) << "kind " << c.kind;
        EXPECT_EQ(cameraToDeviceChannel(t, map, -1).device, 0) << "kind " << c.kind;
    }
}

TEST(CameraMap, FourInputBoardsAndTheTrq524Extensions)
{
    const BoardTable four = tableOfKind(4, 4);
    CameraMap none;
    const DeviceChannel six = cameraToDeviceChannel(four, none, 6);
    EXPECT_EQ(six.device, 2);
    EXPECT_EQ(six.channel, 2);

    // A TRQ-524/L with extension boards 1 and 2: cameras 0-3 on devices 1-4 channel 0, 4-7 on
    // channel 1, 8-11 on channel 2.
    const auto bytes = test::boardTable(0x3000F, { { 1, 21, 1, 0 }, { 2, 21, 2, 1 }, { 3, 21, 3, 2 }, { 4, 21, 4, 3 } });
    EXPECT_EQ(_qzUpdateTabBoard_WDM(bytes.data()), 12);
    const BoardTable t = BoardTable::parse(std::span<const uint8_t, 92>(bytes));
    CameraMap map;
    ASSERT_EQ(map.build(t), 12);
    for (int camera = 0; camera < 12; ++camera) {
        EXPECT_EQ(map.deviceChannel(camera).device, camera % 4 + 1);
        EXPECT_EQ(map.deviceChannel(camera).channel, camera / 4);
    }
    EXPECT_EQ(_qzUpdateTabBoard_WDM(test::boardTable(1, { { 1, 4, 1, 0 } }).data()), 0);
}

// Out-of-range numbers from the caller's table never index past it.
TEST(CameraMap, RangeChecksTheTable)
{
    auto bytes = test::boardTable(1, { { 1, 4, 1, 0 } });
    bytes[38 + 1] = 16; // slot out of range
    BoardTable t = BoardTable::parse(std::span<const uint8_t, 92>(bytes));
    CameraMap map;
    EXPECT_EQ(cameraToDeviceChannel(t, map, 0).device, 0);
    EXPECT_EQ(t.slotOf(0), -1);
    EXPECT_EQ(t.slotOf(17), -1);
    // Every flag set with TRQ-524 boards on every device: the map stops at its last camera.
    std::array<uint8_t, 92> all {};
    all.fill(17);
    all[0] = all[1] = all[2] = all[3] = 0xFF;
    t = BoardTable::parse(std::span<const uint8_t, 92>(all));
    EXPECT_EQ(map.build(t), 64);
    EXPECT_EQ(cameraToDeviceChannel(t, map, 1000).device, 0);
}

} // namespace
} // namespace qz
