// Finding the messages whose frames would hold "-~" before their end marker, and padding pictures
// off the one total length that does.
#include "peers/FrameCheck.h"
#include "peers/CameraPictures.h"
#include "platform/imaging/Jpeg.h"
#include "transport/common/Frame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::peers {
namespace {

// The string's bytes without a terminating zero.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A chat of 128 bytes whose check sum in ring slot 65 is 0x7E2D: 473 ("~-qzC") + 35 + 128 + 65
// + 112 x 247 + 16 x 246 = 32,301.
Bytes checksumDashTilde()
{
    // fill_n overwrites the first 112 of the 128 bytes, so 16 bytes stay 246.
    Bytes b(128, 246);
    std::fill_n(b.begin(), 112, 247);
    return b;
}

TEST(FrameCheck, EndMarkerInsideAFrame)
{
    // One message and whether its frames should end only at their end marker.
    struct Case {
        const char* what;
        uint16_t command;
        uint8_t slot;
        Bytes payload;
        bool clean;
    };
    const Case cases[] = {
        { "plain chat", CmdChat, 65, text("ola"), true },
        { "chat holding the marker", CmdChat, 65, text("a-~b"), false },
        // 473 + 35 + 2 + 65 + 18 + 45 = 638: the check sum's low byte is "~" right after "-".
        { "dash before a check sum of 7Eh", CmdChat, 65, Bytes { 18, '-' }, false },
        { "same sum after another byte", CmdChat, 65, Bytes { 18, '+' }, true },
        { "dash before a check sum of 7Dh", CmdChat, 65, Bytes { 17, '-' }, true },
        { "check sum 7E2Dh", CmdChat, 65, checksumDashTilde(), false },
        { "same bytes in the next slot", CmdChat, 66, checksumDashTilde(), true },
        { "image of 32,301 bytes: length field 2Dh 7Eh", CmdImage, 1, Bytes(32301, 0), false },
        { "image one byte longer", CmdImage, 1, Bytes(32302, 0), true },
        { "marker in the second chunk", CmdConfigData, 65,
            [] {
                // The marker sits 25000 bytes in, so, as the case's name says, only the second
                // frame holds it; checking just the first would pass.
                Bytes b(30000, 'x');
                b[25000] = '-';
                b[25001] = '~';
                return b;
            }(),
            false },
    };
    // The case's name labels any failure.
    for (const Case& c : cases)
        EXPECT_EQ(messageFramesClean(c.command, c.slot, c.payload), c.clean) << c.what;

    EXPECT_TRUE(ringMessageClean(CmdChat, text("ola")));
    // Any single dirty slot makes the whole ring fail, so the 7Eh case of slot 65 fails here too.
    EXPECT_FALSE(ringMessageClean(CmdChat, Bytes { 18, '-' })); // slot 65 is one of the ring's
    EXPECT_FALSE(ringMessageClean(CmdChat, checksumDashTilde()));
}

TEST(FrameCheck, PaddedPictureDecodesAlike)
{
    // Camera 1, frame 1, quality 50, small enough for one chunk.
    const auto picture = cameraPicture(1, 1, PictureSize::OneChunk, 50);
    ASSERT_TRUE(picture);
    RgbImage plain, padded;
    ASSERT_TRUE(decodeJpeg(picture->jpeg, plain));
    // 4 is the smallest comment segment, with no content; 5 adds one zero byte; 300 a long one.
    // Each must decode to the same pixels as the unpadded picture.
    for (size_t n : { 4, 5, 300 }) {
        const Bytes longer = padPicture(picture->jpeg, n);
        EXPECT_EQ(longer.size(), picture->jpeg.size() + n);
        ASSERT_TRUE(decodeJpeg(longer, padded)) << n;
        EXPECT_EQ(Bytes(padded.data(), padded.data() + padded.byteSize()),
            Bytes(plain.data(), plain.data() + plain.byteSize()));
    }
    // Data that does not start with FFh D8h only gets n zero bytes appended.
    EXPECT_EQ(padPicture(Bytes { 1, 2, 3 }, 2), (Bytes { 1, 2, 3, 0, 0 }));
}

TEST(FrameCheck, CleanPictureLeavesTheBadLength)
{
    const auto picture = cameraPicture(2, 7, PictureSize::OneChunk, 50);
    ASSERT_TRUE(picture);
    // 60 blanks, as long as a real image header, with no "-~" in them.
    const Bytes header(60, ' ');

    // Header and JPEG together 0x7E2D bytes long.
    const Bytes bad = padPicture(picture->jpeg, 0x7E2D - 60 - picture->jpeg.size());
    // With header and JPEG together 0x7E2D (32,301) bytes long, the unpadded message has the bad
    // length, so cleanPicture must pad.
    const auto fixed = cleanPicture(header, bad, 2);
    ASSERT_TRUE(fixed);
    // Padding tries 4 to 8 extra bytes, so the fixed picture grows by at least 4 and at most 8 and
    // still decodes.
    EXPECT_GT(fixed->size(), bad.size());
    EXPECT_LE(fixed->size(), bad.size() + 8);
    RgbImage img;
    EXPECT_TRUE(decodeJpeg(*fixed, img));

    // Any other length goes as it is; "-~" inside the JPEG is the transport's to escape.
    Bytes marked = picture->jpeg;
    // Inserted before the last two bytes, so the JPEG keeps its ending; escapeJpeg changes these
    // bytes on the line, so the first, unpadded try is clean and the picture comes back unchanged.
    marked.insert(marked.end() - 2, { '-', '~' });
    const auto same = cleanPicture(header, marked, 2);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, marked);

    Bytes dirtyHeader = header;
    // The header is not escaped, so every padding keeps the marker and cleanPicture gives nullopt.
    dirtyHeader[10] = '-';
    dirtyHeader[11] = '~';
    EXPECT_FALSE(cleanPicture(dirtyHeader, picture->jpeg, 2));
}

TEST(CameraPictures, SizeClassesAndMotion)
{
    for (int quality : { 20, 50, 75 }) {
        const auto one = cameraPicture(3, 1, PictureSize::OneChunk, quality);
        ASSERT_TRUE(one) << quality;
        // Adding the 60-byte header, a one-chunk picture stays within 24,576 bytes.
        EXPECT_LE(one->jpeg.size() + 60, 24576u);
        const auto several = cameraPicture(3, 1, PictureSize::SeveralChunks, quality);
        ASSERT_TRUE(several) << quality;
        // A several-chunk picture at 640x480 lands between 24,576 and 102,400 bytes at every
        // quality tried.
        EXPECT_GT(several->jpeg.size() + 60, 24576u);
        EXPECT_LE(several->jpeg.size() + 60, 102400u);
        JpegInfo info;
        ASSERT_TRUE(readJpegInfo(several->jpeg, info));
        EXPECT_EQ(info.width, 640);
        EXPECT_EQ(info.height, 480);
    }
    // Frames 1 and 2 of the same camera differ, so the pictures move.
    EXPECT_NE(cameraPicture(3, 1, PictureSize::OneChunk, 50)->jpeg,
        cameraPicture(3, 2, PictureSize::OneChunk, 50)->jpeg);
}

} // namespace
} // namespace qz::peers
