// Stamping, filters and picture files of libqzWDM32.so.
#include "capture/StillImage.h"
#include "capture/qzWDM32.h"
#include "platform/imaging/Bmp.h"
#include "platform/imaging/Endian.h"
#include "platform/imaging/Jpeg.h"
#include "support/DamagedJpegs.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qz {
namespace {

using test::fillRect;
using test::flatPicture;
using test::jpegOf;
using test::packedBitmapOf;

constexpr size_t kLargestBitmapBytes = 40 + 768 * 576 * 3;

RgbImage decoded(std::span<const uint8_t> jpeg)
{
    RgbImage img;
    EXPECT_TRUE(decodeJpeg(jpeg, img));
    return img;
}

// Rows in which two pictures of the same size differ.
std::vector<int> changedRows(const RgbImage& a, const RgbImage& b)
{
    std::vector<int> rows;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 3) != 0) rows.push_back(y);
    return rows;
}

int brightestIn(const RgbImage& img, int y0, int y1, int x0 = 0, int x1 = -1)
{
    if (x1 < 0) x1 = img.width();
    int most = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            most = std::max(most, int(img.row(y)[x * 3]));
    return most;
}

class TempDir {
public:
    TempDir()
        : path_(std::filesystem::temp_directory_path()
            / ("qzwdm32-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)))
    {
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// --- Stamping ---------------------------------------------------------------------------------

// On a flat grey 320 x 240 picture only the two text bands change: the top line's MCU rows
// (0 to 15) and the bottom line's (224 to 239); everything between encodes as before.
TEST(InsertTxtJpg, ChangesOnlyTheTopAndBottomTextBands)
{
    const auto jpeg = jpegOf(flatPicture(320, 240, 128, 128, 128), 75);
    const RgbImage plain = decoded(jpeg);
    std::vector<uint8_t> in = jpeg, out(327680);
    in.resize(102340, 0); // the station passes what its frame buffer holds from the JPEG's start
    uint32_t size = 102340;
    ASSERT_EQ(_qzInsertTxtJPG_WDM(in.data(), out.data(), &size, 75, "Camera 01", "12/03/2024  14:05:09"), 0);
    ASSERT_GT(size, 0u);
    ASSERT_LT(size, 102340u);
    const RgbImage stamped = decoded(std::span(out).first(size));
    const auto rows = changedRows(plain, stamped);
    ASSERT_FALSE(rows.empty());
    for (int y : rows)
        EXPECT_TRUE(y < 16 || y >= 224) << "row " << y << " changed";
    // White text at (5, 1) and (5, 226), 13 pixels high.
    EXPECT_GT(brightestIn(stamped, 1, 14, 5, 60), 220);
    EXPECT_GT(brightestIn(stamped, 226, 239, 5, 60), 220);
    EXPECT_LT(brightestIn(stamped, 1, 14, 0, 3), 170) << "nothing left of the text but ringing";
}

TEST(InsertTxtJpg, LayoutFollowsTheTableAndScalesForOtherSizes)
{
    struct Case {
        int w, h;
        StampLayout expected;
    };
    const Case cases[] = {
        { 160, 120, { 2, 1, 2, 113, 8 } }, { 320, 240, { 5, 1, 5, 226, 13 } },
        { 640, 480, { 10, 2, 10, 452, 24 } },
        { 640, 240, { 10, 1, 10, 226, 13 } }, // the capture's half-height frame: 452 is outside
        { 704, 480, { 11, 2, 11, 452, 26 } }, { 352, 240, { 5, 1, 5, 226, 13 } },
        { 1280, 720, { 20, 3, 20, 678, 39 } },
        { 8, 8, { 0, 1, 0, 8, 1 } }, // tiny: the line falls outside and is clipped away
    };
    for (const Case& c : cases) {
        const StampLayout l = stampLayout(c.w, c.h);
        EXPECT_EQ(l.topLeft, c.expected.topLeft) << c.w << "x" << c.h;
        EXPECT_EQ(l.topTop, c.expected.topTop) << c.w << "x" << c.h;
        EXPECT_EQ(l.bottomLeft, c.expected.bottomLeft) << c.w << "x" << c.h;
        EXPECT_EQ(l.bottomTop, c.expected.bottomTop) << c.w << "x" << c.h;
        EXPECT_EQ(l.fontHeight, c.expected.fontHeight) << c.w << "x" << c.h;
    }
    // A 640 x 240 frame gets its bottom line inside the picture.
    const auto jpeg = jpegOf(flatPicture(640, 240, 60, 60, 60));
    std::vector<uint8_t> out(200000);
    uint32_t length = 0;
    ASSERT_EQ(insertTxtJpg(jpeg, out, length, 80, "Top", "Bottom"), 0);
    EXPECT_GT(brightestIn(decoded(std::span(out).first(length)), 226, 240, 10, 80), 200);
}

TEST(InsertTxtJpg, TheOneSizeIsSourceLengthCapacityAndResult)
{
    const auto jpeg = jpegOf(test::scenePicture(320, 240), 60);
    // A capacity too small for the stamped picture: -1, length 0, nothing past the capacity.
    std::vector<uint8_t> out(jpeg.size() * 4, 0xEE);
    const size_t tooSmall = jpeg.size() / 2;
    uint32_t length = 99;
    EXPECT_EQ(insertTxtJpg(jpeg, std::span(out).first(tooSmall), length, 60, "a", "b"), -1);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(out[tooSmall], 0xEE);

    // In place: the output is the input's own buffer, the value both lengths.
    std::vector<uint8_t> in = jpeg;
    in.resize(jpeg.size() * 4);
    uint32_t size = uint32_t(in.size());
    ASSERT_EQ(_qzInsertTxtJPG_WDM(in.data(), in.data(), &size, 60, "Sala", "01/01/2024  00:00:00"), 0);
    EXPECT_EQ(decoded(std::span(in).first(size)).width(), 320);

    // Both texts are required; a picture that is not a JPEG fails before encoding.
    size = uint32_t(jpeg.size());
    EXPECT_EQ(_qzInsertTxtJPG_WDM(jpeg.data(), out.data(), &size, 60, nullptr, "b"), -1);
    EXPECT_EQ(_qzInsertTxtJPG_WDM(jpeg.data(), out.data(), &size, 60, "a", nullptr), -1);
    std::vector<uint8_t> junk(1000, 0x33);
    size = 1000;
    EXPECT_EQ(_qzInsertTxtJPG_WDM(junk.data(), out.data(), &size, 60, "a", "b"), -1);
    EXPECT_EQ(size, 1000u);
}

// Pictures are stamped one after another (the recorder's camera pictures): each picture the stamp
// refuses (a damaged header of any kind, no text, no room for the result) costs only itself, and
// the next good picture is stamped exactly as the first was.
TEST(InsertTxtJpg, ARefusedPictureCostsOnlyItself)
{
    const auto jpeg = jpegOf(test::scenePicture(320, 240), 60);
    std::vector<uint8_t> want(jpeg.size() * 4);
    uint32_t wantLength = 0;
    ASSERT_EQ(insertTxtJpg(jpeg, want, wantLength, 70, "Camera 01", "12/03/2024  14:05:09"), 0);
    want.resize(wantLength);
    auto stampsAsFirst = [&](const std::string& after) {
        std::vector<uint8_t> out(jpeg.size() * 4);
        uint32_t length = 0;
        ASSERT_EQ(insertTxtJpg(jpeg, out, length, 70, "Camera 01", "12/03/2024  14:05:09"), 0) << after;
        out.resize(length);
        EXPECT_EQ(out, want) << after;
    };
    std::vector<uint8_t> out(jpeg.size() * 4);
    uint32_t length = 0;
    for (const auto& damaged : test::damagedJpegs(jpeg)) {
        EXPECT_EQ(insertTxtJpg(damaged.bytes, out, length, 70, "a", "b"), -1) << damaged.what;
        stampsAsFirst(damaged.what);
    }
    EXPECT_EQ(insertTxtJpg(jpeg, out, length, 70, nullptr, "b"), -1);
    stampsAsFirst("no top text");
    EXPECT_EQ(insertTxtJpg(jpeg, std::span(out).first(50), length, 70, "a", "b"), -1);
    stampsAsFirst("no room");
}

// --- Filters ----------------------------------------------------------------------------------

TEST(FilterImage, EachFilterKeepsTheSize)
{
    RgbImage img = test::scenePicture(64, 48);
    fillRect(img, 18, 18, 5, 5, 90, 90, 90);
    fillRect(img, 20, 20, 1, 1, 255, 0, 255); // a lone speck on a flat patch
    const auto bmp = packedBitmapOf(img);
    const auto jpeg = jpegOf(img, 95);

    std::vector<uint8_t> out(bmp.size() + 8, 0xEE);
    ASSERT_EQ(_qzFilterImage_WDM(bmp.data(), 0, 0, out.data(), 1), 0);
    EXPECT_EQ(readLe32s(out.data() + 4), 64);
    EXPECT_EQ(readLe32s(out.data() + 8), 48);
    for (size_t i = 40; i < bmp.size(); i += 3) {
        ASSERT_EQ(out[i], out[i + 1]);
        ASSERT_EQ(out[i], out[i + 2]);
    }
    EXPECT_EQ(out[bmp.size()], 0xEE);

    ASSERT_EQ(_qzFilterImage_WDM(bmp.data(), 0, 0, out.data(), 4), 0);
    const uint8_t* speck = out.data() + 40 + (size_t(47 - 20) * 64 + 20) * 3;
    EXPECT_EQ(speck[0], 90) << "despeckled";
    EXPECT_EQ(speck[1], 90);
    EXPECT_EQ(speck[2], 90);

    // Sharpen on a JPEG gives a bitmap of the JPEG's size.
    std::vector<uint8_t> big(kLargestBitmapBytes, 0xEE);
    ASSERT_EQ(_qzFilterImage_WDM(jpeg.data(), 1, int32_t(jpeg.size()), big.data(), 2), 0);
    EXPECT_EQ(readLe32s(big.data() + 4), 64);
    EXPECT_EQ(big[bmp.size()], 0xEE);
    // With no output it still runs and succeeds; an unknown filter passes the picture through.
    EXPECT_EQ(_qzFilterImage_WDM(jpeg.data(), 1, int32_t(jpeg.size()), nullptr, 2), 0);
    ASSERT_EQ(_qzFilterImage_WDM(bmp.data(), 0, 0, out.data(), 3), 0);
    EXPECT_TRUE(std::equal(bmp.begin() + 40, bmp.end(), out.begin() + 40));
}

TEST(FilterImage, RefusesWhatItCannotReadOrHold)
{
    const auto large = jpegOf(flatPicture(800, 600, 5, 5, 5));
    std::vector<uint8_t> out(kLargestBitmapBytes + 8, 0xEE);
    EXPECT_EQ(_qzFilterImage_WDM(large.data(), 1, int32_t(large.size()), out.data(), 1), -1);
    EXPECT_EQ(out[0], 0xEE);
    std::vector<uint8_t> junk(300, 1);
    EXPECT_EQ(_qzFilterImage_WDM(junk.data(), 1, 300, out.data(), 1), -1);
    EXPECT_EQ(_qzFilterImage_WDM(junk.data(), 0, 0, out.data(), 1), -1);
    const auto jpeg = jpegOf(flatPicture(8, 8, 5, 5, 5));
    EXPECT_EQ(_qzFilterImage_WDM(jpeg.data(), 2, int32_t(jpeg.size()), out.data(), 1), -1);
}

// --- Files ------------------------------------------------------------------------------------

TEST(WriteFileImage, WritesBmpAndJpegFilesThatReadBack)
{
    TempDir dir;
    const RgbImage img = test::scenePicture(96, 64);
    const auto bmp = packedBitmapOf(img);
    const std::string bmpFile = dir.file("a.bmp"), jpgFile = dir.file("a.jpg");

    ASSERT_EQ(_qzWriteFileImage_WDM(bmpFile.c_str(), 0, bmp.data(), 0, 0, 0, nullptr, 0, 0, 0), 0);
    std::vector<uint8_t> back(kLargestBitmapBytes);
    ASSERT_EQ(_qzReadFileImage_WDM(bmpFile.c_str(), back.data()), 0);
    EXPECT_TRUE(std::equal(bmp.begin(), bmp.end(), back.begin())) << "a BMP keeps every pixel";

    // From a JPEG, resized, to a JPEG file.
    const auto jpeg = jpegOf(img);
    ASSERT_EQ(_qzWriteFileImage_WDM(
                  jpgFile.c_str(), 1, jpeg.data(), 1, int32_t(jpeg.size()), 80, nullptr, 1, 48, 32),
        0);
    JpegInfo info;
    ASSERT_TRUE(readJpegInfo(fileBytes(jpgFile), info));
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 32);
}

TEST(WriteFileImage, DrawsTheCaptionOnTheFinalPicture)
{
    TempDir dir;
    const auto bmp = packedBitmapOf(flatPicture(200, 100, 255, 255, 255));
    const std::string file = dir.file("c.bmp");
    // Resize flag with the picture's own size: no resize; the caption is black at (5, 1).
    ASSERT_EQ(_qzWriteFileImage_WDM(file.c_str(), 0, bmp.data(), 0, 0, 0, "Legenda", 1, 200, 100), 0);
    RgbImage out;
    ASSERT_TRUE(decodeBmp(fileBytes(file), out));
    ASSERT_EQ(out.width(), 200);
    int darkest = 255, darkRow = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (out.row(y)[x * 3] < darkest) darkest = out.row(y)[x * 3], darkRow = y;
    EXPECT_LT(darkest, 40);
    EXPECT_GE(darkRow, 1);
    EXPECT_LE(darkRow, 16);
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(out.row(y)[0], 255) << "left of (5, 1) untouched";

    // After a resize to 400 x 50 the caption is still 15 pixels high at the top of the new picture.
    ASSERT_EQ(_qzWriteFileImage_WDM(file.c_str(), 0, bmp.data(), 0, 0, 0, "Legenda", 1, 400, 50), 0);
    ASSERT_TRUE(decodeBmp(fileBytes(file), out));
    EXPECT_EQ(out.width(), 400);
    int lowestDark = -1;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 400; ++x)
            if (out.row(y)[x * 3] < 128) lowestDark = std::max(lowestDark, y);
    EXPECT_GT(lowestDark, 5);
    EXPECT_LE(lowestDark, 17);
}

TEST(WriteFileImage, UnknownKindsAndFormatsWriteNothingAndKeepTheFile)
{
    TempDir dir;
    const auto bmp = packedBitmapOf(flatPicture(16, 16, 1, 2, 3));
    const std::string fresh = dir.file("none.bmp"), existing = dir.file("old.jpg");
    EXPECT_EQ(_qzWriteFileImage_WDM(fresh.c_str(), 0, bmp.data(), 2, 0, 0, nullptr, 0, 0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    {
        std::ofstream(existing, std::ios::binary) << "keep me";
    }
    EXPECT_EQ(_qzWriteFileImage_WDM(existing.c_str(), 2, bmp.data(), 0, 0, 0, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(_qzWriteFileImage_WDM(existing.c_str(), 0x102, bmp.data(), 0, 0, 0, nullptr, 0, 0, 0), 0);
    const auto kept = fileBytes(existing);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");

    // A failure leaves an existing file as it was too.
    std::vector<uint8_t> junk(100, 7);
    EXPECT_EQ(_qzWriteFileImage_WDM(existing.c_str(), 1, junk.data(), 1, 100, 80, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(fileBytes(existing), kept);
    EXPECT_EQ(
        _qzWriteFileImage_WDM(dir.file("no/such/dir.bmp").c_str(), 0, bmp.data(), 0, 0, 0, nullptr, 0, 0, 0),
        -1);
    EXPECT_EQ(_qzWriteFileImage_WDM(fresh.c_str(), 0, bmp.data(), 0, 0, 0, nullptr, 1, 0, 16), -1);
}

TEST(ReadFileImage, RefusesMissingBrokenAndOversizedFiles)
{
    TempDir dir;
    std::vector<uint8_t> out(kLargestBitmapBytes + 8, 0xEE);
    EXPECT_EQ(_qzReadFileImage_WDM(dir.file("missing.bmp").c_str(), out.data()), -1);

    // 800 x 600 is larger than any bitmap the caller's buffer is sized for.
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeBmp(flatPicture(800, 600, 9, 9, 9).view(), file));
    const std::string big = dir.file("big.bmp");
    {
        std::ofstream(big, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    }
    EXPECT_EQ(_qzReadFileImage_WDM(big.c_str(), out.data()), -1);

    const std::string cut = dir.file("cut.bmp");
    {
        std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), 1000);
    }
    EXPECT_EQ(_qzReadFileImage_WDM(cut.c_str(), out.data()), -1);
    EXPECT_EQ(_qzReadFileImage_WDM(dir.file("").c_str(), out.data()), -1) << "a folder";
    EXPECT_EQ(out[0], 0xEE);

    // The C++ variant reads it into a buffer that holds it, and says how big it is.
    std::vector<uint8_t> roomy(40 + 800 * 600 * 3);
    uint32_t size = 0;
    EXPECT_EQ(readFileImage(big.c_str(), roomy, &size), 0);
    EXPECT_EQ(size, roomy.size());
}

} // namespace
} // namespace qz
