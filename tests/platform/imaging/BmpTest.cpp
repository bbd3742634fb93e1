/*
 * Tests decodeBmp and encodeBmp against BMP files assembled in memory. BmpFixture lays out the
 * 14-byte file header, an info header of headerSize bytes, optional masks, a colour table and the
 * rows. Only after all of these are placed does it store the pixel offset and the file size. The
 * first test writes one 2 x 2 picture at each depth and expects identical RGB output. The second
 * damages a good file one field at a time, and the third round-trips a picture of odd width.
 */
#include "platform/imaging/Bmp.h"
#include "platform/imaging/Endian.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// Builds a BMP file: headers, optional bit masks and colour table, then rows as given
// (each already padded by the test).
struct BmpFixture {
    uint32_t headerSize = 40;
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> masks {}; // after a 40-byte header
    std::vector<uint8_t> table {}; // colour table bytes
    std::vector<uint8_t> rows {};

    std::vector<uint8_t> build() const
    {
        // The buffer starts zeroed, so every header field not written here (image size,
        // resolution, important colours) reads as zero.
        std::vector<uint8_t> f(14 + headerSize, 0);
        f[0] = 'B';
        f[1] = 'M';
        uint8_t* h = f.data() + 14;
        writeLe32(h, headerSize);
        // The 12-byte core header holds 16-bit width, height, planes and depth; larger headers
        // hold 32-bit sizes, with compression at byte 16 and colours used at byte 32.
        if (headerSize == 12) {
            writeLe16(h + 4, uint16_t(width));
            writeLe16(h + 6, uint16_t(height));
            writeLe16(h + 8, 1);
            writeLe16(h + 10, bits);
        } else {
            writeLe32(h + 4, uint32_t(width));
            writeLe32(h + 8, uint32_t(height));
            writeLe16(h + 12, 1);
            writeLe16(h + 14, bits);
            writeLe32(h + 16, compression);
            writeLe32(h + 32, coloursUsed);
        }
        for (uint32_t m : masks) {
            f.resize(f.size() + 4);
            writeLe32(f.data() + f.size() - 4, m);
        }
        f.insert(f.end(), table.begin(), table.end());
        // The pixel offset is the size so far: headers, masks and table. For a 40-byte header with
        // no table that is 14 + 40 = 54.
        writeLe32(f.data() + 10, uint32_t(f.size()));
        f.insert(f.end(), rows.begin(), rows.end());
        // Written last so the file size includes the rows.
        writeLe32(f.data() + 2, uint32_t(f.size()));
        return f;
    }
};

// Every depth describes the same 2 x 2 picture: top row red, green; bottom row blue, white.
TEST(Bmp, DecodesEveryCommonDepthToTheSamePicture)
{
    const uint8_t table4[] = { 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0 }; // BGRX
    const uint8_t table3[] = { 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255 }; // core: BGR
    struct Case {
        const char* name;
        BmpFixture bmp;
    };
    auto t4 = std::vector<uint8_t>(std::begin(table4), std::end(table4));
    std::vector<Case> cases;
    // 24 bits, bottom-up: bottom row first, BGR, padded to 8 bytes.
    cases.push_back({ "24", { .rows = { 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0 } } });
    // A negative height stores rows top-down, so the red and green row comes first.
    cases.push_back({ "24 top-down",
        { .height = -2, .rows = { 0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0 } } });
    // One palette index per byte: the bottom row is 2 (blue) and 3 (white), padded to 4 bytes; the
    // table is red, green, blue, white in BGRX order.
    cases.push_back(
        { "8 with table", { .bits = 8, .coloursUsed = 4, .table = t4, .rows = { 2, 3, 0, 0, 0, 1, 0, 0 } } });
    // Two indices per byte, high nibble first: 0x23 is blue, then white.
    cases.push_back({ "4 with table",
        { .bits = 4, .coloursUsed = 4, .table = t4, .rows = { 0x23, 0, 0, 0, 0x01, 0, 0, 0 } } });
    {
        // Table entry 0 is black and 1 is white, and the first pixel is the top bit: the bottom
        // row 0x80 is white, black; the top row 0x40 is black, white.
        BmpFixture mono {
            .bits = 1, .table = { 0, 0, 0, 0, 255, 255, 255, 0 }, .rows = { 0x80, 0, 0, 0, 0x40, 0, 0, 0 }
        };
        cases.push_back({ "1 (black and white)", mono });
    }
    // 16 bits 5-5-5 and 5-6-5 (bit fields); 32 bits plain and with bit fields.
    cases.push_back({ "16 555", { .bits = 16, .rows = { 0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03 } } });
    // With bit fields 0xFFFF is white, 0xF800 red and 0x07E0 green.
    cases.push_back({ "16 565",
        { .bits = 16,
            .compression = 3,
            .masks = { 0xF800, 0x07E0, 0x001F },
            .rows = { 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07 } } });
    // Each pixel is B, G, R and an unused fourth byte.
    cases.push_back(
        { "32", { .bits = 32, .rows = { 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0 } } });
    cases.push_back({ "32 fields in a v5 header",
        { .headerSize = 124,
            .bits = 32,
            .compression = 3,
            .rows = { 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0 } } });
    {
        // A core header's table has all 256 three-byte entries.
        std::vector<uint8_t> full(std::begin(table3), std::end(table3));
        full.resize(256 * 3);
        // build writes no colours-used field for a core header, so the table given is the whole
        // 256 entries.
        BmpFixture core { .headerSize = 12, .bits = 8, .table = full, .rows = { 2, 3, 0, 0, 0, 1, 0, 0 } };
        cases.push_back({ "core header", core });
    }

    for (Case& c : cases) {
        auto file = c.bmp.build();
        if (c.bmp.headerSize == 124) {
            // v5 keeps its masks inside the header: red 0xFF000000, green 0xFF0000, blue 0xFF00.
            writeLe32(file.data() + 14 + 40, 0xFF000000);
            writeLe32(file.data() + 14 + 44, 0x00FF0000);
            writeLe32(file.data() + 14 + 48, 0x0000FF00);
        }
        RgbImage out;
        ASSERT_TRUE(decodeBmp(file, out)) << c.name;
        ASSERT_EQ(out.width(), 2);
        ASSERT_EQ(out.height(), 2);
        // One bit per pixel cannot hold red or green, so this case is checked against its own
        // black-and-white layout.
        const bool mono = c.bmp.bits == 1;
        // Output is top row first in RGB order: red, green, blue, white.
        const uint8_t expected[12] = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 };
        const uint8_t expectedMono[12] = { 0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0 };
        EXPECT_EQ(0, std::memcmp(out.data(), mono ? expectedMono : expected, 12)) << c.name;
    }
}

TEST(Bmp, RefusesHostileFiles)
{
    // 2 x 2 at 24 bits: each row is 6 bytes padded to 8, so 16 bytes of rows.
    const BmpFixture good { .rows = std::vector<uint8_t>(16, 7) };
    RgbImage out;
    ASSERT_TRUE(decodeBmp(good.build(), out));

    auto truncated = good.build();
    // One byte short of the last row.
    truncated.pop_back();
    EXPECT_FALSE(decodeBmp(truncated, out)) << "rows past the end";

    auto offset = good.build();
    writeLe32(offset.data() + 10, 0xFFFFFFF0);
    EXPECT_FALSE(decodeBmp(offset, out)) << "pixel offset past the end";

    BmpFixture huge = good;
    huge.width = 0x7FFFFFFF;
    EXPECT_FALSE(decodeBmp(huge.build(), out)) << "width beyond the limit";
    huge.width = 2;
    // The most negative int32 has no positive counterpart, so its size cannot be taken by
    // negation.
    huge.height = int32_t(0x80000000);
    EXPECT_FALSE(decodeBmp(huge.build(), out)) << "most negative height";

    BmpFixture zero = good;
    zero.height = 0;
    EXPECT_FALSE(decodeBmp(zero.build(), out));

    BmpFixture rle = good;
    rle.bits = 8;
    rle.compression = 1;
    EXPECT_FALSE(decodeBmp(rle.build(), out)) << "run-length compressed";

    // 200 colours need 800 table bytes; the file has only the 8 row bytes after the header.
    const BmpFixture noTable { .bits = 8, .coloursUsed = 200, .rows = std::vector<uint8_t>(8, 0) };
    EXPECT_FALSE(decodeBmp(noTable.build(), out)) << "colour table past the end";

    const auto whole = good.build();
    // 20 bytes hold the file header and only 6 bytes of the info header.
    EXPECT_FALSE(decodeBmp(std::span(whole).first(20), out)) << "header cut short";
    // Failures since the successful decode above leave the output empty, so a failed decode does
    // not leave a picture behind.
    EXPECT_TRUE(out.empty());
}

// Rows of odd widths are padded to 4 bytes in the file and come back exactly.
TEST(Bmp, WritesPaddedRowsThatReadBack)
{
    const RgbImage img = test::scenePicture(13, 7);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeBmp(img.view(), file));
    // A row of 13 pixels is 39 bytes, padded to 40, for 7 rows; with 54 bytes of headers and no
    // table at 24 bits.
    EXPECT_EQ(file.size(), 14u + 40 + 40 * 7);
    RgbImage back;
    ASSERT_TRUE(decodeBmp(file, back));
    ASSERT_EQ(back.width(), 13);
    EXPECT_EQ(0, std::memcmp(back.data(), img.data(), img.byteSize()));
}

} // namespace
} // namespace qz
