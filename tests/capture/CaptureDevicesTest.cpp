// Connecting and disconnecting devices, device names, the capture window and its messages.
#include "capture/CaptureFixture.h"
#include "platform/capture/CameraFrames.h"
#include "platform/capture/FakeVideoDevice.h"
#include "platform/imaging/FileBytes.h"
#include "platform/imaging/Jpeg.h"
#include "support/DamagedJpegs.h"
#include "support/LibjpegOnlyJpegs.h"
#include "support/TestPictures.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <linux/videodev2.h>
#include <thread>

namespace qz {
namespace {

class Devices : public test::CaptureFixture { };

std::string fourcc(uint32_t f)
{
    return { char(f), char(f >> 8), char(f >> 16), char(f >> 24) };
}

TEST_F(Devices, ConnectMatchesNameAndInputNumber)
{
    backend->setNames({ "Webcam", test::inputName("TRQ-508", 1), test::inputName("TRQ-508", 2) });
    // Device 1 says it is input 2 of a TRQ-508: only "#2" is that.
    EXPECT_EQ(connect(1, test::boardTable(1, { { 1, 1, 2, 0 } })), -2);
    EXPECT_EQ(connect(1, test::boardTable(1, { { 1, 2, 2, 0 } })), 2);
    EXPECT_STREQ(name, test::inputName("TRQ-508", 2).c_str());
    EXPECT_TRUE(backend->running(2));
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    EXPECT_FALSE(backend->running(2));

    // Board type 0 takes the first device enumerated.
    EXPECT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0 } })), 1);
    EXPECT_STREQ(name, "Webcam");
    EXPECT_FALSE(registers->isOpen());
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

TEST_F(Devices, RefusalsAndMissingPieces)
{
    // Board type 10 has no device: refused before any graph, the table taken all the same.
    const auto trq524 = test::boardTable(0x1000F, { { 1, 10, 1, 0 }, { 5, 21, 1, 4 } });
    EXPECT_EQ(connect(1, trq524), -1);
    EXPECT_EQ(_qzUpdateTabBoard_WDM(trq524.data()), 0);
    EXPECT_FALSE(registers->isOpen());

    registers->setOpenFails(true);
    EXPECT_EQ(connect(1, test::boardTable(1, { { 1, 4, 1, 0 } })), -2);
    registers->setOpenFails(false);
    backend->setNames({});
    EXPECT_EQ(connect(1, test::boardTable(1, { { 1, 4, 1, 0 } })), -2);
    EXPECT_FALSE(registers->isOpen()); // a failed first connection leaves the registers closed
    EXPECT_EQ(connect(17, test::boardTable(1, { { 1, 4, 1, 0 } })), -1);
    EXPECT_EQ(connect(1, test::boardTable(1, { { 1, 4, 1, 0, 0x59, 6 } })), -1); // no such resolution
    EXPECT_EQ(captureDriver().connectedDevices(), 0);
}

// A connected slot is refused until disconnected; a slot never connected is not counted down;
// the last disconnection ends the capture window and the registers, and the next connection
// makes a new window.
TEST_F(Devices, ConnectionCountAndCaptureWindow)
{
    backend->setNames({ test::inputName("TRQ-504/L", 1), test::inputName("TRQ-504/L", 2) });
    const auto table = test::boardTable(3, { { 1, 5, 1, 0 }, { 2, 6, 2, 1 } });
    ASSERT_EQ(connect(1, table), 1);
    const QZ_HWND first = captureWindow;
    EXPECT_TRUE(windowExists(first));
    EXPECT_EQ(connect(1, table), -1);
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 2), 0);
    EXPECT_EQ(captureDriver().connectedDevices(), 1);
    ASSERT_EQ(connect(2, table), 2);
    EXPECT_EQ(captureWindow, first);
    EXPECT_EQ(captureDriver().connectedDevices(), 2);

    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    EXPECT_TRUE(windowExists(first));
    EXPECT_TRUE(registers->isOpen());
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 2), 1);
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 2), 0);
    EXPECT_FALSE(windowExists(first));
    EXPECT_FALSE(registers->isOpen());
    EXPECT_EQ(captureDriver().connectedDevices(), 0);

    ASSERT_EQ(connect(1, table), 1);
    EXPECT_NE(captureWindow, first);
    EXPECT_TRUE(windowExists(captureWindow));
    EXPECT_EQ(registers->openCount(), 2);
}

TEST_F(Devices, NamesOfBoardInputs)
{
    backend->setNames({ "Webcam", test::inputName("TRQ-524/L3", 2), test::inputName("TRQ-434/L", 3),
        test::inputName("TRQ-404/H", 2) });
    char out[100];
    struct Case {
        int input;
        const char* expected; // null: not found
    };
    const std::string l3 = test::inputName("TRQ-524/L3", 2), l434 = test::inputName("TRQ-434/L", 3),
                      h2 = test::inputName("TRQ-404/H", 2);
    const Case cases[] = { { 10, l3.c_str() }, { 3, l434.c_str() }, { 2, h2.c_str() }, { 1, nullptr },
        { 17, nullptr }, { 0, nullptr } };
    for (const Case& c : cases) {
        std::memset(out, 'x', sizeof out);
        if (c.expected) {
            EXPECT_EQ(_qzGetNameDigitalizer_WDM(c.input, out), 0) << c.input;
            EXPECT_STREQ(out, c.expected);
            EXPECT_EQ(out[99], 0);
        } else {
            EXPECT_EQ(_qzGetNameDigitalizer_WDM(c.input, out), -1) << c.input;
        }
    }
    // A name longer than the output is cut to 99 characters.
    backend->setNames({ std::string(150, 'N') });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0 } })), 1);
    EXPECT_EQ(std::string(name), std::string(99, 'N'));
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

// A plain camera that offers only MJPEG, at a size other than the channel's, connects and gives
// its channel pictures of the channel's size.
TEST_F(Devices, CameraOfAnotherFormatAndSize)
{
    auto source = std::make_shared<test::FakeVideoSource>(
        std::vector<test::FakeDeviceSpec> { { "USB Camera", { { V4L2_PIX_FMT_MJPEG, 640, 480 } } } });
    setCaptureEnvironment({ videoDeviceBackend(source), registers, dir / "settings",
        std::make_shared<PumpedCaptureLoop>(loop), &clock, dir / "didavod" });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0 } })), 1);
    EXPECT_STREQ(name, "USB Camera");
    _qzSetChannel_WDM(0, 1, 0, 0, 0, 0, 0, 0);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(encodeJpegToVector(test::flatPicture(640, 480, 200, 60, 30).view(), 90, jpeg));
    source->push(jpeg);
    ASSERT_TRUE(loop.pumpOne(600000)); // the capture window completes the frame
    std::vector<uint8_t> bmp(40 + 320 * 240 * 3);
    uint32_t size = 0;
    ASSERT_EQ(_qzGetImage_WDM(0, bmp.data(), nullptr, &size, nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(size, 40u + 320 * 240 * 3);
    EXPECT_NEAR(bmp[40 + 1000 * 3], 30, 6); // blue
    EXPECT_NEAR(bmp[40 + 1000 * 3 + 2], 200, 6); // red
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

// A camera set to 640 x 480 that sends a frame stating 8192 x 5461 (a small progressive CMYK
// picture whose header claims that much): the frame gives no picture, costing its header, and the
// camera's next frame is the channel's picture.
TEST_F(Devices, AFrameStatingMoreThanTheCameraGivesIsRefused)
{
    auto source = std::make_shared<test::FakeVideoSource>(
        std::vector<test::FakeDeviceSpec> { { "USB Camera", { { V4L2_PIX_FMT_MJPEG, 640, 480 } } } });
    setCaptureEnvironment({ videoDeviceBackend(source), registers, dir / "settings",
        std::make_shared<PumpedCaptureLoop>(loop), &clock, dir / "didavod" });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0 } })), 1);
    _qzSetChannel_WDM(0, 1, 0, 0, 0, 0, 0, 0);
    std::vector<uint8_t> good;
    ASSERT_TRUE(encodeJpegToVector(test::flatPicture(640, 480, 200, 60, 30).view(), 90, good));
    std::vector<uint8_t> bgr;
    for (int i = 0; i < 64 * 48; ++i)
        bgr.insert(bgr.end(), { 200, 60, 30 }); // blue
    const auto claiming = test::statingSize(
        test::libjpegOnlyJpeg(bgr.data(), 64, 48, test::LibjpegOnlyJpeg::Cmyk, 1, 1, 95, true), 8192, 5461);
    source->push(claiming);
    source->push(good);
    ASSERT_TRUE(loop.pumpOne(600000));
    std::vector<uint8_t> bmp(40 + 320 * 240 * 3);
    uint32_t size = 0;
    ASSERT_EQ(_qzGetImage_WDM(0, bmp.data(), nullptr, &size, nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_NEAR(bmp[40 + 1000 * 3], 30, 6); // blue
    EXPECT_NEAR(bmp[40 + 1000 * 3 + 2], 200, 6); // red
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

// A camera whose device fails to give one frame (EIO from a capture card that lost its signal)
// loses that frame only: it is told as video loss, and the next frame brings the picture and the
// signal back, without a pause and run. A camera unplugged is told once as video loss; plugged
// back in (a device of the same identity, here after a pause and run meanwhile) it gives its
// pictures again and its video loss ends, without a disconnection.
TEST_F(Devices, CameraGoesOnAfterADeviceErrorAndWhenPluggedBack)
{
    const std::string port = "usb-0000:00:14.0-4";
    auto source = std::make_shared<test::FakeVideoSource>(std::vector<test::FakeDeviceSpec> {
        { "USB Camera", { { V4L2_PIX_FMT_YUYV, 320, 240 } }, 0, 0, 0, 0, port } });
    setCaptureEnvironment({ videoDeviceBackend(source, std::chrono::milliseconds(1)), registers,
        dir / "settings", std::make_shared<PumpedCaptureLoop>(loop), &clock, dir / "didavod" });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0 } })), 1);
    _qzSetChannel_WDM(0, 1, 0, 0, 0, 0, 0, 0);
    std::vector<uint8_t> bmp(40 + 320 * 240 * 3);
    auto image = [&] {
        uint32_t size = 0;
        return _qzGetImage_WDM(0, bmp.data(), nullptr, &size, nullptr, 0, 0, nullptr, nullptr);
    };
    const std::vector<uint8_t> grey(320 * 240 * 2, 0x80);
    using Events = std::vector<test::Event>;

    source->push(grey);
    ASSERT_TRUE(loop.pumpOne(600000));
    EXPECT_EQ(events(), Events({ { 7001, 0 } }));
    EXPECT_EQ(image(), 0);

    source->fail(FrameRead::Lost);
    ASSERT_TRUE(loop.pumpOne(600000));
    EXPECT_EQ(events(), Events({ { 7000, 0 } }));
    EXPECT_EQ(image(), -4);
    source->push(grey);
    ASSERT_TRUE(loop.pumpOne(600000));
    EXPECT_EQ(events(), Events({ { 7001, 0 } }));
    EXPECT_EQ(image(), 0);
    EXPECT_EQ(source->starts(), 1);

    source->fail(FrameRead::Gone);
    ASSERT_TRUE(loop.pumpOne(600000));
    EXPECT_EQ(events(), Events({ { 7000, 0 } }));
    EXPECT_EQ(image(), -4);
    _qzDigitalizerPause_WDM();
    _qzDigitalizerRun_WDM();
    source->plugBack(port);
    source->push(grey);
    ASSERT_TRUE(loop.pumpOne(20000)) << "no frame from the camera plugged back";
    EXPECT_EQ(events(), Events({ { 7001, 0 } }));
    EXPECT_EQ(image(), 0);
    EXPECT_NEAR(bmp[40], 0x80, 4);
    EXPECT_EQ(source->starts(), 2);
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

// A camera of each format the library takes, as a server program sees it through the exports:
// its 64 x 48 frames, lines packed or padded, JPEG frames with or without a line length, filled
// buffers with or without their bytes-used count, give the channel's 320 x 240 picture that
// ffmpeg reads from the same frame, compared 10 x 10 block by block.
TEST_F(Devices, EveryFormatThroughTheExports)
{
    constexpr int w = 64, h = 48;
    for (const test::FrameFormat& f : test::kFrameFormats)
        for (const bool padded : { false, true }) {
            const std::string what = std::string(f.name) + (padded ? " padded" : " packed");
            const test::CameraFrame c = test::cameraFrame(f, w, h);
            test::FakeDeviceSpec spec { "USB Camera", { { f.pixelFormat, w, h } } };
            std::vector<uint8_t> buffer = c.frame;
            if (padded) {
                spec.bytesPerLine = test::compressedFormat(f.pixelFormat)
                    ? uint32_t(w)
                    : test::paddedLine(f.pixelFormat, w, h);
                if (!test::compressedFormat(f.pixelFormat))
                    buffer = test::padLines(c.frame, f.pixelFormat, w, h, spec.bytesPerLine);
            }
            spec.imageSize = uint32_t(buffer.size());
            auto source = std::make_shared<test::FakeVideoSource>(std::vector<test::FakeDeviceSpec> { spec });
            setCaptureEnvironment({ videoDeviceBackend(source), registers, dir / "settings",
                std::make_shared<PumpedCaptureLoop>(loop), &clock, dir / "didavod" });
            ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0 } })), 1) << what;
            _qzSetChannel_WDM(0, 1, 0, 0, 0, 0, 0, 0);
            if (padded) { // a driver that leaves bytes-used 0 in a buffer larger than the image
                buffer.resize(buffer.size() + 4096, 0xA5);
                source->push(buffer, 0);
            } else {
                source->push(buffer);
            }
            ASSERT_TRUE(loop.pumpOne(600000)) << what;
            std::vector<uint8_t> bmp(40 + 320 * 240 * 3);
            uint32_t size = 0;
            ASSERT_EQ(_qzGetImage_WDM(0, bmp.data(), nullptr, &size, nullptr, 0, 0, nullptr, nullptr), 0)
                << what;
            ASSERT_EQ(size, bmp.size()) << what;
            EXPECT_LE(test::meanDifference(
                          test::pictureBlocks(bmp.data() + 40).data(), test::channelPictureBlocks(f), 32, 24),
                f.tolerance)
                << what;
            EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
        }
}

// Cameras of odd and tiny sizes: a picture of the channel's size, or a refused connection, never
// a crash. The frames are as long as their format needs and no longer.
TEST_F(Devices, OddAndTinyCamerasGiveAPictureOrARefusal)
{
    struct Case {
        uint32_t format;
        int width, height; // the size the camera offers
        int takesWidth, takesHeight; // the size it takes whatever it is set to (0: as set)
        bool picture; // false: refused
    };
    const Case cases[] = {
        { V4L2_PIX_FMT_YUV420, 161, 121, 0, 0, true },
        { V4L2_PIX_FMT_YVU420, 161, 121, 0, 0, true },
        { V4L2_PIX_FMT_NV12, 161, 121, 0, 0, true },
        { V4L2_PIX_FMT_YUYV, 161, 121, 0, 0, true },
        { V4L2_PIX_FMT_RGB565, 1, 1, 0, 0, true },
        { V4L2_PIX_FMT_SBGGR8, 1, 1, 0, 0, false }, // no whole 2 x 2 cell: not chosen
        { V4L2_PIX_FMT_SRGGB8, 320, 240, 1, 1, false }, // offers a mosaic it cannot give
        { V4L2_PIX_FMT_MJPEG, 1, 1, 0, 0, true },
    };
    for (const Case& c : cases) {
        const std::string what
            = fourcc(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
        auto source = std::make_shared<test::FakeVideoSource>(std::vector<test::FakeDeviceSpec> {
            { "USB Camera", { { c.format, c.width, c.height } }, c.takesWidth, c.takesHeight } });
        setCaptureEnvironment({ videoDeviceBackend(source), registers, dir / "settings",
            std::make_shared<PumpedCaptureLoop>(loop), &clock, dir / "didavod" });
        const int16_t connected = connect(1, test::boardTable(1, { { 1, 0, 1, 0 } }));
        if (!c.picture) {
            EXPECT_EQ(connected, -1) << what;
            continue;
        }
        ASSERT_EQ(connected, 1) << what;
        _qzSetChannel_WDM(0, 1, 0, 0, 0, 0, 0, 0);
        std::vector<uint8_t> frame(test::frameSize(c.format, c.width, c.height, 0), 0x80);
        if (c.format == V4L2_PIX_FMT_MJPEG) {
            ASSERT_TRUE(
                encodeJpegToVector(test::flatPicture(c.width, c.height, 200, 60, 30).view(), 90, frame));
        }
        source->push(frame);
        ASSERT_TRUE(loop.pumpOne(600000)) << what;
        std::vector<uint8_t> bmp(40 + 320 * 240 * 3);
        uint32_t size = 0;
        EXPECT_EQ(_qzGetImage_WDM(0, bmp.data(), nullptr, &size, nullptr, 0, 0, nullptr, nullptr), 0) << what;
        EXPECT_EQ(size, bmp.size()) << what;
        EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    }
}

// Message 0x8032: camera in bits 8-15, quality in bits 0-7, a packed bitmap at lParam; the JPEG
// goes to camera<n>.old and then replaces camera<n>.jpg.
TEST_F(Devices, WebSnapshotThroughTheCaptureWindow)
{
    backend->setNames({ "Webcam" });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0 } })), 1);
    const auto bitmap = test::packedBitmapOf(test::flatPicture(640, 480, 200, 30, 30));
    const auto folder = dir / "didavod";
    std::filesystem::create_directories(folder);
    {
        std::ofstream(folder / "camera3.jpg") << "the old picture";
    }
    EXPECT_EQ(qzSendMessage(captureWindow, 0x8032, 0x0332, reinterpret_cast<intptr_t>(bitmap.data())), 0);
    std::vector<uint8_t> old, jpg;
    ASSERT_TRUE(readFileBytes((folder / "camera3.old").c_str(), 1 << 20, old));
    ASSERT_TRUE(readFileBytes((folder / "camera3.jpg").c_str(), 1 << 20, jpg));
    EXPECT_EQ(old, jpg);
    RgbImage decoded;
    ASSERT_TRUE(decodeJpeg(jpg, decoded));
    EXPECT_EQ(decoded.width(), 320);
    EXPECT_EQ(decoded.height(), 240);
    EXPECT_NEAR(decoded.data()[0], 200, 8);

    // A bitmap that cannot be read leaves the picture in place.
    const std::vector<uint8_t> garbage(40, 0xFF);
    qzSendMessage(captureWindow, 0x8032, 0x0332, reinterpret_cast<intptr_t>(garbage.data()));
    std::vector<uint8_t> after;
    ASSERT_TRUE(readFileBytes((folder / "camera3.jpg").c_str(), 1 << 20, after));
    EXPECT_EQ(after, jpg);
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

// The caption of the statistics window every 30 frames (an NTSC or register-less device), with
// the application's letter, the frames dropped, the frame rate and the frame's size.
TEST_F(Devices, StatisticsCaptionAndApplicationLetter)
{
    backend->setNames({ "Webcam" });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0 } }), stats), 1);
    _qzSetChannel_WDM(0, 1, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 29; ++i) {
        clock.advance(100);
        frame();
    }
    EXPECT_EQ(windowText(stats), "");
    clock.advance(100);
    frame();
    EXPECT_EQ(windowText(stats), "E - Dst:0 - Fps:10 - Sz:230400");

    qzPostMessage(captureWindow, 0x001C, 0, 0);
    for (int i = 0; i < 30; ++i)
        frame(); // no time passes: the rate is capped, never divided by zero
    EXPECT_EQ(windowText(stats), "D - Dst:0 - Fps:1000 - Sz:230400");
    qzPostMessage(captureWindow, 0x001C, 1, 0);
    pump();
    EXPECT_EQ(captureDriver().statusLetter(), 'E');
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

// As a server program runs it: the capture window on a thread of its own, frames from the
// device's thread, the newest frame fetched on the caller's. A message sent to the capture
// window returns after the frames posted before it were processed.
TEST(CaptureThreads, FramesFromTheDeviceThreadReachTheCaller)
{
    test::TempDir dir;
    auto backend = std::make_shared<SyntheticCaptureBackend>(std::vector<std::string> { "Webcam" });
    setCaptureEnvironment({ backend, std::make_shared<SimulatedDecoderRegisters>(), dir / "settings",
        threadCaptureLoop(), &steadyClock(), dir / "didavod" });
    const QZ_HWND notify = qzCreateQueueWindow();
    QZ_HWND window = 0;
    char name[100];
    const auto table = test::boardTable(1, { { 1, 0, 1, 0 } });
    ASSERT_EQ(_qzConnectDriver_WDM(0, notify, 0, 1, name, 0, &window, table.data()), 1);
    _qzSetChannel_WDM(2, 1, 0, 0, 0, 0, 0, 0);
    std::vector<uint8_t> bmp(40 + 320 * 240 * 3);
    uint32_t size = 0;
    for (int round = 0; round < 20; ++round) {
        std::thread device([&] { backend->deliverFrame(0); });
        device.join();
        qzSendMessage(window, 0x0400, 0, 0);
        EXPECT_EQ(_qzGetImage_WDM(2, bmp.data(), nullptr, &size, nullptr, 0, 0, nullptr, nullptr), 0)
            << round;
    }
    uint32_t msg;
    uintptr_t code;
    intptr_t camera;
    ASSERT_TRUE(qzGetMessage(notify, &msg, &code, &camera, 0));
    EXPECT_EQ(code, 7001u);
    EXPECT_EQ(camera, 2);
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    EXPECT_FALSE(windowExists(window));
    setCaptureEnvironment({ std::make_shared<SyntheticCaptureBackend>(std::vector<std::string> {}),
        std::make_shared<SimulatedDecoderRegisters>(), dir / "settings", nullptr, &steadyClock(),
        dir.path() });
    qzDestroyWindow(notify);
}

// Fetching the newest frame on the caller's thread while the device is disconnected on another:
// the frame buffer is never freed under a fetch (the sanitizer reports any read of freed memory).
TEST(CaptureThreads, FetchWhileDisconnecting)
{
    test::TempDir dir;
    auto backend = std::make_shared<SyntheticCaptureBackend>(std::vector<std::string> { "Webcam" });
    setCaptureEnvironment({ backend, std::make_shared<SimulatedDecoderRegisters>(), dir / "settings",
        threadCaptureLoop(), &steadyClock(), dir / "didavod" });
    const QZ_HWND notify = qzCreateQueueWindow();
    const auto table = test::boardTable(1, { { 1, 0, 1, 0 } });
    std::atomic<bool> done { false };
    std::thread caller([&] {
        std::vector<uint8_t> bmp(40 + 320 * 240 * 3), jpeg(200000);
        while (!done) {
            uint32_t bmpSize = 0, jpegSize = uint32_t(jpeg.size());
            _qzGetImage_WDM(0, bmp.data(), jpeg.data(), &bmpSize, &jpegSize, 80, 3, "TOP", "BOTTOM");
        }
    });
    for (int round = 0; round < 40; ++round) {
        QZ_HWND window = 0;
        char name[100];
        if (_qzConnectDriver_WDM(0, notify, 0, 1, name, 0, &window, table.data()) != 1) {
            ADD_FAILURE() << round;
            break;
        }
        _qzSetChannel_WDM(0, 1, 0, 0, 0, 0, 0, 0);
        backend->deliverFrame(0);
        qzSendMessage(window, 0x0400, 0, 0); // the frame is completed
        EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    }
    done = true;
    caller.join();
    setCaptureEnvironment({ std::make_shared<SyntheticCaptureBackend>(std::vector<std::string> {}),
        std::make_shared<SimulatedDecoderRegisters>(), dir / "settings", nullptr, &steadyClock(),
        dir.path() });
    qzDestroyWindow(notify);
}

} // namespace
} // namespace qz
