/*
 * Checks how frames are built: the chat frame's byte layout and its 16-bit check-sum, check-sum
 * wrapping and the zero check-sum for images, modem frames without a check-sum, refusal of a
 * buffer that is too small, and the JPEG escaping that keeps "-~" out of picture data.
 */
#include "transport/common/Frame.h"
#include "transport/FrameKit.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qz {
namespace {

using test::Bytes;
using test::bytesOf;

// A chat frame carries the 16-bit sum of every byte before the check-sum field, then "-~".
TEST(Frame, ChatFrameLayoutAndChecksum)
{
    const Bytes text = bytesOf("Bom dia, operador");
    const Bytes f = test::frame(CmdChat, static_cast<uint32_t>(text.size()), 66, text);
    // There are 12 header bytes (5 magic, 2 command, 4 length, 1 value), then the text, then 2
    // check-sum bytes and 2 trailer bytes.
    ASSERT_EQ(f.size(), text.size() + 16);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 5), bytesOf("~-qzC"));
    EXPECT_EQ(f[5] | (f[6] << 8), CmdChat);
    EXPECT_EQ(f[7] | (f[8] << 8) | (f[9] << 16) | (f[10] << 24), static_cast<int>(text.size()));
    EXPECT_EQ(f[11], 66);
    const uint32_t sum = std::accumulate(f.begin(), f.begin() + 12 + text.size(), 0u);
    EXPECT_EQ(f[12 + text.size()] | (f[13 + text.size()] << 8), sum % 65536);
    EXPECT_EQ(Bytes(f.end() - 2, f.end()), bytesOf("-~"));
}

// Sums past 65,535 wrap; images carry 0 whatever their bytes.
TEST(Frame, ChecksumWrapsAndIsZeroForImages)
{
    const Bytes big(1000, 0xFF);
    // 1000 × 255 = 255000, which wraps to 58392.
    EXPECT_EQ(FrameChecksum(big, CmdDeviceCommand), (1000u * 0xFF) % 65536);
    EXPECT_EQ(FrameChecksum(big, CmdImage), 0);
}

TEST(Frame, ModemFrameHasNoChecksum)
{
    const Bytes f = test::frame(CmdAck, 1, 0, { 0x06 }, false);
    // There are 12 header bytes, then 1 data byte, then the 2-byte trailer, with no check-sum
    // between them.
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[12], 0x06);
    EXPECT_EQ(Bytes(f.end() - 2, f.end()), bytesOf("-~"));
}

TEST(Frame, BuildRefusesTooSmallBuffer)
{
    Bytes out(20);
    // Five bytes need 12 + 5 + 4 = 21 bytes, one more than the buffer has, so the result is 0.
    // Four bytes fill the 20 exactly.
    EXPECT_EQ(buildFrame(out, FrameHeader { CmdChat, 5, 0 }, Bytes(5, 'a'), true), 0u);
    EXPECT_EQ(buildFrame(out, FrameHeader { CmdChat, 4, 0 }, Bytes(4, 'a'), true), 20u);
}

TEST(Frame, EscapeJpegOnlyTouchesDashBeforeTilde)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        { "ab-~cd", "ab,~cd" },
        { "--~", "-,~" },
        { "-~-~", ",~,~" },
        { "a-b~", "a-b~" },
        { "~-", "~-" },
        { "-", "-" },
        { "", "" },
    };
    for (const auto& c : cases) {
        Bytes b = bytesOf(c.in);
        escapeJpeg(b);
        // Only a dash directly followed by a tilde becomes a comma.
        EXPECT_EQ(b, bytesOf(c.out)) << c.in;
    }
}

} // namespace
} // namespace qz
