// Selecting cameras on the boards' decoders and the register block of a connected board, read
// back from the simulated register file.
#include "capture/CaptureFixture.h"

namespace qz {
namespace {

using Sim = SimulatedDecoderRegisters;

class Decoder : public test::CaptureFixture { };

// Camera 6 of a TRQ-504 system is device 2 channel 2: multiplexer bits 0x20 on device 2's slot,
// then camera 6's adjustments.
TEST_F(Decoder, SelectsAFourInputCameraWithItsAdjustments)
{
    _qzUpdateTabBoard_WDM(test::boardTable(3, { { 1, 4, 1, 0 }, { 2, 4, 1, 1 } }).data());
    _qzSetAdjust_WDM(6, 0, 10000, 0);
    _qzSetAdjust_WDM(6, 1, 0, 0);
    registers->setValue(1, reg::kIform, 0x59);
    ASSERT_EQ(_qzChannel32_WDM(6, 0), 0);
    EXPECT_EQ(registers->value(1, reg::kIform), 0x39);
    EXPECT_EQ(registers->writesTo(1, reg::kBright), std::vector<uint8_t> { 127 });
    EXPECT_EQ(registers->writesTo(1, reg::kContrastLo), std::vector<uint8_t> { 0 });
    EXPECT_EQ(registers->writesTo(1, reg::kHue), std::vector<uint8_t> { 0 });
    EXPECT_EQ(registers->writesTo(1, reg::kSatULo), std::vector<uint8_t> { 254 });
    EXPECT_EQ(registers->writesTo(1, reg::kSatVLo), std::vector<uint8_t> { 180 });
    EXPECT_TRUE(registers->writesTo(0, reg::kIform).empty());
    EXPECT_EQ(_qzChannel32_WDM(4 * 16, 0), -1); // no device
    registers->clearLog();
    EXPECT_EQ(_qzChannel32_WDM(6, 2), 0);
    EXPECT_TRUE(registers->writes().empty());
}

// Bit 8 of contrast and of the U and V saturation values goes to bits 2, 1 and 0 of both
// CONTROL registers.
TEST_F(Decoder, NinthBitsGoToBothControlRegisters)
{
    _qzUpdateTabBoard_WDM(test::boardTable(1, { { 1, 4, 1, 0 } }).data());
    struct Case {
        int contrastValue; // user value
        int saturationValue;
        uint8_t control;
    };
    // Contrast 10,000 is 0x1FF, 5,000 is 216 (0xD8); saturation 10,000 is U 0x1FF, V 0x16A.
    const Case cases[] = { { 10000, 5000, 0x04 }, { 5000, 10000, 0x03 }, { 5000, 5000, 0x00 } };
    for (const Case& c : cases) {
        registers->setValue(0, reg::kEControl, 0xF0);
        _qzSetAdjust_WDM(0, 1, c.contrastValue, 0);
        _qzSetAdjust_WDM(0, 3, c.saturationValue, 0);
        ASSERT_EQ(_qzChannel32_WDM(0, 0), 0);
        EXPECT_EQ(registers->value(0, reg::kEControl), 0xF0 | c.control) << c.contrastValue;
        EXPECT_EQ(registers->value(0, reg::kOControl), 0xF0 | c.control) << c.contrastValue;
    }
}

TEST_F(Decoder, GpioBoardsAndModes)
{
    // A TRQ-508 (8 inputs on the GPIO nibble): mode 0 puts the channel in bits 4-7 of GPIO data
    // byte 0, mode 1 in bits 0-3, each keeping the other half.
    _qzUpdateTabBoard_WDM(test::boardTable(1, { { 1, 1, 1, 0 } }).data());
    registers->setValue(0, reg::kGpioData0, 0x0A);
    ASSERT_EQ(_qzChannel32_WDM(5, 0), 0);
    EXPECT_EQ(registers->value(0, reg::kGpioData0), 0x5A);
    EXPECT_EQ(registers->value(0, reg::kGpioOutEn0), 0xF0);
    ASSERT_EQ(_qzChannel32_WDM(3, 1), 0);
    EXPECT_EQ(registers->value(0, reg::kGpioData0), 0x53);

    // A TRQ-516 (16 inputs): the second group of 8 through the multiplexer bits 0x60.
    _qzUpdateTabBoard_WDM(test::boardTable(1, { { 1, 3, 1, 0 } }).data());
    registers->setValue(0, reg::kIform, 0x59);
    ASSERT_EQ(_qzChannel32_WDM(13, 0), 0);
    EXPECT_EQ(registers->value(0, reg::kIform), 0x79);
    EXPECT_EQ(registers->value(0, reg::kGpioData0) >> 4, 5);
    ASSERT_EQ(_qzChannel32_WDM(13, 1), 0);
    EXPECT_EQ(registers->value(0, reg::kGpioData0) & 0x0F, 5);
    EXPECT_EQ(registers->value(0, reg::kGpioData1) >> 4, 2);

    // Board types that are not served.
    _qzUpdateTabBoard_WDM(test::boardTable(1, { { 1, 4, 1, 0 }, { 2, 19, 1, 1 } }).data());
    EXPECT_EQ(_qzChannel32_WDM(5, 0), -1);
}

// The register block of a connected board by its video format: PAL counts 25 frames per
// statistics measurement, NTSC 30.
TEST_F(Decoder, InitialBlockByVideoFormat)
{
    backend->setNames({ test::inputName("TRQ-504", 1) });
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 4, 1, 0, 0x5B, 5 } })), 1);
    EXPECT_EQ(registers->value(0, reg::kIform), 0x5B);
    EXPECT_EQ(registers->value(0, 0x060), 0x7F);
    EXPECT_EQ(registers->value(0, 0x064), 0x72);
    EXPECT_EQ(registers->value(0, 0x0F0), 0xF9);
    EXPECT_EQ(registers->value(0, 0x00C), 0x22);
    EXPECT_EQ(registers->value(0, 0x08C), 0x22);
    EXPECT_EQ(registers->value(0, 0x10D), 0xC0);
    EXPECT_EQ(backend->openedFormat(0).width, 768);
    EXPECT_EQ(backend->openedFormat(0).framesPerSecond, 13);
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);

    registers->clearLog();
    ASSERT_EQ(connect(1, test::boardTable(1, { { 1, 4, 1, 0, 0x59, 3 } })), 1);
    EXPECT_EQ(registers->value(0, 0x060), 0x68);
    EXPECT_EQ(registers->value(0, 0x064), 0x5D);
    EXPECT_EQ(registers->value(0, 0x06C), 1);
    EXPECT_EQ(registers->value(0, 0x0EC), 1);
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

} // namespace
} // namespace qz
