// A device's rows into packed bottom-up BGR rows, and the machine's device list.
#include "platform/capture/CaptureBackend.h"
#include "platform/capture/FrameConversion.h"
#include "platform/capture/SyntheticCaptureBackend.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// Rows of 2 pixels padded to 8 bytes: the padding is skipped and the rows turned over.
TEST(FrameConversion, BgrRowsTurnedBottomUpAndPacked)
{
    const std::vector<uint8_t> in = { 1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE };
    std::vector<uint8_t> out(12);
    ASSERT_TRUE(bgrToBottomUp(in, 8, 2, 2, out));
    EXPECT_EQ(out, std::vector<uint8_t>({ 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6 }));
    EXPECT_FALSE(bgrToBottomUp(std::span(in).first(13), 8, 2, 2, out)); // short
    EXPECT_FALSE(bgrToBottomUp(in, 4, 2, 2, out));                     // stride below a row
}

TEST(FrameConversion, YuyvToBgr)
{
    // Black, white, and a saturated red pair (Y 81, U 90, V 240), top row first.
    const std::vector<uint8_t> in = { 16, 128, 235, 128, 81, 90, 81, 240 };
    std::vector<uint8_t> out(12);
    ASSERT_TRUE(yuyvToBottomUpBgr(in, 4, 2, 2, out));
    auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    // Bottom row first in the output: the red pair.
    EXPECT_TRUE(near(out[0], 0) && near(out[1], 0) && near(out[2], 255)) << int(out[0]) << " " << int(out[1]) << " " << int(out[2]);
    EXPECT_TRUE(near(out[6], 0) && near(out[7], 0) && near(out[8], 0));
    EXPECT_TRUE(near(out[9], 255) && near(out[10], 255) && near(out[11], 255));
    EXPECT_FALSE(yuyvToBottomUpBgr(in, 4, 3, 2, out)); // odd width
}

// Whatever devices this machine has, listing them is safe, and one that cannot give the size
// asked for is not opened.
TEST(CaptureBackends, SystemDevicesListAndSyntheticFrames)
{
    auto backend = systemCaptureBackend();
    const auto names = backend->deviceNames();
    EXPECT_EQ(backend->open(names.size(), { 320, 240, 15 }, [](std::span<const uint8_t>) { }), nullptr);

    SyntheticCaptureBackend synthetic({ "A", "B" });
    int frames = 0;
    size_t bytes = 0;
    auto stream = synthetic.open(1, { 8, 4, 15 }, [&](std::span<const uint8_t> f) {
        ++frames;
        bytes = f.size();
    });
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(synthetic.deliverFrame(1)); // not running yet
    ASSERT_TRUE(stream->start());
    synthetic.setInputProbe([](size_t) { return 3; });
    EXPECT_TRUE(synthetic.deliverFrame(1));
    stream->stop();
    EXPECT_FALSE(synthetic.deliverFrame(1));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(bytes, 8u * 4 * 3);
    EXPECT_EQ(SyntheticCaptureBackend::picture(3, 8, 4)[0], 140);
}

} // namespace
} // namespace qz
