// Motion in nine zones between a camera's successive pictures.
#include "capture/CaptureFixture.h"
#include "support/TestPictures.h"

namespace qz {
namespace {

// The caller's 1,860-byte zone block.
struct ZoneBlock {
    std::array<uint8_t, 1860> bytes {};
    void zone(int z, int enabled, int sensitivity, int x, int y, int w, int h)
    {
        bytes[size_t(4 + z)] = uint8_t(enabled);
        bytes[size_t(553 + z)] = uint8_t(sensitivity);
        auto put = [&](size_t at, int v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
        };
        put(size_t(1716 + 4 * z), x);
        put(size_t(1752 + 4 * z), y);
        put(size_t(1788 + 4 * z), w);
        put(size_t(1824 + 4 * z), h);
    }
};

class Motion : public test::CaptureFixture {
protected:
    Motion() { _qzUpdateTabBoard_WDM(test::boardTable(1, { { 1, 4, 1, 0 } }).data()); }

    static std::vector<uint8_t> black() { return test::packedBitmapOf(test::flatPicture(320, 240, 0, 0, 0)); }
    // `changed` pixels of the top-down rectangle (x, y, w, h) turned white, row by row.
    static std::vector<uint8_t> withWhite(int x, int y, int w, int changed)
    {
        RgbImage img = test::flatPicture(320, 240, 0, 0, 0);
        for (int i = 0; i < changed; ++i) {
            uint8_t* p = img.row(y + i / w) + size_t(x + i % w) * 3;
            p[0] = p[1] = p[2] = 255;
        }
        return test::packedBitmapOf(img);
    }
    int16_t detect(int camera, const std::vector<uint8_t>& picture, const ZoneBlock& zones)
    {
        return _qzMoveDetect_WDM(camera, picture.data(), zones.bytes.data());
    }
};

// In a 100 x 100 zone at sensitivity 0, 833 changed pixels fire and 832 do not; at sensitivity
// 100 one pixel fires. The first picture of a camera only sets its history.
TEST_F(Motion, ThresholdsBySensitivity)
{
    struct Case {
        int sensitivity, changed;
        int16_t result;
    };
    const Case cases[] = { { 0, 833, 1 }, { 0, 832, 0 }, { 100, 1, 1 }, { 100, 0, 0 }, { 50, 416, 1 }, { 50, 415, 0 },
        { 0, 10000, 1 } };
    for (const Case& c : cases) {
        ZoneBlock zones;
        zones.zone(0, 1, c.sensitivity, 40, 30, 100, 100);
        EXPECT_EQ(detect(1, black(), zones), 0);
        EXPECT_EQ(detect(1, withWhite(40, 30, 100, c.changed), zones), c.result)
            << c.sensitivity << " " << c.changed;
        EXPECT_EQ(detect(1, black(), zones), c.changed ? c.result : 0); // and back
    }
}

TEST_F(Motion, ZoneBitsAndSkippedZones)
{
    ZoneBlock zones;
    zones.zone(8, 1, 100, 200, 100, 20, 20);
    zones.zone(3, 2, 100, 0, 0, 320, 240); // enabled byte 2: not tested
    zones.zone(4, 1, 100, 300, 0, 40, 40); // passes the right edge even at 4 less: never fires
    EXPECT_EQ(detect(0, black(), zones), 0);
    EXPECT_EQ(detect(0, withWhite(200, 100, 20, 400), zones), 0x100);
    EXPECT_EQ(detect(0, withWhite(200, 100, 20, 400), zones), 0); // the same picture again

    // A width of 30 is measured as 32 pixels: a change in column 31 of the zone fires.
    ZoneBlock w30;
    w30.zone(0, 1, 100, 10, 10, 30, 10);
    EXPECT_EQ(detect(2, black(), w30), 0);
    EXPECT_EQ(detect(2, withWhite(41, 10, 1, 1), w30), 1);
    // At the right edge it is 28: column 29 does not count.
    ZoneBlock edge;
    edge.zone(0, 1, 100, 290, 10, 30, 10);
    EXPECT_EQ(detect(3, black(), edge), 0);
    EXPECT_EQ(detect(3, withWhite(290 + 28, 10, 1, 1), edge), 0);
    EXPECT_EQ(detect(3, withWhite(290 + 27, 10, 1, 1), edge), 1);
}

TEST_F(Motion, NoDeviceOtherSizesAndDisconnection)
{
    ZoneBlock zones;
    zones.zone(0, 1, 100, 0, 0, 100, 100);
    EXPECT_EQ(detect(200, black(), zones), 0x2000); // beyond device 16
    EXPECT_EQ(detect(0, black(), zones), 0);
    // A larger picture than the stored one is not compared with it: it starts the history again.
    const auto large = test::packedBitmapOf(test::flatPicture(640, 480, 255, 255, 255));
    EXPECT_EQ(detect(0, large, zones), 0);
    EXPECT_EQ(detect(0, test::packedBitmapOf(test::flatPicture(640, 480, 0, 0, 0)), zones), 1);

    // Disconnecting a device forgets every camera's history.
    backend->setNames({ test::inputName("TRQ-504", 1) });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 4, 1, 0 } })), 1);
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    EXPECT_EQ(detect(0, black(), zones), 0);
    EXPECT_EQ(detect(0, withWhite(0, 0, 100, 100), zones), 1);
}

} // namespace
} // namespace qz
