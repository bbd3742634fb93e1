// Recording through the image library's real stamp.
#include "RecordingFixture.h"
#include "TestJpeg.h"

#include "station/core/recording/WdmImageStamper.h"

#include <gtest/gtest.h>

#include <random>

namespace qz::test {
namespace {

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A picture whose header does not parse comes back with zero width and height and empty pixels.
Decoded decode(std::span<const uint8_t> jpeg)
{
    Decoded d;
    tjhandle tj = tjInitDecompress();
    int subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &d.width, &d.height,
            &subsamp, &colorspace)
        == 0) {
        // Pixels are cleared when the full decode fails, so callers test `rgb.empty()` rather than
        // the size fields.
        d.rgb.resize(static_cast<std::size_t>(d.width * d.height * 3));
        if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), d.rgb.data(), d.width, 0,
                d.height, TJPF_RGB, 0)
            != 0)
            d.rgb.clear();
    }
    tjDestroy(tj);
    return d;
}

// This counts pixels in rows [fromRow, toRow) whose three channels all exceed 200, the light text
// of a stamp on a dark picture.
int brightPixels(const Decoded& d, int fromRow, int toRow)
{
    int n = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < d.width; ++x) {
            const uint8_t* p = &d.rgb[static_cast<std::size_t>((y * d.width + x) * 3)];
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++n;
        }
    return n;
}

// The picture is one uniform grey, compressed at 4:2:0 and the given quality.
std::vector<uint8_t> flatJpeg(int width, int height, uint8_t grey, int quality)
{
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width * height * 3), grey);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
    std::vector<uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

class StampedRecordingTest : public RecordingTest {
protected:
    WdmImageStamper realStamper;
    // This builds the recorder with the library stamper in place of the fake and no clock, then
    // scans and switches recording on as `start()` does.
    void SetUp() override
    {
        recorder = std::make_unique<ImageRecorder>(
            RecordingPorts { &paths, &source, &meter, &files, &realStamper, &display, nullptr, &sizer });
        recorder->qzScanImageDisks(source.config, recordingSuffix("SRV1"));
        recorder->state().gLocalRecording = 1;
    }
};

TEST_F(StampedRecordingTest, StoredPicturesCarryTheNameAndTimeInTheirTextBands)
{
    // Grey 60 is far below the brightness threshold, so any bright pixel must come from the
    // stamped text.
    const auto picture = flatJpeg(320, 240, 60, 75);
    ASSERT_EQ(recorder->qzRecordImage(2, picture), -1);
    const RawImageFile f = readImageFile(file('C', 1));
    ASSERT_EQ(f.count(), 1);
    const Decoded stored = decode(f.picture(0));
    ASSERT_EQ(stored.width, 320);
    ASSERT_EQ(stored.height, 240);
    ASSERT_FALSE(stored.rgb.empty());
    EXPECT_GT(brightPixels(stored, 0, 16), 20); // "CAM 2"
    EXPECT_GT(brightPixels(stored, 224, 240), 50); // "05/03/2010  10:00:00"
    // The middle rows, away from both bands, must stay untouched by the stamp.
    EXPECT_EQ(brightPixels(stored, 40, 200), 0);
}

TEST_F(StampedRecordingTest, AStampLargerThanTheCameraBufferStillFitsTheStampingBuffer)
{
    // A busy 640 x 480 picture received at quality 25 and stamped at quality 100 grows past the
    // 102,340 bytes a camera buffer holds; the stamping buffer takes it.
    std::vector<uint8_t> rgb(640 * 480 * 3);
    // A fixed seed makes the noisy picture, and so its compressed size, the same on every run.
    std::mt19937 random(7);
    // This is a horizontal gradient plus up to 127 of noise per channel, busy enough that
    // re-encoding at quality 100 grows it.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>((i / 3 % 640) / 4 + random() % 128);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, rgb.data(), 640, 0, 480, TJPF_RGB, &out, &size, TJSAMP_420, 25, 0), 0);
    const std::vector<uint8_t> picture(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    ASSERT_LE(picture.size(), 102'340u);

    // The stamp is re-encoded at this quality, read from the source.
    source.quality = 100;
    ASSERT_EQ(recorder->qzRecordImage(1, picture), -1) << picture.size();
    const RawImageFile f = readImageFile(file('C', 1));
    ASSERT_EQ(f.count(), 1);
    EXPECT_GT(f.entry(0).size, 102'340u) << picture.size();
    // The stored size is checked from above as well, and the picture must still decode whole.
    EXPECT_LE(f.entry(0).size, 327'680u);
    EXPECT_TRUE(decodesAsJpeg(f.picture(0)));
}

TEST_F(StampedRecordingTest, APictureThatDoesNotDecodeIsReportedAndNotStored)
{
    auto broken = flatJpeg(320, 240, 60, 75);
    // Cutting the picture to 40 bytes leaves its start marker but not a whole picture, so the
    // stamp fails.
    broken.resize(40);
    EXPECT_EQ(recorder->qzRecordImage(1, broken), 0);
    ASSERT_EQ(display.banners.size(), 1u);
    EXPECT_EQ(
        display.banners[0].text, "Erro na gravação da imagem: #1 C:\\ZARUZUDU\\SRV1\\IMG_000000001_*.HRR");
    // The banner does not ask to stop, so `onStop` is not called and recording stays on.
    EXPECT_FALSE(display.banners[0].stop);
}

} // namespace
} // namespace qz::test
