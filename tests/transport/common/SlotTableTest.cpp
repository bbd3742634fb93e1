#include "transport/common/SlotTable.h"
#include "transport/FrameKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

namespace qz {
namespace {

using test::Bytes;
using test::bytesOf;

// Stands in for the image library: "encodes" to a fixed JPEG that holds the end marker.
class FakeCodec : public ImageCodec {
public:
    int resizeBitmap(uint8_t* bmp, uint32_t* size, int32_t w, int32_t h) override
    {
        resized = { w, h };
        bmp[4] = static_cast<uint8_t>(w);
        *size = 40 + w * h * 3;
        return resizeResult;
    }
    int bitmapToJpeg(uint8_t* bmp, uint32_t* size, int32_t q) override
    {
        quality = q;
        capacityIn = *size;
        std::memcpy(bmp, jpeg.data(), jpeg.size());
        *size = static_cast<uint32_t>(jpeg.size());
        return jpegResult;
    }
    Bytes jpeg = bytesOf("\xFF\xD8-~x-y\xFF\xD9");
    std::pair<int, int> resized { 0, 0 };
    int quality = -1;
    uint32_t capacityIn = 0;
    int resizeResult = 0;
    int jpegResult = 0;
};

Bytes bitmap(int w, int h)
{
    Bytes b(40 + w * h * 3, 0x80);
    std::memset(b.data(), 0, 40);
    b[0] = 40;
    b[4] = static_cast<uint8_t>(w);
    b[8] = static_cast<uint8_t>(h);
    b[12] = 1;
    b[14] = 24;
    return b;
}

OutgoingMessage ring(uint16_t command, const Bytes& data, uint16_t value = 0)
{
    return { .command = command,
        .slot = 0,
        .data = data.data(),
        .length = static_cast<uint32_t>(data.size()),
        .heightOrValue = value };
}

class SlotTableTest : public ::testing::Test {
protected:
    SlotTable table { kNetworkParams };
    FakeCodec codec;
};

TEST_F(SlotTableTest, AllocatesEverySlotFree)
{
    ASSERT_TRUE(table.allocated());
    ASSERT_EQ(table.size(), 129u);
    EXPECT_EQ(table[1].capacity, 1337344u);
    EXPECT_EQ(table[33].capacity, 24576u);
    EXPECT_EQ(table[128].capacity, 24576u);
    EXPECT_EQ(table.ringWriteSlot(), 65);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].state.load(), SlotFree) << i;
}

// The ring holds 64 messages; the 65th is refused while the worker has taken none, and one taken
// makes room again. The write index wraps from 128 to 65.
TEST_F(SlotTableTest, RingRefusesWhenFullAndWraps)
{
    const Bytes chat = bytesOf("oi");
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(table.place(ring(CmdChat, chat), nullptr), 1) << i;
    EXPECT_EQ(table.place(ring(CmdChat, chat), nullptr), 0);
    EXPECT_EQ(table.ringWriteSlot(), 65);
    EXPECT_EQ(table.takeRingSlot(), 65);
    table.finishSent(65);
    EXPECT_EQ(table.place(ring(CmdChat, chat), nullptr), 1);
    EXPECT_EQ(table.ringWriteSlot(), 66);
}

// Commands with a leading value get it as two little-endian bytes before the caller's data.
TEST_F(SlotTableTest, RingMessageWithValue)
{
    ASSERT_EQ(table.place(ring(CmdConfigRequest, {}, 0x0300), nullptr), 1);
    ASSERT_EQ(table.place(ring(CmdChat, bytesOf("abc"), 0x0300), nullptr), 1);
    EXPECT_EQ(table[65].length, 2u);
    EXPECT_EQ(table[65].buffer[0], 0x00);
    EXPECT_EQ(table[65].buffer[1], 0x03);
    EXPECT_EQ(table[66].length, 3u);
    EXPECT_EQ(table[66].buffer[0], 'a');
}

TEST_F(SlotTableTest, RingRefusesMessageLargerThanItsSlot)
{
    EXPECT_EQ(table.place(ring(CmdChat, Bytes(24576, 'a')), nullptr), 1);
    EXPECT_EQ(table.place(ring(CmdConfigData, Bytes(24575, 'a'), 1), nullptr), 0);
}

// An image offered while the camera's previous message waits is dropped (result 1, nothing
// changes); requests, stops and quality changes always take the slot.
TEST_F(SlotTableTest, CameraSlotDropsImageButForcesControl)
{
    const Bytes bmp = bitmap(4, 2);
    OutgoingMessage image { .command = CmdImage,
        .slot = 3,
        .data = bmp.data(),
        .length = static_cast<uint32_t>(bmp.size()),
        .quality = 50 };
    ASSERT_EQ(table.place(image, &codec), 1);
    const uint32_t firstLength = table[3].length;
    image.quality = 75;
    EXPECT_EQ(table.place(image, &codec), 1);
    EXPECT_EQ(table[3].length, firstLength);
    EXPECT_EQ(table[3].parameter.load(), 50);

    for (uint16_t cmd : { CmdImageRequest, CmdImageStop, CmdImageQuality }) {
        ASSERT_EQ(table.place({ .command = cmd, .slot = 3, .length = 1, .quality = 20 }, &codec), 1);
        EXPECT_EQ(table[3].command, cmd);
        EXPECT_EQ(table[3].length, 1u);
        EXPECT_EQ(table[3].state.load(), SlotReady);
    }
    EXPECT_EQ(table.place({ .command = CmdImageRequest, .slot = 33, .length = 1 }, &codec), 0);
}

// A picture is resized, converted at the slot's quality and escaped, behind its 60-byte header.
TEST_F(SlotTableTest, ImageIsConvertedAndEscapedInItsSlot)
{
    const Bytes bmp = bitmap(8, 4);
    const Bytes header(60, 'H');
    OutgoingMessage m { .command = CmdImage,
        .slot = 7,
        .header = header.data(),
        .data = bmp.data(),
        .length = static_cast<uint32_t>(bmp.size()),
        .quality = 25,
        .width = 4,
        .heightOrValue = 2,
        .socket = 9 };
    ASSERT_EQ(table.place(m, &codec, [](uint8_t cam) { return cam == 7; }), 1);
    EXPECT_EQ(codec.resized, std::make_pair(4, 2));
    EXPECT_EQ(codec.quality, 25);
    EXPECT_EQ(codec.capacityIn, 40u + 4 * 2 * 3);
    const TransportSlot& s = table[7];
    ASSERT_EQ(s.length, 60 + codec.jpeg.size());
    EXPECT_EQ(Bytes(s.buffer.get(), s.buffer.get() + 60), header);
    EXPECT_EQ(Bytes(s.buffer.get() + 60, s.buffer.get() + s.length), bytesOf("\xFF\xD8,~x-y\xFF\xD9"));
    EXPECT_EQ(s.socket, 9u);
    EXPECT_EQ(s.command, CmdImage);
}

// Nobody asked for the camera: result 4 and the slot stays free. Codec failures and pictures that
// would not fit their slot free the slot with result 0.
TEST_F(SlotTableTest, ImageRefusals)
{
    const Bytes bmp = bitmap(4, 2);
    OutgoingMessage m {
        .command = CmdImage, .slot = 2, .data = bmp.data(), .length = static_cast<uint32_t>(bmp.size())
    };
    EXPECT_EQ(table.place(m, &codec, [](uint8_t) { return false; }), 4);
    EXPECT_EQ(table[2].state.load(), SlotFree);

    codec.jpegResult = -1;
    EXPECT_EQ(table.place(m, &codec), 0);
    EXPECT_EQ(table[2].state.load(), SlotFree);
    codec.jpegResult = 0;

    codec.resizeResult = -1;
    m.width = 2;
    m.heightOrValue = 2;
    EXPECT_EQ(table.place(m, &codec), 0);
    codec.resizeResult = 0;

    m.width = 2000; // 2000 x 2000 x 3 does not fit a camera slot
    m.heightOrValue = 2000;
    EXPECT_EQ(table.place(m, &codec), 0);
    m.width = 0;

    Bytes lying = bmp;
    lying[4] = 200; // the header promises more pixels than were given
    m.data = lying.data();
    EXPECT_EQ(table.place(m, &codec), 0);
    EXPECT_EQ(table[2].state.load(), SlotFree);
}

// A request, stop or quality change offered while the worker holds the camera's slot (sending its
// picture) returns at once and is placed the moment the worker lets go; the last one offered wins.
TEST_F(SlotTableTest, ControlOfferedWhileTheSlotIsHeldWaitsForNobody)
{
    const Bytes bmp = bitmap(4, 2);
    ASSERT_EQ(table.place({ .command = CmdImage,
                              .slot = 6,
                              .data = bmp.data(),
                              .length = static_cast<uint32_t>(bmp.size()),
                              .quality = 50 },
                  &codec),
        1);
    ASSERT_EQ(table.takeCameraSlot(true), 6); // the worker sends the picture

    auto offer = std::async(std::launch::async, [this] {
        const int16_t request = table.place(
            { .command = CmdImageRequest, .slot = 6, .length = 1, .quality = 30, .socket = 4 }, &codec);
        const int16_t quality
            = table.place({ .command = CmdImageQuality, .slot = 6, .length = 1, .quality = 40 }, &codec);
        return std::make_pair(request, quality);
    });
    const bool returned = offer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_EQ(table[6].state.load(), SlotBusy); // nothing touched the held slot
    EXPECT_EQ(table[6].command, CmdImage);
    table.finishSent(6); // the worker lets go
    EXPECT_TRUE(returned);
    EXPECT_EQ(offer.get(), std::make_pair(int16_t { 1 }, int16_t { 1 }));
    EXPECT_EQ(table[6].state.load(), SlotReady);
    EXPECT_EQ(table[6].command, CmdImageQuality);
    EXPECT_EQ(table[6].length, 1u);
    EXPECT_EQ(table[6].parameter.load(), 40);
    EXPECT_EQ(table.takeCameraSlot(true), 6);
}

// The worker takes ring messages first, then camera slots in turn after the last one taken;
// camera slots without a command are passed over on the network.
TEST_F(SlotTableTest, ChoosingTheNextSlot)
{
    ASSERT_EQ(table.place({ .command = CmdImageRequest, .slot = 5, .length = 1, .quality = 20 }, nullptr), 1);
    ASSERT_EQ(table.place({ .command = CmdImageRequest, .slot = 2, .length = 1, .quality = 20 }, nullptr), 1);
    table.markReceived(9); // a received image: ready, command 0
    ASSERT_EQ(table.place(ring(CmdChat, bytesOf("x")), nullptr), 1);

    EXPECT_EQ(table.takeRingSlot(), 65);
    EXPECT_EQ(table.takeRingSlot(), 0);
    EXPECT_EQ(table.takeCameraSlot(true), 2);
    table.finishSent(2);
    EXPECT_EQ(table.takeCameraSlot(true), 5);
    table.finishSent(5);
    EXPECT_EQ(table.takeCameraSlot(true), 0);
    EXPECT_EQ(table[9].state.load(), SlotReady);
    EXPECT_EQ(table[5].command, 0);
}

// The modem keeps a sent request's command so that a received chunk can call for the next one,
// but a stop clears it.
TEST(SlotTableModem, SentSlotKeepsRequestCommand)
{
    SlotTable table { kModemParams };
    ASSERT_TRUE(table.allocated());
    EXPECT_EQ(table.ringWriteSlot(), 34);
    ASSERT_EQ(table.place({ .command = CmdImageRequest, .slot = 4, .length = 1, .quality = 20 }, nullptr), 1);
    ASSERT_EQ(table.takeCameraSlot(false), 4);
    table.finishSent(4);
    EXPECT_EQ(table[4].command, CmdImageRequest);
    table.markReceived(4);
    EXPECT_EQ(table.takeCameraSlot(false), 4);
    table.finishSent(4);
    ASSERT_EQ(table.place({ .command = CmdImageStop, .slot = 4, .length = 1 }, nullptr), 1);
    ASSERT_EQ(table.takeCameraSlot(false), 4);
    table.finishSent(4);
    EXPECT_EQ(table[4].command, 0);
    // Quality changes are not a modem command: they wait like an image.
    EXPECT_FALSE(kModemParams.forcesCameraSlot(CmdImageQuality));
}

TEST_F(SlotTableTest, ResetFreesEverything)
{
    ASSERT_EQ(table.place(ring(CmdChat, bytesOf("x")), nullptr), 1);
    ASSERT_EQ(table.place({ .command = CmdImageRequest, .slot = 1, .length = 1, .quality = 20 }, nullptr), 1);
    table.reset();
    EXPECT_EQ(table[65].state.load(), SlotFree);
    EXPECT_EQ(table[1].state.load(), SlotFree);
    EXPECT_EQ(table[1].command, 0);
    EXPECT_EQ(table[1].parameter.load(), 0);
    EXPECT_EQ(table.ringWriteSlot(), 65);
    EXPECT_EQ(table.ringReadSlot(), 65);
}

} // namespace
} // namespace qz
