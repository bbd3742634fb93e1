// The backend over video devices: which mode it sets from a device's table, and frames of every
// format it takes converted to packed bottom-up BGR rows of the size asked for.
#include "platform/capture/FakeVideoDevice.h"
#include "platform/capture/FrameConversion.h"
#include "platform/imaging/Jpeg.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <linux/videodev2.h>

namespace qz {
namespace {

constexpr uint32_t kMjpeg = V4L2_PIX_FMT_MJPEG, kYuyv = V4L2_PIX_FMT_YUYV, kNv12 = V4L2_PIX_FMT_NV12,
                   kBgr = V4L2_PIX_FMT_BGR24, kH264 = V4L2_PIX_FMT_H264;

TEST(DeviceMode, ChoiceFromTheDevicesTable)
{
    // A common webcam: YUYV up to 640 x 480, MJPEG up to 1280 x 720, and a format it cannot use.
    const std::vector<DeviceMode> webcam
        = { { kYuyv, 160, 120 }, { kYuyv, 320, 240 }, { kYuyv, 640, 480 }, { kMjpeg, 320, 240 },
              { kMjpeg, 640, 480 }, { kMjpeg, 800, 600 }, { kMjpeg, 1280, 720 }, { kH264, 768, 576 } };
    // MJPEG only, and none of the library's sizes.
    const std::vector<DeviceMode> mjpegOnly = { { kMjpeg, 352, 288 }, { kMjpeg, 1920, 1080 } };
    const std::vector<DeviceMode> small = { { kNv12, 176, 144 }, { kNv12, 320, 180 }, { kBgr, 160, 120 } };
    const std::vector<DeviceMode> nothingUsable = { { kH264, 640, 480 } };
    // A wide camera: its 4:3 sizes are small; YUYV is slow at the large ones.
    const std::vector<DeviceMode> wide = { { kYuyv, 320, 240, { 1, 30 } }, { kYuyv, 1280, 720, { 1, 10 } },
        { kMjpeg, 1280, 720, { 1, 30 } }, { kYuyv, 640, 360, { 1, 5 } }, { kMjpeg, 640, 360, { 1, 30 } } };
    // One size in two formats: YUYV slower than the rate asked, MJPEG faster; then both fast.
    const std::vector<DeviceMode> slowRaw
        = { { kYuyv, 640, 480, { 1, 5 } }, { kMjpeg, 640, 480, { 1, 30 } } };
    const std::vector<DeviceMode> bothFast
        = { { kYuyv, 640, 480, { 1, 15 } }, { kMjpeg, 640, 480, { 1, 30 } } };
    const std::vector<DeviceMode> bothSlow
        = { { kYuyv, 640, 480, { 1, 5 } }, { kMjpeg, 640, 480, { 1, 10 } } };
    // A Bayer mosaic of an odd size, or one cell wide, cannot be read: passed over.
    const std::vector<DeviceMode> oddMosaic
        = { { V4L2_PIX_FMT_SBGGR8, 320, 240 }, { V4L2_PIX_FMT_SBGGR8, 1, 1 }, { V4L2_PIX_FMT_SBGGR8, 2, 2 },
              { V4L2_PIX_FMT_SBGGR8, 321, 241 }, { kYuyv, 160, 120 } };
    // A tiny mode and a wide one; a square-pixel PAL picture from NTSC and PAL digitised sizes.
    const std::vector<DeviceMode> tinyAndWide = { { kYuyv, 160, 120 }, { kMjpeg, 1280, 720 } };
    const std::vector<DeviceMode> palAndNtsc = { { kYuyv, 640, 480 }, { kYuyv, 720, 576 } };
    // Cameras larger than a kept picture may be: a 4:3 and a 16:9 sensor, and one beyond any limit.
    const std::vector<DeviceMode> large = { { kMjpeg, 3840, 2160 }, { kMjpeg, 2592, 1944 } };
    const std::vector<DeviceMode> uhd = { { kMjpeg, 3840, 2160 }, { kMjpeg, 9000, 6000 } };
    // NTSC-timed rates: 14.985 frames a second reaches 15; 14 does not.
    const std::vector<DeviceMode> ntscRate
        = { { kYuyv, 640, 480, { 1001, 15000 } }, { kMjpeg, 640, 480, { 1, 30 } } };
    const std::vector<DeviceMode> slowerRate
        = { { kYuyv, 640, 480, { 1, 14 } }, { kMjpeg, 640, 480, { 1, 30 } } };
    struct Case {
        const std::vector<DeviceMode>* modes;
        int width, height;
        std::optional<DeviceMode> expected;
        int shapeWidth = 0, shapeHeight = 0; // of the scene the picture shows
    };
    const Case cases[] = {
        { &webcam, 320, 240, DeviceMode { kYuyv, 320, 240 } }, // the size asked, uncompressed first
        { &webcam, 640, 480, DeviceMode { kYuyv, 640, 480 } },
        { &webcam, 640, 240, DeviceMode { kYuyv, 640, 480 } }, // smallest that covers it
        { &webcam, 384, 288, DeviceMode { kYuyv, 640, 480 } },
        { &webcam, 768, 576, DeviceMode { kMjpeg, 800, 600 } }, // only MJPEG covers it; never H.264
        { &mjpegOnly, 320, 240, DeviceMode { kMjpeg, 352, 288 } },
        { &mjpegOnly, 768, 576, DeviceMode { kMjpeg, 1920, 1080 } },
        // Nothing covers it: the mode whose centre of the picture's shape shows the most (320 x 180
        // gives 240 x 180 of 4:3, or 220 x 180 of 11:9), enlarged the least, never stretched.
        { &small, 640, 480, DeviceMode { kNv12, 320, 180 } },
        { &small, 352, 288, DeviceMode { kNv12, 320, 180 } },
        { &small, 160, 120, DeviceMode { kBgr, 160, 120 } }, // the size asked, before a larger one
        { &nothingUsable, 320, 240, std::nullopt },
        { &wide, 640, 480, DeviceMode { kMjpeg, 1280, 720, { 1, 30 } } }, // its 4:3 centre covers it
        { &wide, 640, 360, DeviceMode { kMjpeg, 640, 360, { 1, 30 } } }, // the size at the rate asked
        { &wide, 768, 288, DeviceMode { kMjpeg, 1280, 720, { 1, 30 } } }, // no size of its shape: covering
        { &slowRaw, 640, 480, DeviceMode { kMjpeg, 640, 480, { 1, 30 } } },
        { &bothFast, 640, 480, DeviceMode { kYuyv, 640, 480, { 1, 15 } } }, // both keep up: the cheaper
        { &bothSlow, 640, 480, DeviceMode { kMjpeg, 640, 480, { 1, 10 } } }, // neither: the faster
        { &oddMosaic, 1, 1, DeviceMode { kYuyv, 160, 120 } },
        { &oddMosaic, 640, 480, DeviceMode { V4L2_PIX_FMT_SBGGR8, 320, 240 } },
        // The centre of a large mode before enlarging a tiny one.
        { &tinyAndWide, 640, 480, DeviceMode { kMjpeg, 1280, 720 } },
        { &tinyAndWide, 160, 120, DeviceMode { kYuyv, 160, 120 } },
        // Neither covers 768 x 576: PAL's 720 x 576 (its 4:3 centre 720 x 540) is enlarged less.
        { &palAndNtsc, 768, 576, DeviceMode { kYuyv, 720, 576 } },
        { &palAndNtsc, 640, 480, DeviceMode { kYuyv, 640, 480 } },
        // Frames above 2048 a side are read and scaled down; the one of the picture's shape first.
        { &large, 768, 576, DeviceMode { kMjpeg, 2592, 1944 } },
        { &large, 640, 360, DeviceMode { kMjpeg, 3840, 2160 } },
        { &uhd, 768, 576, DeviceMode { kMjpeg, 3840, 2160 } },
        { &ntscRate, 640, 480, DeviceMode { kYuyv, 640, 480, { 1001, 15000 } } },
        { &slowerRate, 640, 480, DeviceMode { kMjpeg, 640, 480, { 1, 30 } } },
        // One field of a 4:3 scene: it needs a 4:3 view of twice its rows, squashed, not cut.
        { &webcam, 640, 240, DeviceMode { kYuyv, 640, 480 }, 4, 3 },
        { &wide, 768, 288, DeviceMode { kMjpeg, 1280, 720, { 1, 30 } }, 4, 3 },
        { &palAndNtsc, 640, 240, DeviceMode { kYuyv, 640, 480 }, 4, 3 },
    };
    for (const Case& c : cases) {
        const auto chosen = chooseDeviceMode(
            *c.modes, CaptureFormat { c.width, c.height, 15, c.shapeWidth, c.shapeHeight });
        EXPECT_EQ(chosen, c.expected) << c.width << "x" << c.height << " of " << c.modes->size() << " modes";
    }
}

// Sample frames: the top half one colour, the bottom half another, in each format.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kTop { 200, 60, 30 };
constexpr Rgb kBottom { 40, 90, 220 };
constexpr int kW = 16, kH = 16;

Rgb colourAt(int y)
{
    return y < kH / 2 ? kTop : kBottom;
}
// BT.601 studio range.
uint8_t lumaOf(Rgb c)
{
    return uint8_t(16 + ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8));
}
uint8_t cbOf(Rgb c)
{
    return uint8_t(128 + ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8));
}
uint8_t crOf(Rgb c)
{
    return uint8_t(128 + ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8));
}

std::vector<uint8_t> sampleFrame(uint32_t format)
{
    std::vector<uint8_t> f;
    auto packed422 = [&](int y0, int u, int y1, int v) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; x += 2) {
                const Rgb c = colourAt(y);
                const uint8_t p[4] = { lumaOf(c), cbOf(c), lumaOf(c), crOf(c) };
                f.insert(f.end(), { p[y0], p[u], p[y1], p[v] });
            }
    };
    auto lumaPlane = [&] {
        for (int y = 0; y < kH; ++y)
            f.insert(f.end(), size_t(kW), lumaOf(colourAt(y)));
    };
    // Chroma samples of rows `step` apart, in the order of `first` then `second` (interleaved or
    // as two planes).
    auto chroma = [&](int step, bool interleaved, bool crFirst) {
        if (interleaved) {
            for (int y = 0; y < kH; y += step)
                for (int x = 0; x < kW; x += 2) {
                    const Rgb c = colourAt(y);
                    f.push_back(crFirst ? crOf(c) : cbOf(c));
                    f.push_back(crFirst ? cbOf(c) : crOf(c));
                }
            return;
        }
        for (bool cr : { crFirst, !crFirst })
            for (int y = 0; y < kH; y += step)
                f.insert(f.end(), size_t(kW / 2), cr ? crOf(colourAt(y)) : cbOf(colourAt(y)));
    };
    // Bayer: the colour of each site of the 2 x 2 pattern, named from its top-left site.
    auto bayer = [&](const char* pattern) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgb c = colourAt(y);
                const char site = pattern[(y % 2) * 2 + x % 2];
                f.push_back(uint8_t(site == 'R' ? c.r : site == 'G' ? c.g : c.b));
            }
    };
    switch (format) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgb c = colourAt(y);
                if (format == V4L2_PIX_FMT_BGR24)
                    f.insert(f.end(), { uint8_t(c.b), uint8_t(c.g), uint8_t(c.r) });
                else
                    f.insert(f.end(), { uint8_t(c.r), uint8_t(c.g), uint8_t(c.b) });
            }
        break;
    case V4L2_PIX_FMT_YUYV:
        packed422(0, 1, 2, 3);
        break;
    case V4L2_PIX_FMT_UYVY:
        packed422(1, 0, 3, 2);
        break;
    case V4L2_PIX_FMT_YVYU:
        packed422(0, 3, 2, 1);
        break;
    case V4L2_PIX_FMT_NV12:
        lumaPlane();
        chroma(2, true, false);
        break;
    case V4L2_PIX_FMT_NV16:
        lumaPlane();
        chroma(1, true, false);
        break;
    case V4L2_PIX_FMT_YUV420:
        lumaPlane();
        chroma(2, false, false);
        break;
    case V4L2_PIX_FMT_YVU420:
        lumaPlane();
        chroma(2, false, true);
        break;
    case V4L2_PIX_FMT_RGB565:
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgb c = colourAt(y);
                const uint16_t v = uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
                f.insert(f.end(), { uint8_t(v), uint8_t(v >> 8) });
            }
        break;
    case V4L2_PIX_FMT_SBGGR8:
        bayer("BGGR");
        break;
    case V4L2_PIX_FMT_SGBRG8:
        bayer("GBRG");
        break;
    case V4L2_PIX_FMT_SGRBG8:
        bayer("GRBG");
        break;
    case V4L2_PIX_FMT_SRGGB8:
        bayer("RGGB");
        break;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: {
        RgbImage picture;
        picture.allocate(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgb c = colourAt(y);
                uint8_t* p = picture.view().row(y) + x * 3;
                p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
            }
        encodeJpegToVector(picture.view(), 95, f);
        break;
    }
    }
    return f;
}

struct FormatCase {
    uint32_t format;
    int tolerance;
};
// Formats with a tolerance for what they lose: subsampling, 5-6-5 bits, demosaicing, JPEG.
const FormatCase kFormats[] = { { V4L2_PIX_FMT_BGR24, 0 }, { V4L2_PIX_FMT_RGB24, 0 },
    { V4L2_PIX_FMT_YUYV, 6 }, { V4L2_PIX_FMT_UYVY, 24 }, { V4L2_PIX_FMT_YVYU, 24 }, { V4L2_PIX_FMT_NV12, 24 },
    { V4L2_PIX_FMT_NV16, 24 }, { V4L2_PIX_FMT_YUV420, 24 }, { V4L2_PIX_FMT_YVU420, 24 },
    { V4L2_PIX_FMT_RGB565, 8 }, { V4L2_PIX_FMT_SBGGR8, 8 }, { V4L2_PIX_FMT_SGBRG8, 8 },
    { V4L2_PIX_FMT_SGRBG8, 8 }, { V4L2_PIX_FMT_SRGGB8, 8 }, { V4L2_PIX_FMT_MJPEG, 12 },
    { V4L2_PIX_FMT_JPEG, 12 } };

int toleranceOf(uint32_t format)
{
    for (const FormatCase& c : kFormats)
        if (c.format == format) return c.tolerance;
    return 0;
}

std::string fourcc(uint32_t f)
{
    return { char(f), char(f >> 8), char(f >> 16), char(f >> 24) };
}

// The pixel (x, y) of a bottom-up BGR picture of that width and height, counted from the top.
Rgb pixelOf(std::span<const uint8_t> bgr, int width, int height, int x, int y)
{
    const uint8_t* p = bgr.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3;
    return { p[2], p[1], p[0] };
}

void expectNear(Rgb got, Rgb want, int tolerance, const std::string& what)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// Each format's sample comes out with its colours in place, top row last (bottom-up), and at
// the size asked for; a frame too short for its format is refused, never read past.
TEST(FrameConverter, EveryFormatToBottomUpBgr)
{
    for (const FormatCase& c : kFormats) {
        const std::string name = fourcc(c.format);
        const auto sample = sampleFrame(c.format);
        // At another size the whole frame shows the scene it was asked for, squashed.
        for (const auto& [w, h] : { std::pair { kW, kH }, std::pair { kW * 2, kH / 2 } }) {
            FrameConverter converter({ c.format, kW, kH, 0, 0 }, w, h, kW, kH);
            ASSERT_TRUE(converter.valid()) << name;
            const auto out = converter.convert(sample);
            ASSERT_EQ(out.size(), size_t(w) * size_t(h) * 3) << name << " " << w << "x" << h;
            // Away from the edge between the halves (and from the picture's edges, for demosaicing).
            expectNear(pixelOf(out, w, h, w / 2, h / 8), kTop, c.tolerance, name + " top");
            expectNear(pixelOf(out, w, h, w / 2, h - 1 - h / 8), kBottom, c.tolerance, name + " bottom");
        }
        FrameConverter converter({ c.format, kW, kH, 0, 0 }, kW, kH);
        if (c.format == V4L2_PIX_FMT_MJPEG || c.format == V4L2_PIX_FMT_JPEG) {
            std::vector<uint8_t> broken(sample.begin(), sample.begin() + ptrdiff_t(sample.size() / 3));
            EXPECT_TRUE(
                converter.convert(broken).empty() || converter.convert(broken).size() == size_t(kW * kH * 3))
                << name;
        } else {
            EXPECT_TRUE(converter.convert(std::span(sample).first(sample.size() - 1)).empty()) << name;
        }
    }
    EXPECT_FALSE(FrameConverter({ kH264, kW, kH, 0, 0 }, kW, kH).valid());
    EXPECT_FALSE(FrameConverter({ kYuyv, kW, kH, 0, 0 }, 0, kH).valid());
}

// Through the backend: a device that offers only another format, or only another size, or that
// takes another size than the one set, still delivers pictures of the size asked for.
TEST(VideoDeviceBackend, DeliversPicturesOfTheAskedSize)
{
    struct Case {
        test::FakeDeviceSpec spec;
        uint32_t format; // of the frames the device gives
        int width, height; // of the frames the device gives
    };
    const Case cases[] = {
        { { "YUYV exact", { { kYuyv, kW, kH } } }, kYuyv, kW, kH },
        { { "MJPEG only", { { kH264, kW, kH }, { kMjpeg, kW, kH } } }, kMjpeg, kW, kH },
        // Drivers that take another size than the one set.
        { { "NV12", { { V4L2_PIX_FMT_NV12, kW * 2, kH * 2 } }, kW, kH }, V4L2_PIX_FMT_NV12, kW, kH },
        { { "Bayer", { { V4L2_PIX_FMT_SGRBG8, 640, 480 } }, kW, kH }, V4L2_PIX_FMT_SGRBG8, kW, kH },
    };
    for (const Case& c : cases) {
        auto source = std::make_shared<test::FakeVideoSource>(std::vector<test::FakeDeviceSpec> { c.spec });
        auto backend = videoDeviceBackend(source);
        ASSERT_EQ(backend->deviceNames(), std::vector<std::string> { c.spec.name });
        std::mutex m;
        std::condition_variable cv;
        std::vector<std::vector<uint8_t>> got;
        const int askW = 8, askH = 32; // never the device's size
        auto stream = backend->open(0, { askW, askH, 15 }, [&](std::span<const uint8_t> frame) {
            std::lock_guard lock(m);
            got.emplace_back(frame.begin(), frame.end());
            cv.notify_all();
        });
        ASSERT_NE(stream, nullptr) << c.spec.name;
        EXPECT_EQ(source->setTo().pixelFormat, c.format) << c.spec.name;
        ASSERT_TRUE(stream->start());
        source->push({ 1, 2, 3 }); // a broken frame is dropped, the stream goes on
        source->push(sampleFrame(c.format));
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return !got.empty(); });
        }
        stream->stop();
        ASSERT_EQ(got.size(), 1u) << c.spec.name;
        ASSERT_EQ(got[0].size(), size_t(askW * askH * 3)) << c.spec.name;
        const int tolerance = toleranceOf(c.format);
        expectNear(pixelOf(got[0], askW, askH, askW / 2, askH / 8), kTop, tolerance, c.spec.name + " top");
        expectNear(pixelOf(got[0], askW, askH, askW / 2, askH - 1 - askH / 8), kBottom, tolerance,
            c.spec.name + " bottom");
    }
    auto none = std::make_shared<test::FakeVideoSource>(
        std::vector<test::FakeDeviceSpec> { { "H.264 only", { { kH264, 640, 480 } } } });
    EXPECT_EQ(videoDeviceBackend(none)->open(0, { 320, 240, 15 }, [](std::span<const uint8_t>) {}), nullptr);
}

// A device that fails to fill one buffer costs that frame only: the stream hands on a frame of no
// bytes and goes on by itself. A device that has gone (unplugged) is told once; when a device
// of its identity is plugged back the stream goes on from it by itself, whether it was waiting or
// had been stopped and started meanwhile, and a stop while it waits returns at once.
TEST(VideoDeviceBackend, StreamGoesOnAfterALostFrameAndWhenItsDeviceIsPluggedBack)
{
    const std::string port = "usb-0000:00:14.0-2";
    auto source = std::make_shared<test::FakeVideoSource>(
        std::vector<test::FakeDeviceSpec> { { "YUYV", { { kYuyv, kW, kH } }, 0, 0, 0, 0, port } });
    std::mutex m;
    std::condition_variable cv;
    std::vector<size_t> got; // the sizes of what the stream handed on
    auto stream = videoDeviceBackend(source, std::chrono::milliseconds(1))
                      ->open(0, { kW, kH, 15 }, [&](std::span<const uint8_t> frame) {
                          std::lock_guard lock(m);
                          got.push_back(frame.size());
                          cv.notify_all();
                      });
    ASSERT_NE(stream, nullptr);
    auto handedOn = [&](size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::minutes(1), [&] { return got.size() >= n; });
    };
    constexpr size_t kPicture = kW * kH * 3;
    ASSERT_TRUE(stream->start());
    source->push(sampleFrame(kYuyv));
    source->fail(FrameRead::Lost);
    source->push(sampleFrame(kYuyv));
    ASSERT_TRUE(handedOn(3));
    EXPECT_EQ(source->starts(), 1);

    source->fail(FrameRead::Gone);
    ASSERT_TRUE(handedOn(4));
    EXPECT_TRUE(stream->start()); // it is looking for its device already
    source->plugBack(port);
    source->push(sampleFrame(kYuyv));
    ASSERT_TRUE(handedOn(5));
    EXPECT_EQ(source->starts(), 2);

    source->fail(FrameRead::Gone);
    ASSERT_TRUE(handedOn(6));
    stream->stop();
    stream->stop();
    source->plugBack(port);
    source->push(sampleFrame(kYuyv));
    ASSERT_TRUE(stream->start());
    ASSERT_TRUE(handedOn(7));
    stream->stop();
    EXPECT_EQ(source->starts(), 3);
    EXPECT_EQ(got, std::vector<size_t>({ kPicture, 0, kPicture, 0, kPicture, 0, kPicture }));
}

// A 4K MJPEG camera gives the 768 x 576 pictures a channel asks for: its frames are read whole,
// decoded at half size and their 4:3 centre scaled down. Its top half is one colour, its bottom
// half another, and its outer eighths a third that the picture does not show.
TEST(VideoDeviceBackend, LargeCameraGivesTheAskedPicture)
{
    const int w = 3840, h = 2160;
    constexpr Rgb kSide { 20, 200, 20 };
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = x < w / 8 || x >= w - w / 8 ? kSide : y < h / 2 ? kTop : kBottom;
            rgb.insert(rgb.end(), { uint8_t(c.r), uint8_t(c.g), uint8_t(c.b) });
        }
    tjhandle t = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(t, rgb.data(), w, w * 3, h, TJPF_RGB, &out, &size, TJSAMP_422, 90, 0), 0);
    std::vector<uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(t);

    auto source = std::make_shared<test::FakeVideoSource>(
        std::vector<test::FakeDeviceSpec> { { "4K", { { kMjpeg, w, h, { 1, 30 } } } } });
    std::mutex m;
    std::condition_variable cv;
    std::vector<uint8_t> got;
    auto stream
        = videoDeviceBackend(source)->open(0, { 768, 576, 15, 4, 3 }, [&](std::span<const uint8_t> frame) {
              std::lock_guard lock(m);
              got.assign(frame.begin(), frame.end());
              cv.notify_all();
          });
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->start());
    source->push(jpeg);
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return !got.empty(); });
    }
    stream->stop();
    ASSERT_EQ(got.size(), size_t(768 * 576 * 3));
    for (int x : { 0, 384, 767 }) {
        expectNear(pixelOf(got, 768, 576, x, 100), kTop, 12, "top " + std::to_string(x));
        expectNear(pixelOf(got, 768, 576, x, 476), kBottom, 12, "bottom " + std::to_string(x));
    }
    // Beyond the frame limit: not opened.
    auto huge = std::make_shared<test::FakeVideoSource>(
        std::vector<test::FakeDeviceSpec> { { "huge", { { kMjpeg, kMaxFrameSide + 8, 4000 } } } });
    EXPECT_EQ(videoDeviceBackend(huge)->open(0, { 768, 576, 15 }, [](std::span<const uint8_t>) {}), nullptr);
}

} // namespace
} // namespace qz
