/*
 * Checks the packed-bitmap layout for 24-bit pictures: a 40-byte little-endian header followed by
 * BGR rows, stored bottom-up unless the height is negative. One test builds a bitmap from a known
 * picture and reads header fields and pixel bytes directly. Another flips it into top-down form
 * and checks that both forms copy back to the same pixels. The last feeds hand-written headers
 * that must be refused.
 */
#include "platform/imaging/PackedBitmap.h"
#include "platform/imaging/Endian.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(PackedBitmap, WritesTheHeaderAndBottomUpBgrRows)
{
    RgbImage img = test::flatPicture(6, 3, 0, 0, 255);
    test::fillRect(img, 0, 0, 1, 1, 255, 0, 0);
    const auto bmp = test::packedBitmapOf(img);
    // Three rows of 6 × 3 bytes follow the 40-byte header: 54 pixel bytes, a count the field at
    // offset 20 repeats.
    ASSERT_EQ(bmp.size(), 40u + 6 * 3 * 3);
    EXPECT_EQ(readLe32(bmp.data()), 40u);
    EXPECT_EQ(readLe32s(bmp.data() + 4), 6);
    EXPECT_EQ(readLe32s(bmp.data() + 8), 3);
    EXPECT_EQ(readLe16(bmp.data() + 12), 1);
    EXPECT_EQ(readLe16(bmp.data() + 14), 24);
    EXPECT_EQ(readLe32(bmp.data() + 16), 0u);
    EXPECT_EQ(readLe32(bmp.data() + 20), 6u * 3 * 3);
    // The top-left pixel is the first of the last row, blue-green-red.
    const uint8_t* topLeft = bmp.data() + 40 + 2 * 6 * 3;
    EXPECT_EQ(topLeft[0], 0);
    EXPECT_EQ(topLeft[2], 255);
    EXPECT_EQ(bmp[40], 255) << "bottom-left is blue";
}

TEST(PackedBitmap, ReadsTopDownBitmapsByTheirHeight)
{
    RgbImage img = test::scenePicture(8, 4);
    auto bmp = test::packedBitmapOf(img);
    // Turn it into a top-down bitmap: negative height, rows reversed.
    std::vector<uint8_t> topDown(bmp.begin(), bmp.begin() + 40);
    // uint32_t(-4) stores the two's-complement bytes of −4, which the reader takes as four rows,
    // top-down.
    writeLe32(topDown.data() + 8, uint32_t(-4));
    // Rows are 8 × 3 = 24 bytes; copying them last-first puts the picture's top row first in
    // memory.
    for (int y = 3; y >= 0; --y)
        topDown.insert(topDown.end(), bmp.begin() + 40 + y * 24, bmp.begin() + 40 + y * 24 + 24);
    PackedBitmapInfo a, b;
    ASSERT_TRUE(readPackedBitmapInfo(bmp.data(), a));
    ASSERT_TRUE(readPackedBitmapInfo(topDown.data(), b));
    EXPECT_TRUE(b.topDown);
    // The height comes back positive, so the row order lives only in topDown.
    EXPECT_EQ(b.height, 4);
    RgbImage fromA, fromB;
    ASSERT_TRUE(fromA.allocate(8, 4));
    ASSERT_TRUE(fromB.allocate(8, 4));
    copyPixels(packedBitmapPixels(bmp.data(), a), fromA.view());
    copyPixels(packedBitmapPixels(topDown.data(), b), fromB.view());
    EXPECT_EQ(0, std::memcmp(fromA.data(), img.data(), img.byteSize()));
    EXPECT_EQ(0, std::memcmp(fromB.data(), img.data(), img.byteSize()));
}

TEST(PackedBitmap, RefusesHeadersOutsideTheConvention)
{
    struct Case {
        const char* name;
        int32_t width, height;
        uint16_t bits;
        uint32_t compression;
    };
    const Case cases[] = {
        { "width 0", 0, 10, 24, 0 },
        { "negative width", -4, 10, 24, 0 },
        { "height 0", 4, 0, 24, 0 },
        { "32 bits", 4, 4, 32, 0 },
        { "compressed", 4, 4, 24, 1 },
        { "too wide", kMaxPictureSide + 1, 4, 24, 0 },
        { "most negative height", 4, INT32_MIN, 24, 0 },
    };
    // Each header sets only size, width, height, bit count and compression; every other byte stays
    // zero.
    for (const Case& c : cases) {
        uint8_t h[40] = {};
        writeLe32(h, 40);
        writeLe32(h + 4, uint32_t(c.width));
        writeLe32(h + 8, uint32_t(c.height));
        writeLe16(h + 14, c.bits);
        writeLe32(h + 16, c.compression);
        PackedBitmapInfo info;
        EXPECT_FALSE(readPackedBitmapInfo(h, info)) << c.name;
    }
    uint8_t h[40] = {};
    writeLe32(h + 4, 768);
    writeLe32(h + 8, 576);
    writeLe16(h + 14, 24);
    PackedBitmapInfo info;
    // The last two arguments cap width and height: 768 × 576 passes at exactly those limits, while
    // a width cap of 767 refuses it.
    EXPECT_TRUE(readPackedBitmapInfo(h, info, 768, 576));
    EXPECT_FALSE(readPackedBitmapInfo(h, info, 767, 576));
}

} // namespace
} // namespace qz
