// The capture settings under TRQ-508: defaults, the adjustment tables as stored, and what never
// corrupts them.
#include "capture/CaptureFixture.h"
#include "capture/CaptureSettings.h"
#include "platform/registry/Registry.h"

namespace qz {
namespace {

enum Op { Set = 0, Save = 1, Get = 2, Load = 3 };
enum Which { Bri = 0, Con = 1, Hue = 2, Sat = 3 };

class Settings : public test::CaptureFixture {
protected:
    Registry registry { dir / "settings" };
    std::vector<uint8_t> stored(const char* name) { return registry.read("TRQ-508", name).value_or(std::vector<uint8_t> {}); }
    static int pair(const std::vector<uint8_t>& v, int camera, int half)
    {
        const size_t at = size_t(12 * camera + 2 * half);
        return v[at] | v[at + 1] << 8;
    }
    static int triple(const std::vector<uint8_t>& v, int camera, int third)
    {
        const size_t at = size_t(18 * camera + 2 * third);
        return v[at] | v[at + 1] << 8;
    }
};

TEST_F(Settings, DefaultsWithoutTheKey)
{
    EXPECT_EQ(_qzReadStandardVideo_WDM(), 0x59);
    EXPECT_EQ(_qzReadStatusFilterSync_WDM(), 0);
    for (int d = 1; d <= 16; ++d)
        EXPECT_EQ(_qzReadResolutionVideo_WDM(d), 0);
    EXPECT_FALSE(registry.keyExists("TRQ-508"));
    _qzSetAdjust_WDM(0, 0, 0, Load);
    const AdjustRegisters r = captureDriver().settings().registers(7);
    EXPECT_EQ(r.brightness, 0);
    EXPECT_EQ(r.contrast, 216);
    EXPECT_EQ(r.hue, 0);
    EXPECT_EQ(r.saturationU, 254);
    EXPECT_EQ(r.saturationV, 180);
    EXPECT_EQ(_qzSetAdjust_WDM(7, Con, 0, Get), 5000);
}

TEST_F(Settings, MappedRegisterValues)
{
    struct Case {
        int which, value, reg, regV;
    };
    const Case cases[] = {
        { Bri, 0, -128, 0 }, { Bri, 5000, 0, 0 }, { Bri, 10000, 127, 0 },
        { Con, 0, 0, 0 }, { Con, 5000, 216, 0 }, { Con, 10000, 511, 0 },
        { Hue, 0, 127, 0 }, { Hue, 5000, 0, 0 }, { Hue, 10000, -128, 0 },
        { Sat, 5000, 254, 180 }, { Sat, 10000, 511, 362 },
        { Bri, 40000, 127, 0 }, // above 10,000 counts as 10,000
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_qzSetAdjust_WDM(3, c.which, c.value, Set), 0);
        EXPECT_EQ(_qzSetAdjust_WDM(3, c.which, 0, Get), std::min(c.value, 10000));
        const AdjustRegisters r = captureDriver().settings().registers(3);
        const int got[] = { r.brightness, r.contrast, r.hue, r.saturationU };
        EXPECT_EQ(got[c.which], c.reg) << c.which << " " << c.value;
        if (c.which == Sat) {
            EXPECT_EQ(r.saturationV, c.regV);
        }
    }
    EXPECT_EQ(mapAdjustValue(2500, -50, 50, 0), -25);
}

// Tables are saved in their stored layout; saving without a load first keeps the other cameras'
// stored values; a short stored value keeps its whole entries and defaults the rest; old value
// names are deleted and never read.
TEST_F(Settings, AdjustmentTablesAsStored)
{
    std::vector<uint8_t> bri(192, 0);
    for (int c = 0; c < 16; ++c) {
        bri[size_t(12 * c)] = uint8_t(100 + c); // user value 100 + c, register value 0x0010
        bri[size_t(12 * c + 2)] = 0x10;
    }
    registry.write("TRQ-508", "BriN", bri);
    registry.write("TRQ-508", "ConN", std::vector<uint8_t>(14, 0x01)); // 3 whole pairs, then 2 bytes
    registry.write("TRQ-508", "Hue16", std::vector<uint8_t>(192, 0x33));

    _qzSetAdjust_WDM(2, Bri, 10000, Set); // before any load
    _qzSetAdjust_WDM(0, 0, 0, Save);
    const auto savedBri = stored("BriN");
    ASSERT_EQ(savedBri.size(), 192u);
    EXPECT_EQ(pair(savedBri, 1, 0), 101);
    EXPECT_EQ(pair(savedBri, 1, 1), 0x10);
    EXPECT_EQ(pair(savedBri, 2, 0), 10000);
    EXPECT_EQ(pair(savedBri, 2, 1), 127);
    const auto con = stored("ConN");
    ASSERT_EQ(con.size(), 192u);
    EXPECT_EQ(pair(con, 0, 0), 0x0101); // camera 0 uses the first stored pair
    EXPECT_EQ(pair(con, 1, 0), 5000);   // camera 1's pair 3 was cut short: its default
    EXPECT_EQ(pair(con, 1, 1), 216);
    EXPECT_FALSE(registry.read("TRQ-508", "Hue16"));
    EXPECT_EQ(pair(stored("HueN"), 5, 0), 5000);
    const auto sat = stored("SatN");
    ASSERT_EQ(sat.size(), 288u);
    EXPECT_EQ(triple(sat, 15, 1), 254);
    EXPECT_EQ(triple(sat, 15, 2), 180);
    EXPECT_EQ(_qzSetAdjust_WDM(16, Bri, 0, Get), 0); // cameras above 15 have no entries
}

TEST_F(Settings, StandardResolutionAndSync)
{
    EXPECT_EQ(_qzWriteStandardVideo_WDM(0x15B), 0);
    EXPECT_EQ(_qzReadStandardVideo_WDM(), 0x5B);
    registry.write("TRQ-508", "Standard", std::vector<uint8_t> { 0x5E, 0 }); // longer than a byte
    EXPECT_EQ(_qzReadStandardVideo_WDM(), 0x59);

    EXPECT_EQ(_qzWriteResolutionVideo_WDM(3, 5), 0);
    EXPECT_EQ(stored("ResolutionN"), std::vector<uint8_t>({ 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(_qzWriteResolutionVideo_WDM(17, 1), CaptureSettings::kInvalidParameter);

    registry.write("TRQ-508", "Sync", std::vector<uint8_t> { 1 });
    EXPECT_EQ(captureDriver().settings().frameRate(0), 10);
    EXPECT_EQ(captureDriver().settings().frameRate(5), 8);
    // A stored 3 would have asked for 0 frames a second: any nonzero switch is "on".
    registry.write("TRQ-508", "Sync", std::vector<uint8_t> { 3 });
    EXPECT_EQ(captureDriver().settings().frameRate(0), 10);
    for (auto [value, stored] : { std::pair { 0, 0 }, { 1, 1 }, { 3, 1 }, { 0x100, 0 } }) {
        EXPECT_EQ(_qzWriteStatusFilterSync_WDM(value), 0);
        EXPECT_EQ(_qzReadStatusFilterSync_WDM(), stored) << value;
    }
}

// A second station's resolution entries survive a first write here: the stored value is read
// before it is rewritten. The old value names go.
TEST_F(Settings, ResolutionWriteKeepsTheOtherDevices)
{
    registry.write("TRQ-508", "ResolutionN", std::vector<uint8_t> { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 });
    registry.write("TRQ-508", "Resolution16", std::vector<uint8_t> { 1 });
    EXPECT_EQ(_qzWriteResolutionVideo_WDM(1, 4), 0);
    EXPECT_EQ(stored("ResolutionN")[0], 4);
    EXPECT_EQ(stored("ResolutionN")[15], 2);
    EXPECT_FALSE(registry.read("TRQ-508", "Resolution16"));
    EXPECT_EQ(_qzReadResolutionVideo_WDM(16), 2);
}

} // namespace
} // namespace qz
