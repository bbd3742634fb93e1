// Frames from intake to fetch: the multiplexer's rotation, video loss, pause, the synchronisation
// filter and the newest frame as bitmap and JPEG.
#include "capture/CaptureFixture.h"
#include "platform/draw/DrawTarget.h"
#include "platform/imaging/Jpeg.h"
#include "platform/imaging/PackedBitmap.h"

namespace qz {
namespace {

using Sim = SimulatedDecoderRegisters;
constexpr size_t kFrame320 = 320 * 240 * 3;

class Intake : public test::CaptureFixture {
protected:
    // A TRQ-508 in slot 0: cameras picked by the GPIO nibble.
    void connectGpioBoard(QZ_HWND statsWindow = 0)
    {
        backend->setNames({ test::inputName("TRQ-508", 1) });
        registers->setSelection(0, Sim::Selection::Gpio);
        ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 1, 1, 0 } }), statsWindow), 1);
    }
    void enable(std::initializer_list<int> cameras)
    {
        for (int c : cameras)
            _qzSetChannel_WDM(c, 1, 0, 0, 0, 0, 0, 0);
    }
    std::vector<int> gpioChannels()
    {
        std::vector<int> out;
        for (uint8_t v : registers->writesTo(0, reg::kGpioData0))
            out.push_back(v >> 4);
        return out;
    }
    int16_t getImage(int camera, std::vector<uint8_t>* bmp = nullptr, std::vector<uint8_t>* jpeg = nullptr,
        int captionMode = 0, const char* top = nullptr, const char* bottom = nullptr)
    {
        uint32_t bmpSize = 0;
        uint32_t jpegSize = 0;
        if (bmp) bmp->assign(40 + 768 * 576 * 3, 0);
        if (jpeg) jpeg->assign(200000, 0);
        jpegSize = jpeg ? uint32_t(jpeg->size()) : 0;
        const int16_t r = _qzGetImage_WDM(camera, bmp ? bmp->data() : nullptr, jpeg ? jpeg->data() : nullptr,
            &bmpSize, &jpegSize, 80, captionMode, top, bottom);
        if (r == 0 && bmp) bmp->resize(bmpSize);
        if (r == 0 && jpeg) jpeg->resize(jpegSize);
        return r;
    }
};

// Channels 0, 2 and 5 of a GPIO board with channel 5 selected: each processed frame selects the
// next one in turn, 0, 2, 5, 0.
TEST_F(Intake, GpioBoardRotatesThroughTheEnabledChannels)
{
    connectGpioBoard();
    enable({ 5 });
    enable({ 0, 2 });
    registers->clearLog();
    for (int i = 0; i < 4; ++i)
        processedFrame();
    EXPECT_EQ(gpioChannels(), std::vector<int>({ 0, 2, 5, 0 }));
    // Each camera's frame carries its own input's picture.
    std::vector<uint8_t> bmp;
    ASSERT_EQ(getImage(2, &bmp), 0);
    EXPECT_EQ(bmp[40], SyntheticCaptureBackend::picture(2, 320, 240)[0]);
    EXPECT_EQ(bmp.size(), 40 + kFrame320);

    // Disabling one of two channels leaves the other selected and the rotation stops.
    _qzSetChannel_WDM(5, 0, 0, 0, 0, 0, 0, 0);
    _qzSetChannel_WDM(0, 0, 0, 0, 0, 0, 0, 0);
    registers->clearLog();
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(gpioChannels(), std::vector<int>({ 2, 2, 2 }));
}

// A TRQ-504/L board selects with the multiplexer bits: channels 0, 2 and 3 rotate as 0x40,
// 0x20, 0x00.
TEST_F(Intake, MultiplexerBoardRotates)
{
    backend->setNames({ test::inputName("TRQ-504/L", 1) });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 5, 1, 0 } })), 1);
    enable({ 0, 2, 3 });
    registers->clearLog();
    for (int i = 0; i < 4; ++i)
        processedFrame();
    std::vector<int> mux;
    for (uint8_t v : registers->writesTo(0, reg::kIform))
        mux.push_back(v & 0x60);
    EXPECT_EQ(mux, std::vector<int>({ 0x20, 0x00, 0x40, 0x20 }));
}

// A channel with the draw flag shows each frame in its rectangle of the target.
TEST_F(Intake, FramesAreDrawnIntoTheChannelsTarget)
{
    connectGpioBoard();
    MemoryDrawTarget target(100, 80, 0xFFFFFF);
    _qzSetChannel_WDM(4, 1, target.handle(), 1, 10, 20, 40, 60); // y, x, height, width
    frame();
    const RgbImage shown = target.target().snapshot();
    const uint8_t expected = SyntheticCaptureBackend::picture(4, 320, 240)[0];
    EXPECT_NEAR(shown.row(10)[20 * 3], expected, 2);
    EXPECT_NEAR(shown.row(49)[79 * 3], expected, 2);
    EXPECT_EQ(shown.row(9)[20 * 3], 255);
    EXPECT_EQ(shown.row(50)[80 * 3], 255);
}

TEST_F(Intake, VideoLossOnEveryFrameAndReturnOnce)
{
    connectGpioBoard();
    enable({ 3 });
    frame();
    EXPECT_EQ(events(), std::vector<test::Event>({ { 7001, 3 } }));
    registers->setSignal(0, 3, false);
    frame();
    frame();
    EXPECT_EQ(events(), std::vector<test::Event>({ { 7000, 3 }, { 7000, 3 } }));
    EXPECT_EQ(getImage(3), -4);
    registers->setSignal(0, 3, true);
    frame();
    frame();
    EXPECT_EQ(events(), std::vector<test::Event>({ { 7001, 3 } }));
}

// A frame the device failed to give is video loss while that lasts, whatever the decoder says of
// the signal; the next frame brings the signal back.
TEST_F(Intake, FrameTheDeviceFailedToGiveIsVideoLoss)
{
    connectGpioBoard();
    enable({ 3 });
    frame();
    EXPECT_EQ(events(), std::vector<test::Event>({ { 7001, 3 } }));
    ASSERT_TRUE(backend->deliverBytes(0, {}));
    pump();
    EXPECT_EQ(events(), std::vector<test::Event>({ { 7000, 3 } }));
    EXPECT_EQ(getImage(3), -4);
    frame();
    EXPECT_EQ(events(), std::vector<test::Event>({ { 7001, 3 } }));
    std::vector<uint8_t> bmp;
    ASSERT_EQ(getImage(3, &bmp), 0);
    EXPECT_EQ(bmp[40], SyntheticCaptureBackend::picture(3, 320, 240)[0]);
}

// The events of a TRQ-504/L system's second device name its own cameras (4 to 7), not the
// first device's.
TEST_F(Intake, EventsOfASecondDeviceNameItsCameras)
{
    backend->setNames({ test::inputName("TRQ-504/L", 2), test::inputName("TRQ-504/L", 3) });
    const auto table = test::boardTable(3, { { 1, 6, 2, 0 }, { 2, 7, 3, 1 } });
    ASSERT_EQ(connect(1, table), 2);
    ASSERT_EQ(connect(2, table), 3);
    enable({ 6 });
    frame(1);
    EXPECT_EQ(events(), std::vector<test::Event>({ { 7001, 6 } }));
}

TEST_F(Intake, PausedFramesAreDiscarded)
{
    connectGpioBoard();
    enable({ 1 });
    backend->deliverFrame(0); // accepted, not yet processed
    _qzDigitalizerPause_WDM();
    EXPECT_FALSE(backend->running(0));
    pump();
    EXPECT_FALSE(frame());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(getImage(1), -4);
    _qzDigitalizerRun_WDM();
    EXPECT_TRUE(frame());
    EXPECT_EQ(events(), std::vector<test::Event>({ { 7001, 1 } }));
    EXPECT_EQ(getImage(1), 0);
}

// With two channels, a frame that differs from the channel's last one in most samples is dropped,
// up to seven in a row, and the eighth is accepted (a new channel's empty buffer counts as
// different). Dropped frames are counted while a statistics window is set.
TEST_F(Intake, SyncFilterDropsSevenAndAcceptsTheEighth)
{
    connectGpioBoard(stats);
    enable({ 0, 1 });
    const auto a = SyntheticCaptureBackend::picture(0, 320, 240);
    const auto b = SyntheticCaptureBackend::picture(9, 320, 240);
    auto feed = [&](const std::vector<uint8_t>& picture) {
        backend->deliverBytes(0, picture);
        return pump();
    };
    for (int channel = 0; channel < 2; ++channel) {
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(feed(a), 0) << channel << " " << i;
        EXPECT_EQ(feed(a), 1) << channel;
    }
    EXPECT_EQ(captureDriver().droppedFrames(0), 16u);
    EXPECT_EQ(feed(a), 1); // channel 0 again: matches its last frame
    EXPECT_EQ(feed(b), 0); // channel 1: another picture
    EXPECT_EQ(feed(a), 1);
    EXPECT_EQ(captureDriver().droppedFrames(0), 17u);
}

TEST_F(Intake, GetImageResultSequence)
{
    connectGpioBoard();
    EXPECT_EQ(getImage(200), -4); // no device
    EXPECT_EQ(getImage(2), -5);  // channel off
    enable({ 2 });
    EXPECT_EQ(getImage(2), -4); // no frame yet, no signal known
    backend->deliverFrame(0);
    EXPECT_EQ(getImage(2), -4); // accepted, not completed
    pump();
    std::vector<uint8_t> bmp;
    EXPECT_EQ(getImage(2, &bmp), 0);
    EXPECT_EQ(getImage(2, &bmp), -5); // fetched already
    frame();
    backend->deliverFrame(0); // the next frame is being filed
    EXPECT_EQ(getImage(2), -5);
    pump();
    EXPECT_EQ(getImage(2), 0); // both outputs null: just takes the frame
    EXPECT_EQ(getImage(2), -5);

    // A frame longer than the channel's buffer is dropped.
    std::vector<uint8_t> huge(320 * 240 * 3 + 1000, 0x55);
    backend->deliverBytes(0, huge);
    pump();
    EXPECT_EQ(getImage(2), -5);
}

// Caption mode 2 with both outputs: a plain bitmap and a captioned JPEG; mode 0 never draws.
TEST_F(Intake, CaptionModes)
{
    connectGpioBoard();
    enable({ 0 });
    struct Case {
        int mode;
        bool bitmapCaptioned, jpegCaptioned;
    };
    const Case cases[] = { { 0, false, false }, { 1, true, false }, { 2, false, true }, { 3, true, true },
        { 4, false, false } };
    const auto plain = SyntheticCaptureBackend::picture(0, 320, 240);
    for (const Case& c : cases) {
        frame();
        std::vector<uint8_t> bmp, jpeg;
        ASSERT_EQ(getImage(0, &bmp, &jpeg, c.mode, "CAMERA 1", "01/01/2026  10:00:00"), 0) << c.mode;
        ASSERT_EQ(bmp.size(), 40 + kFrame320);
        // The top text's first rows, near the top-left corner (the last rows of the bitmap).
        auto topDiffers = [&](const uint8_t* pixels, int tolerance) {
            int differing = 0;
            for (int y = 1; y < 12; ++y)
                for (int x = 5; x < 60; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const size_t at = (size_t(239 - y) * 320 + size_t(x)) * 3 + size_t(ch);
                        differing += std::abs(int(pixels[at]) - int(plain[at])) > tolerance;
                    }
            return differing > 20;
        };
        EXPECT_EQ(topDiffers(bmp.data() + 40, 0), c.bitmapCaptioned) << c.mode;
        RgbImage decoded;
        ASSERT_TRUE(decodeJpeg(jpeg, decoded));
        std::vector<uint8_t> asBitmap(40 + kFrame320);
        writePackedBitmap(decoded.view(), asBitmap.data());
        EXPECT_EQ(topDiffers(asBitmap.data() + 40, 40), c.jpegCaptioned) << c.mode;
    }
}

// A disconnection frees the frames only: after reconnecting, the channels that were enabled take
// frames at once, in turn, and are drawn into their targets, without being enabled again.
TEST_F(Intake, ReconnectKeepsChannelsAndDrawingTargets)
{
    connectGpioBoard();
    MemoryDrawTarget target(100, 80, 0xFFFFFF);
    _qzSetChannel_WDM(4, 1, target.handle(), 1, 10, 20, 40, 60);
    enable({ 1 });
    processedFrame();
    processedFrame();
    EXPECT_EQ(getImage(1), 0);
    ASSERT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    EXPECT_EQ(getImage(1), -5); // its frame went with the device

    target.target().fill();
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 1, 1, 0 } })), 1);
    for (int i = 0; i < 4; ++i)
        processedFrame();
    for (int camera : { 1, 4 }) {
        std::vector<uint8_t> bmp;
        ASSERT_EQ(getImage(camera, &bmp), 0) << camera;
        EXPECT_EQ(bmp[40], SyntheticCaptureBackend::picture(camera, 320, 240)[0]) << camera;
    }
    EXPECT_NEAR(
        target.target().snapshot().row(10)[20 * 3], SyntheticCaptureBackend::picture(4, 320, 240)[0], 2);
}

// The bottom caption sits in the picture's last rows at every frame size: the band that the
// layout of that size names changes, the rows above it do not.
TEST_F(Intake, BottomCaptionInsideEveryResolution)
{
    backend->setNames({ "Webcam" });
    struct Case {
        int resolution;
        int width, height;
        int bottomTop, fontHeight;
    };
    const Case cases[] = { { 0, 320, 240, 226, 13 }, { 1, 640, 240, 226, 13 }, { 2, 640, 480, 452, 24 },
        { 5, 768, 576, 543, 31 } };
    for (const Case& c : cases) {
        ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 0, 1, 0, 0x59, c.resolution } })), 1);
        enable({ 0 });
        std::vector<uint8_t> plain, bmp;
        frame();
        ASSERT_EQ(getImage(0, &plain), 0) << c.resolution;
        frame();
        ASSERT_EQ(getImage(0, &bmp, nullptr, 1, nullptr, "CAMERA 1 - 01/01/2026"), 0) << c.resolution;
        ASSERT_EQ(bmp.size(), 40 + size_t(c.width) * size_t(c.height) * 3) << c.resolution;
        auto changedInRows = [&](int from, int to) { // top-down rows [from, to)
            int n = 0;
            for (int y = std::max(0, from); y < std::min(to, c.height); ++y)
                for (int x = 0; x < c.width * 3; ++x) {
                    const size_t at = size_t(c.height - 1 - y) * size_t(c.width) * 3 + size_t(x);
                    n += bmp[40 + at] != plain[40 + at];
                }
            return n;
        };
        EXPECT_GT(changedInRows(c.bottomTop, c.bottomTop + c.fontHeight), 50) << c.resolution;
        EXPECT_EQ(changedInRows(0, c.bottomTop - 2), 0) << c.resolution;
        EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    }
}

} // namespace
} // namespace qz
