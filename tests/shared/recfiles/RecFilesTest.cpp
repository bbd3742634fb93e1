// The recorded-image file, its names and VIEW.SYS, checked byte by byte against the layout.
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"
#include "shared/recfiles/ViewFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qz {
namespace {

// Independent little-endian readers, so the test does not lean on the codec's own helpers.
uint32_t le32(const uint8_t* p)
{
    // p[3] is widened to uint32_t before the 24-bit shift so its top bit does not land in a signed
    // int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t { p[3] } << 24;
}
int16_t le16(const uint8_t* p)
{
    // The cast turns values from 0x8000 up into negative numbers.
    return static_cast<int16_t>(p[0] | p[1] << 8);
}
double leDouble(const uint8_t* p)
{
    // Builds the 64-bit pattern from the last byte down, so p[0] ends up as the low byte, then
    // copies the bits into a double without converting them.
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = u << 8 | p[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

TEST(ImageFile, EmptyIndexIsHeadMarkTwoAndZeros)
{
    // The empty index is 10016 bytes: a 16-byte head plus 500 entries of 20 bytes. Its first
    // 16-bit field is 2 and the count and every byte after it are zero.
    const auto bytes = emptyImageIndex();
    ASSERT_EQ(bytes.size(), 10016u);
    EXPECT_EQ(le16(&bytes[0]), 2);
    EXPECT_EQ(le16(&bytes[2]), 0);
    for (size_t i = 4; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(ImageFile, HeadAndEntriesSitAtTheirOffsets)
{
    auto bytes = emptyImageIndex();
    ImageFileHead head;
    head.count = 500;
    // Reserved bytes start at offset 4, so reserved[11] lands at byte 15.
    head.reserved[11] = 0xAB; // reserved bytes are kept as read
    ASSERT_TRUE(head.encode(bytes));
    const ImageEntry last { 7, {}, 40242.5, 102340, 9'000'000 };
    // imageEntryOffset(499) is 16 + 20 * 499 = 9996, the last entry, which ends exactly at 10016.
    ASSERT_TRUE(last.encode(std::span(bytes).subspan(imageEntryOffset(499))));
    const ImageEntry first { 32, {}, 40242.25, 1, 10016 };
    ASSERT_TRUE(first.encode(std::span(bytes).subspan(16)));

    EXPECT_EQ(le16(&bytes[2]), 500);
    EXPECT_EQ(bytes[15], 0xAB);
    const uint8_t* e = &bytes[16 + 20 * 499];
    ASSERT_EQ(e, &bytes[9996]);
    EXPECT_EQ(e[0], 7);
    EXPECT_EQ(e[1] | e[2] | e[3], 0);
    EXPECT_EQ(leDouble(e + 4), 40242.5);
    EXPECT_EQ(le32(e + 12), 102340u);
    EXPECT_EQ(le32(e + 16), 9'000'000u);

    EXPECT_EQ(ImageFileHead::decode(bytes), head);
    EXPECT_EQ(imageEntryAt(bytes, 499), last);
    EXPECT_EQ(imageEntryAt(bytes, 0), first);
}

TEST(ImageFile, ShortOrOutOfRangeInputIsRefused)
{
    std::vector<uint8_t> shortBytes(15);
    EXPECT_FALSE(ImageFileHead::decode(shortBytes));
    EXPECT_FALSE(ImageFileHead {}.encode(shortBytes));
    const auto bytes = emptyImageIndex();
    // Indices -1 and 500 fall outside the 500 entries.
    EXPECT_FALSE(imageEntryAt(bytes, -1));
    EXPECT_FALSE(imageEntryAt(bytes, 500));
    // an index cut inside entry 2 holds entries 0 and 1 only
    EXPECT_TRUE(imageEntryAt(std::span(bytes).first(16 + 20 * 2), 1));
    // Only 19 bytes of entry 2 are present, one short of its 20, so it is refused.
    EXPECT_FALSE(imageEntryAt(std::span(bytes).first(16 + 20 * 2 + 19), 2));

    // countValid accepts counts 1 through 500 only.
    for (int16_t count : { -1, 0, 501 })
        EXPECT_FALSE((ImageFileHead { 2, count, {} }.countValid())) << count;
    for (int16_t count : { 1, 500 })
        EXPECT_TRUE((ImageFileHead { 2, count, {} }.countValid())) << count;
}

TEST(ImageFile, EntryDataMustLieBehindTheIndexAndInsideTheFile)
{
    struct Case {
        uint32_t size, offset;
        uint64_t fileSize;
        bool within;
    };
    const Case cases[] = {
        { 100, 10016, 10116, true },
        { 100, 10016, 10115, false }, // runs past the end
        { 0, 10016, 20000, false }, // empty picture
        { 100, 10015, 20000, false }, // inside the index
        { 0xFFFFFFFF, 0xFFFFFFFF, ~0ull, true }, // no wrap in the sum
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFull, false },
    };
    // dataWithin needs a non-zero size, an offset of at least 10016 and an end no larger than the
    // file size. The sum is taken in 64 bits, so 0xFFFFFFFF + 0xFFFFFFFF = 0x1FFFFFFFE fits within
    // ~0ull but exceeds 0xFFFFFFFF.
    for (const auto& c : cases) {
        ImageEntry e;
        e.size = c.size;
        e.offset = c.offset;
        EXPECT_EQ(e.dataWithin(c.fileSize), c.within) << c.size << " " << c.offset << " " << c.fileSize;
    }
}

TEST(ImageFileName, BuildAndRead)
{
    // The number is zero-padded to nine digits, the day follows it, and the extension defaults to
    // .HRR.
    EXPECT_EQ(imageFileName(42, 45123), "IMG_000000042_45123.HRR");
    EXPECT_EQ(imageFileName(999'999'999, 40242, ".SNS"), "IMG_999999999_40242.SNS");

    // Parsing ignores case in the prefix and keeps the extension without its dot, trailing
    // underscore included.
    const auto p = parseImageFileName("img_000000042_45123.HRR_");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->oldStyle);
    EXPECT_EQ(p->number, 42u);
    EXPECT_EQ(p->day, 45123);
    EXPECT_EQ(p->extension, "HRR_");

    // The old style is IMG followed by five digits, and the four-digit IMG0001 is refused below.
    const auto old = parseImageFileName("IMG00017.HRR");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->oldStyle);
    EXPECT_EQ(old->number, 17u);

    for (const char* bad :
        { "", "IMG", "IMG_00000004_45123.HRR", "IMG_0000000x2_45123.HRR", "VIEW.SYS", "IMG0001.HRR" })
        EXPECT_FALSE(parseImageFileName(bad)) << bad;
}

TEST(ImageFileName, PatternsMatchOneNameWithoutClasses)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // Matching ignores case, "?" matches exactly one character, "*" matches any run including an
    // empty one, and brackets are taken literally.
    const Case cases[] = {
        { "IMG_?????????_40242.HRR", "IMG_000000001_40242.HRR", true },
        { "IMG_?????????_40242.HRR", "img_000000001_40242.hrr", true },
        { "IMG_?????????_40242.HRR", "IMG_000000001_40242.HRR_", false },
        { "IMG_?????????_40242.HRR", "IMG_000000001_40243.HRR", false },
        { "IMG_?????????_40242.HRR", "IMG_00000001_40242.HRR", false },
        { "IMG_000000001*.*", "IMG_000000001_40242.HRR", true },
        { "IMG*.*", "VIEW.SYS", false },
        { "[ab]*", "[ab]x", true }, // brackets are plain characters
        { "[ab]*", "a", false },
        { "*", "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchFileNamePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(ViewFile, OrderAndNamesAtTheirOffsets)
{
    ViewFileRecord v;
    // The tile order is written from 32 down to 1 so that the first and last bytes can be told
    // apart.
    for (int i = 0; i < 32; ++i)
        v.tileOrder[static_cast<size_t>(i)] = static_cast<uint8_t>(32 - i);
    v.cameraNames[0] = "PORT\xC3O"; // Windows-1252 "PORTÃO"
    v.cameraNames[31] = std::string(70, 'X'); // cut to 60
    const auto bytes = v.encode();
    // 1952 = 32 order bytes plus 32 names of 60 bytes. viewFileNameOffset counts cameras from 1,
    // so camera 32 starts at 32 + 60 * 31 = 1892.
    ASSERT_EQ(bytes.size(), 1952u);
    EXPECT_EQ(bytes[0], 32);
    EXPECT_EQ(bytes[31], 1);
    EXPECT_EQ(std::memcmp(&bytes[32], "PORT\xC3O ", 7), 0);
    // Short names are padded with spaces to 60 bytes. Decoding strips the padding, and a name
    // never set comes back empty.
    EXPECT_EQ(bytes[32 + 59], ' ');
    EXPECT_EQ(viewFileNameOffset(32), 1892u);
    EXPECT_EQ(bytes[1891], ' '); // camera 31 blank-padded
    EXPECT_EQ(bytes[1892], 'X');
    EXPECT_EQ(bytes[1951], 'X');

    const auto back = ViewFileRecord::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tileOrder, v.tileOrder);
    EXPECT_EQ(back->cameraNames[0], "PORT\xC3O");
    EXPECT_EQ(back->cameraNames[31], std::string(60, 'X'));
    EXPECT_EQ(back->cameraNames[5], "");

    // One byte short of 1952 fails to decode.
    EXPECT_FALSE(ViewFileRecord::decode(std::span(bytes).first(1951)));
}

} // namespace
} // namespace qz
