// A device's rows into packed bottom-up BGR rows, and the machine's device list.
#include "platform/capture/FrameConversion.h"
#include "platform/capture/CameraFrames.h"
#include "platform/capture/CaptureBackend.h"
#include "platform/capture/SyntheticCaptureBackend.h"
#include "platform/imaging/Jpeg.h"
#include "support/DamagedJpegs.h"
#include "support/LibjpegOnlyJpegs.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <linux/videodev2.h>

#include <tuple>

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
    EXPECT_FALSE(bgrToBottomUp(in, 4, 2, 2, out)); // stride below a row
}

TEST(FrameConversion, YuyvToBgr)
{
    // Black, white, and a saturated red pair (Y 81, U 90, V 240), top row first.
    const std::vector<uint8_t> in = { 16, 128, 235, 128, 81, 90, 81, 240 };
    FrameConverter converter({ V4L2_PIX_FMT_YUYV, 2, 2, 4, 8 }, 2, 2);
    const auto out = converter.convert(in);
    ASSERT_EQ(out.size(), 12u);
    auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    // Bottom row first in the output: the red pair.
    EXPECT_TRUE(near(out[0], 0) && near(out[1], 0) && near(out[2], 255))
        << int(out[0]) << " " << int(out[1]) << " " << int(out[2]);
    EXPECT_TRUE(near(out[6], 0) && near(out[7], 0) && near(out[8], 0));
    EXPECT_TRUE(near(out[9], 255) && near(out[10], 255) && near(out[11], 255));
}

// Every format, at an even and an odd size, with its lines packed and padded (JPEG: with no line
// length and with the width as one, as older webcam drivers report), reads as ffmpeg reads the
// same frame: right way up, at the size asked for.
TEST(FrameConversion, EveryFormatAsFfmpegReadsIt)
{
    for (const test::FrameFormat& f : test::kFrameFormats)
        for (const auto& [w, h] : { std::pair { 64, 48 }, std::pair { 23, 17 } }) {
            const std::string what = std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h);
            if (test::bayerFormat(f.pixelFormat) && w % 2 != 0) {
                // An 8-bit sensor's mosaic comes in whole 2 x 2 cells, at least two each way:
                // another size is refused.
                for (const auto& [mw, mh] : { std::pair { w, h }, std::pair { 2, 16 }, std::pair { 16, 2 } })
                    EXPECT_FALSE(FrameConverter({ f.pixelFormat, mw, mh, 0, 0 }, 320, 240).valid()) << what;
                continue;
            }
            const test::CameraFrame c = test::cameraFrame(f, w, h);
            ASSERT_EQ(c.expected.size(), size_t(w * h * 3)) << what;
            struct Layout {
                uint32_t bytesPerLine;
                std::vector<uint8_t> frame;
            };
            std::vector<Layout> layouts { { 0, c.frame } };
            if (test::compressedFormat(f.pixelFormat)) {
                layouts.push_back({ uint32_t(w), c.frame });
            } else {
                const uint32_t padded = test::paddedLine(f.pixelFormat, w, h);
                ASSERT_EQ(c.frame.size(), test::frameSize(f.pixelFormat, w, h, 0)) << what;
                layouts.push_back({ padded, test::padLines(c.frame, f.pixelFormat, w, h, padded) });
            }
            for (const Layout& l : layouts) {
                FrameConverter converter(
                    { f.pixelFormat, w, h, l.bytesPerLine, uint32_t(l.frame.size()) }, w, h);
                ASSERT_TRUE(converter.valid()) << what;
                const auto out = converter.convert(l.frame);
                ASSERT_EQ(out.size(), c.expected.size()) << what << " lines " << l.bytesPerLine;
                EXPECT_LE(test::meanDifference(out.data(), c.expected, w, h), f.tolerance)
                    << what << " lines " << l.bytesPerLine;
                if (!test::compressedFormat(f.pixelFormat) && l.bytesPerLine == 0) { // one byte short
                    EXPECT_TRUE(converter.convert(std::span(l.frame).first(l.frame.size() - 1)).empty())
                        << what;
                }
            }
        }
}

// A JPEG of ffmpeg's reading of the 64 x 48 frame (or the odd 23 x 17 one) in a chroma sampling.
std::vector<uint8_t> jpegSampled(const std::vector<uint8_t>& bgr, int width, int height, int sampling)
{
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int r
        = tjCompress2(h, bgr.data(), width, width * 3, height, TJPF_BGR, &out, &size, sampling, 95, 0);
    std::vector<uint8_t> jpeg;
    if (r == 0) jpeg.assign(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

// Every chroma sampling a camera's JPEG may have is read with its own planes (their padded
// sizes at odd sides too), at full size and halved twice in the inverse DCT: the picture is the
// one encoded, colours in place. Grey pictures come out grey.
TEST(FrameConversion, EveryJpegSamplingAtEverySize)
{
    const struct {
        int sampling;
        const char* name;
    } samplings[] = { { TJSAMP_444, "4:4:4" }, { TJSAMP_422, "4:2:2" }, { TJSAMP_420, "4:2:0" },
        { TJSAMP_440, "4:4:0" }, { TJSAMP_411, "4:1:1" }, { TJSAMP_GRAY, "grey" } };
    for (const auto& [w, h] : { std::pair { 64, 48 }, std::pair { 23, 17 } }) {
        const test::CameraFrame c = test::cameraFrame(test::kFrameFormats[15], w, h); // MJPEG
        for (const auto& s : samplings) {
            const std::string what = std::string(s.name) + " " + std::to_string(w) + "x" + std::to_string(h);
            const auto jpeg = jpegSampled(c.expected, w, h, s.sampling);
            ASSERT_FALSE(jpeg.empty()) << what;
            // At full size and at a quarter of each side (decoded at 1/4) near libjpeg-turbo's own
            // reading into RGB: chroma upsampled another way (more so at odd sides and 4:1:1), and
            // at a quarter coarser, since its RGB reading scales chroma up in the inverse DCT. A
            // plane read as another's, or at another width, is off by far more.
            for (const int scale : { 1, 4 }) {
                RgbImage reading;
                ASSERT_TRUE(decodeJpeg(jpeg, reading, scale)) << what;
                const int sw = reading.width(), sh = reading.height();
                std::vector<uint8_t> want;
                for (int y = 0; y < sh; ++y)
                    for (int x = 0; x < sw; ++x) {
                        const uint8_t* p = reading.row(y) + x * 3;
                        want.insert(want.end(), { p[2], p[1], p[0] });
                    }
                FrameConverter converter({ V4L2_PIX_FMT_MJPEG, w, h, 0, 0 }, sw, sh, w, h);
                const auto out = converter.convert(jpeg);
                ASSERT_EQ(out.size(), size_t(sw * sh * 3)) << what;
                EXPECT_LE(test::meanDifference(out.data(), want, sw, sh), scale == 1 ? 9 : 30)
                    << what << " at 1/" << scale;
            }
        }
    }
}

// A camera's stream goes on after a frame whose header the JPEG library refuses (whatever part of
// it was read): good frames, one damaged frame of each kind, and the good frames after each come
// out as from a new converter, at full size and halved in the inverse DCT alike. The stream's
// first unreadable frame leaves one line on stderr, the others none.
TEST(FrameConversion, AStreamGoesOnAfterEachKindOfDamagedJpegFrame)
{
    const test::CameraFrame c = test::cameraFrame(test::kFrameFormats[15], 64, 48); // MJPEG
    const auto good = jpegSampled(c.expected, 64, 48, TJSAMP_422);
    for (const auto& [w, h] : { std::pair { 64, 48 }, std::pair { 32, 24 } }) {
        std::vector<uint8_t> want;
        {
            FrameConverter fresh({ V4L2_PIX_FMT_MJPEG, 64, 48, 0, 0 }, w, h);
            const auto out = fresh.convert(good);
            ASSERT_EQ(out.size(), size_t(w * h * 3));
            want.assign(out.begin(), out.end());
        }
        FrameConverter converter({ V4L2_PIX_FMT_MJPEG, 64, 48, 0, 0 }, w, h);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(converter.convert(good).size(), want.size());
        for (const auto& damaged : test::damagedJpegs(good)) {
            EXPECT_TRUE(converter.convert(damaged.bytes).empty()) << damaged.what;
            for (int i = 0; i < 2; ++i) {
                const auto out = converter.convert(good);
                ASSERT_EQ(out.size(), want.size()) << "after " << damaged.what << " at " << w;
                EXPECT_TRUE(std::equal(out.begin(), out.end(), want.begin())) << damaged.what;
            }
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("qzWDM32: a camera's JPEG frame was not read"), std::string::npos) << log;
    }
}

// The scaler kept between frames: frames it refuses (empty; raw: a byte short, half a frame; JPEG:
// stating a size the device's mode cannot give) give no picture, and a JPEG frame cut in half
// (the part that was read) or of another size (for which the scaler is made anew) gives the asked
// one; after each, the next good frame comes out as from a new converter.
TEST(FrameConversion, TheScalerGoesOnAfterARefusedFrame)
{
    for (const uint32_t format : { uint32_t(V4L2_PIX_FMT_YUYV), uint32_t(V4L2_PIX_FMT_MJPEG) }) {
        const test::CameraFrame c = test::cameraFrame(
            format == V4L2_PIX_FMT_YUYV ? test::kFrameFormats[2] : test::kFrameFormats[15], 64, 48);
        std::vector<uint8_t> want;
        {
            FrameConverter fresh({ format, 64, 48, 0, 0 }, 40, 30);
            const auto out = fresh.convert(c.frame);
            ASSERT_EQ(out.size(), size_t(40 * 30 * 3));
            want.assign(out.begin(), out.end());
        }
        struct Other {
            const char* what;
            std::vector<uint8_t> frame;
            bool picture; // false: refused
        };
        std::vector<Other> others = { { "empty", {}, false },
            { "half a frame", { c.frame.begin(), c.frame.begin() + ptrdiff_t(c.frame.size() / 2) },
                format == V4L2_PIX_FMT_MJPEG } };
        if (format == V4L2_PIX_FMT_YUYV) {
            others.push_back({ "a byte short", { c.frame.begin(), c.frame.end() - 1 }, false });
        } else {
            for (const auto& [what, w, h, picture] : { std::tuple { "another size", 24, 16, true },
                     std::tuple { "beyond the mode", 160, 96, false } }) {
                std::vector<uint8_t> other;
                ASSERT_TRUE(encodeJpegToVector(test::scenePicture(w, h).view(), 80, other));
                others.push_back({ what, other, picture });
            }
        }
        FrameConverter converter({ format, 64, 48, 0, 0 }, 40, 30);
        for (const auto& [what, frame, picture] : others) {
            EXPECT_EQ(converter.convert(frame).size(), picture ? want.size() : 0) << what;
            const auto out = converter.convert(c.frame);
            ASSERT_EQ(out.size(), want.size()) << what;
            EXPECT_TRUE(std::equal(out.begin(), out.end(), want.begin())) << what;
        }
    }
}

// A JPEG frame may state another size than the device's mode, up to twice each side: beyond
// that it is refused at its header, whatever it would decode to. The frame in question states
// 8192 x 5461 (a 64 x 48 progressive CMYK picture with its header changed, as a faulty camera
// sends it), which would cost seconds and hundreds of megabytes to decode.
TEST(FrameConversion, AJpegFrameStatingMoreThanTheModeGivesIsRefused)
{
    const test::CameraFrame c = test::cameraFrame(test::kFrameFormats[15], 64, 48); // MJPEG
    const struct {
        int width, height;
        bool picture;
    } sizes[] = { { 128, 96, true }, { 16, 16, true }, { 129, 48, false }, { 64, 97, false } };
    for (const auto& s : sizes) {
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(encodeJpegToVector(test::scenePicture(s.width, s.height).view(), 80, jpeg));
        FrameConverter converter({ V4L2_PIX_FMT_MJPEG, 64, 48, 0, 0 }, 32, 24);
        EXPECT_EQ(converter.convert(jpeg).size(), s.picture ? size_t(32 * 24 * 3) : 0)
            << s.width << "x" << s.height;
    }
    const auto small
        = test::libjpegOnlyJpeg(c.expected.data(), 64, 48, test::LibjpegOnlyJpeg::Cmyk, 1, 1, 95, true);
    FrameConverter converter({ V4L2_PIX_FMT_MJPEG, 640, 480, 0, 0 }, 320, 240);
    EXPECT_EQ(converter.convert(test::statingSize(small, 1280, 960)).size(), size_t(320 * 240 * 3));
    EXPECT_TRUE(converter.convert(test::statingSize(small, 8192, 5461)).empty());
}

// A few stray bytes before a marker (a warning of the JPEG library) leave a frame on its planes:
// it converts as the same frame without them, and nothing is said of it.
TEST(FrameConversion, StrayBytesBeforeAMarkerKeepTheFrameOnItsPlanes)
{
    const test::CameraFrame c = test::cameraFrame(test::kFrameFormats[15], 64, 48); // MJPEG
    const auto good = jpegSampled(c.expected, 64, 48, TJSAMP_422);
    std::vector<uint8_t> want;
    {
        FrameConverter fresh({ V4L2_PIX_FMT_MJPEG, 64, 48, 0, 0 }, 40, 30);
        const auto out = fresh.convert(good);
        ASSERT_EQ(out.size(), size_t(40 * 30 * 3));
        want.assign(out.begin(), out.end());
    }
    const auto stray = test::withStrayBytes(good);
    testing::internal::CaptureStderr();
    FrameConverter converter({ V4L2_PIX_FMT_MJPEG, 64, 48, 0, 0 }, 40, 30);
    for (int i = 0; i < 3; ++i) {
        const auto out = converter.convert(stray);
        ASSERT_EQ(out.size(), want.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), want.begin()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// CMYK and YCCK frames (which TurboJPEG 2.1 gives no RGB from) and samplings it has no name for
// (4:4:1, and luma three samples wide) give their picture, through RGB, at full size and halved;
// the stream's first such frame leaves one line on stderr.
TEST(FrameConversion, CmykYcckAndUnnamedSamplingsGiveTheirPicture)
{
    const struct {
        test::LibjpegOnlyJpeg kind;
        int lumaH, lumaV;
        const char* name;
        const char* line;
        double tolerance; // chroma four rows high costs the detailed fixture colour
    } kinds[] = { { test::LibjpegOnlyJpeg::Cmyk, 1, 1, "CMYK", "in CMYK", 6 },
        { test::LibjpegOnlyJpeg::Ycck, 1, 1, "YCCK", "in YCCK", 6 },
        { test::LibjpegOnlyJpeg::Sampled, 1, 4, "4:4:1", "of a sampling with no planes", 12 },
        { test::LibjpegOnlyJpeg::Sampled, 3, 1, "3x1 luma", "of a sampling with no planes", 12 } };
    const test::CameraFrame c = test::cameraFrame(test::kFrameFormats[15], 64, 48);
    for (const auto& k : kinds) {
        const auto jpeg = test::libjpegOnlyJpeg(c.expected.data(), 64, 48, k.kind, k.lumaH, k.lumaV);
        for (const auto& [w, h] : { std::pair { 64, 48 }, std::pair { 32, 24 } }) {
            const std::string what = std::string(k.name) + " to " + std::to_string(w);
            testing::internal::CaptureStderr();
            FrameConverter converter({ V4L2_PIX_FMT_MJPEG, 64, 48, 0, 0 }, w, h);
            for (int i = 0; i < 3; ++i) {
                const auto out = converter.convert(jpeg);
                ASSERT_EQ(out.size(), size_t(w * h * 3)) << what;
                if (w == 64) {
                    EXPECT_LE(test::meanDifference(out.data(), c.expected, 64, 48), k.tolerance) << what;
                }
            }
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << what << ": " << log;
            EXPECT_NE(log.find(k.line), std::string::npos) << what << ": " << log;
        }
    }
}

// A frame of another shape than the picture gives its centre, never stretched: from a 16:9 frame
// whose outer eighths are red and whose centre is blue, a 4:3 picture is blue to its edges.
TEST(FrameConversion, OtherShapeGivesItsCentre)
{
    const int w = 128, h = 72;
    RgbImage picture;
    ASSERT_TRUE(picture.allocate(w, h));
    std::vector<uint8_t> bgr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x < 16 || x >= w - 16;
            const uint8_t rgb[3] = { uint8_t(edge ? 220 : 30), 40, uint8_t(edge ? 30 : 200) };
            std::copy(rgb, rgb + 3, picture.row(y) + x * 3);
            bgr.insert(bgr.end(), { rgb[2], rgb[1], rgb[0] });
        }
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(encodeJpegToVector(picture.view(), 95, jpeg));
    for (const auto& [format, frame] : { std::pair { uint32_t(V4L2_PIX_FMT_BGR24), bgr },
             std::pair { uint32_t(V4L2_PIX_FMT_MJPEG), jpeg } }) {
        FrameConverter converter({ format, w, h, 0, 0 }, 32, 24);
        const auto out = converter.convert(frame);
        ASSERT_EQ(out.size(), size_t(32 * 24 * 3));
        for (int y : { 0, 12, 23 })
            for (int x : { 0, 31 }) {
                const uint8_t* p = out.data() + (size_t(y) * 32 + size_t(x)) * 3;
                EXPECT_GT(p[0], 150) << format << " " << x << "," << y; // blue
                EXPECT_LT(p[2], 80) << format << " " << x << "," << y; // no red
            }
    }
}

// Frames as long or as tall as the limit allows convert; one pixel more is refused.
TEST(FrameConversion, FramesUpToTheLimitConvert)
{
    for (const auto& [w, h] : { std::pair { kMaxFrameSide, 16 }, std::pair { 16, kMaxFrameSide } }) {
        const std::vector<uint8_t> frame(size_t(w) * size_t(h) * 2, 128);
        FrameConverter converter({ V4L2_PIX_FMT_YUYV, w, h, 0, 0 }, 320, 240);
        ASSERT_TRUE(converter.valid()) << w << "x" << h;
        EXPECT_EQ(converter.convert(frame).size(), size_t(320 * 240 * 3)) << w << "x" << h;
    }
    EXPECT_FALSE(convertibleFrames(V4L2_PIX_FMT_YUYV, kMaxFrameSide + 1, 16));
    EXPECT_FALSE(convertibleFrames(V4L2_PIX_FMT_MJPEG, 16, kMaxFrameSide + 1));
    EXPECT_FALSE(convertibleFrames(V4L2_PIX_FMT_MJPEG, kMaxFrameSide, kMaxFrameSide)); // 192 MiB as RGB
    EXPECT_TRUE(convertibleFrames(V4L2_PIX_FMT_MJPEG, 7680, 4320));
}

// The conversion libraries keep quiet: a picture from a source 4 rows high (where libswscale has
// a word to say) prints nothing.
TEST(FrameConversion, PrintsNothing)
{
    const std::vector<uint8_t> frame(size_t(64) * 4 * 2, 128);
    testing::internal::CaptureStderr();
    {
        FrameConverter converter({ V4L2_PIX_FMT_YUYV, 64, 4, 0, 0 }, 320, 240);
        EXPECT_EQ(converter.convert(frame).size(), size_t(320 * 240 * 3));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Sizes a device may answer, tiny, odd and awkward (sides 1, 2, 3, 4, 5, 7, 16 and 161, each way),
// in any format, lines packed or padded, never take the converter past its buffers or the
// frame's: it converts or refuses. Each frame is exactly as long as its format needs, so a read
// past it is a read past the allocation (run once under glibc's malloc checks or valgrind too:
// the sanitizers do not see inside the conversion libraries).
TEST(FrameConversion, NoAwkwardSizeCrashes)
{
    const int sides[] = { 1, 2, 3, 4, 5, 7, 16, 161 };
    uint32_t seed = 1;
    auto noise = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v)
            b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
        return v;
    };
    int converted = 0;
    for (const test::FrameFormat& f : test::kFrameFormats)
        for (const int w : sides)
            for (const int h : sides) {
                if (f.pixelFormat == V4L2_PIX_FMT_JPEG) continue; // as MJPEG
                std::vector<std::pair<uint32_t, std::vector<uint8_t>>> frames;
                if (test::compressedFormat(f.pixelFormat)) {
                    RgbImage picture;
                    ASSERT_TRUE(picture.allocate(w, h));
                    const auto pixels = noise(picture.byteSize());
                    std::copy(pixels.begin(), pixels.end(), picture.data());
                    std::vector<uint8_t> jpeg;
                    ASSERT_TRUE(encodeJpegToVector(picture.view(), 80, jpeg));
                    frames.push_back({ 0, jpeg });
                    frames.push_back({ uint32_t(w), std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 10) });
                } else {
                    frames.push_back({ 0, noise(test::frameSize(f.pixelFormat, w, h, 0)) });
                    const uint32_t padded = test::paddedLine(f.pixelFormat, w, h) + 1; // odd, too
                    frames.push_back({ padded, noise(test::frameSize(f.pixelFormat, w, h, padded)) });
                }
                for (const auto& [line, frame] : frames)
                    for (const auto& [askW, askH] : { std::pair { w, h }, std::pair { 320, 240 } }) {
                        const std::string what = std::string(f.name) + " " + std::to_string(w) + "x"
                            + std::to_string(h) + " lines " + std::to_string(line) + " to "
                            + std::to_string(askW) + "x" + std::to_string(askH);
                        FrameConverter converter(
                            { f.pixelFormat, w, h, line, uint32_t(frame.size()) }, askW, askH);
                        if (!converter.valid()) continue;
                        const auto out = converter.convert(frame);
                        EXPECT_TRUE(out.empty() || out.size() == size_t(askW) * size_t(askH) * 3) << what;
                        converted += !out.empty();
                    }
            }
    EXPECT_GT(converted, 1000); // most sizes give a picture
}

// Whatever devices this machine has, listing them is safe, and one that cannot give the size
// asked for is not opened.
TEST(CaptureBackends, SystemDevicesListAndSyntheticFrames)
{
    auto backend = systemCaptureBackend();
    const auto names = backend->deviceNames();
    EXPECT_EQ(backend->open(names.size(), { 320, 240, 15 }, [](std::span<const uint8_t>) {}), nullptr);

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
