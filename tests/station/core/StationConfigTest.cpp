#include "station/core/StationConfig.h"
#include "station/StationFakes.h"
#include "station/core/StationFile.h"
#include "station/core/SystemFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// The record "createsys" writes, laid out byte by byte from the field table, independently of
// the codec.
std::string expectedDefaultRecord()
{
    std::string r(1214, '\0');
    auto i16 = [&](std::size_t at, int16_t v) {
        r[at] = static_cast<char>(v & 0xFF);
        r[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    i16(0, 600); // version
    i16(18, -1); // emptyFlag
    r[37] = 1; // logIndex
    r[39] = 6; // mosaicStyle
    r[42] = 1; // selectedCamera
    r[43] = 8, r[44] = 16, r[45] = 24, r[46] = 32; // largeCell
    r.replace(57, 750, 750, ' '); // TextPairTable texts; its 25 values stay 0
    const std::size_t disk = 832;
    r.replace(disk + 181, 20, 20, ' '); // drives
    for (int u = 0; u < 10; ++u) {
        r[disk + 201 + u] = 10; // reservePercent
        r[disk + 221 + u] = 90; // alertPercent
    }
    const std::size_t comm = 1063;
    r.replace(comm, 128, 128, ' '); // computerName
    r[comm + 129] = 3; // dialAttempts
    i16(comm + 130, 5); // redialWait
    r[comm + 132] = 2; // rings
    r[comm + 133] = 2;
    r[comm + 134] = 'T'; // dialMode
    r[comm + 135] = 1; // networkEnabled, byte 1,198
    r.replace(comm + 136, 15, 15, ' '); // ownIp
    return r;
}

TEST(StationConfigCodec, DefaultRecordLiesAtItsOffsets)
{
    std::array<uint8_t, StationConfig::kSize> out {};
    encodeStationConfig(defaultStationConfig(), out);
    EXPECT_EQ(std::string(out.begin(), out.end()), expectedDefaultRecord());
    EXPECT_EQ(out[1198], 1); // comm.networkEnabled
}

// Every field, reserved ones included, comes back as written: reading and writing agree field
// for field, and bytes the station does not use are carried unchanged.
TEST(StationConfigCodec, EveryByteSurvivesARoundTrip)
{
    std::array<uint8_t, StationConfig::kSize> raw {};
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>('A' + i % 26);
    // Index fields in range, so that nothing is clamped.
    raw[37] = 4, raw[39] = 3, raw[42] = 17, raw[43] = 9, raw[44] = 10, raw[45] = 11, raw[46] = 12;
    const StationConfig config = decodeStationConfig(raw);
    std::array<uint8_t, StationConfig::kSize> again {};
    encodeStationConfig(config, again);
    EXPECT_EQ(again, raw);
    EXPECT_EQ(config.comm.dialMode, std::string(1, static_cast<char>('A' + 1197 % 26)));
    const std::string drive { static_cast<char>('A' + (832 + 181) % 26),
        static_cast<char>('A' + (832 + 182) % 26) };
    EXPECT_EQ(config.disk.drive[0], drive);
}

// A short, empty or hostile file never gives an index out of its range.
TEST(StationConfigCodec, ShortOrCorruptRecordsAreZeroFilledAndClamped)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t logIndex, mosaicStyle, selectedCamera, largeCell;
    };
    std::vector<uint8_t> cut(40, 0);
    cut[0] = 0x58, cut[1] = 0x02, cut[37] = 7, cut[39] = 5; // ends before selectedCamera
    const Case cases[] = {
        { "empty", {}, 1, 1, 1, 1 },
        { "cut short", cut, 7, 5, 1, 1 },
        { "all 0xFF", std::vector<uint8_t>(1214, 0xFF), 10, 7, 32, 32 },
        { "longer than a record", std::vector<uint8_t>(5000, 0x80), 10, 7, 32, 32 },
    };
    for (const auto& c : cases) {
        const StationConfig config = decodeStationConfig(c.bytes);
        EXPECT_EQ(config.logIndex, c.logIndex) << c.name;
        EXPECT_EQ(config.mosaicStyle, c.mosaicStyle) << c.name;
        EXPECT_EQ(config.selectedCamera, c.selectedCamera) << c.name;
        for (uint8_t cell : config.largeCell)
            EXPECT_EQ(cell, c.largeCell) << c.name;
    }
    const StationConfig cutConfig = decodeStationConfig(cut);
    EXPECT_EQ(cutConfig.version, 600);
    EXPECT_EQ(cutConfig.comm, CommConfig {});
}

using StationFileTest = StationTest;

TEST_F(StationFileTest, SaveAndReadBackGoesThroughTheFile)
{
    const fs::path path = systemDir() / "RUDAV.SYS";
    gStationConfig = defaultStationConfig();
    gStationConfig.comm.computerName = "ESTACAO 1";
    saveStationConfig();
    EXPECT_EQ(fs::file_size(path), 1214u);

    gStationConfig = StationConfig {};
    loadStationConfig();
    EXPECT_EQ(gStationConfig.comm.computerName, "ESTACAO 1");
    EXPECT_EQ(gStationConfig.version, 600);

    // 1, 4, 3, 2: what was written is what is read back.
    gStationConfig.mosaicStyle = 2;
    saveAndReloadStationConfig();
    EXPECT_EQ(gStationConfig.mosaicStyle, 2);
    EXPECT_EQ(static_cast<uint8_t>(readFile(path)[39]), 2);
}

// The whole file is written anew: bytes after the record stay, and a write that cannot complete
// leaves the old file as it was.
TEST_F(StationFileTest, WritesReplaceTheWholeFileOrNothing)
{
    const fs::path path = systemDir() / "RUDAV.SYS";
    std::array<uint8_t, StationConfig::kSize> record {};
    encodeStationConfig(defaultStationConfig(), record);
    const std::string tail = "bytes the station does not know";
    writeFile(path, std::string(record.begin(), record.end()) + tail);

    loadStationConfig();
    gStationConfig.selectedCamera = 9;
    saveStationConfig();
    std::string now = readFile(path);
    ASSERT_EQ(now.size(), 1214 + tail.size());
    EXPECT_EQ(now.substr(1214), tail);
    EXPECT_EQ(now[42], 9);

    // The temporary file cannot be made: the save has no effect.
    fs::create_directory(systemDir() / "RUDAV.SYS.tmp");
    gStationConfig.selectedCamera = 20;
    saveStationConfig();
    EXPECT_EQ(readFile(path), now);
}

// Operations out of sequence or on other file numbers have no effect and do not fail.
TEST_F(StationFileTest, OperationsOutOfSequenceHaveNoEffect)
{
    const fs::path path = systemDir() / "RUDAV.SYS";
    gStationConfig = defaultStationConfig();
    qzAccessStationFile(StationFileWrite, 1, path); // not open
    EXPECT_FALSE(fs::exists(path));
    qzAccessStationFile(StationFileTouch, 1, path);
    EXPECT_EQ(fs::file_size(path), 0u);
    qzAccessStationFile(StationFileOpen, 2, path);
    qzAccessStationFile(StationFileWrite, 2, path); // only file number 1 holds the record
    qzAccessStationFile(StationFileClose, 2, path);
    EXPECT_EQ(fs::file_size(path), 0u);
    qzAccessStationFile(StationFileOpen, 1, root / "missing" / "RUDAV.SYS");
    qzAccessStationFile(StationFileRead, 1, path);
    EXPECT_EQ(gStationConfig.version, 600); // the open failed, so did the read
    qzAccessStationFile(StationFileClose, 1, path);
}

// "createsys" writes the record with its defaults and an empty address book; a second run finds
// the address book and changes nothing.
TEST_F(StationFileTest, CreateSystemFilesOnceOnly)
{
    fs::remove_all(systemDir());
    ASSERT_TRUE(qzCreateSystemFiles(-1));
    EXPECT_EQ(readFile(systemDir() / "RUDAV.SYS"), expectedDefaultRecord());
    EXPECT_EQ(readFile(systemDir() / "RUDAV_CT.SYS"), std::string("\x1C\x02\0\0\0\0\0\0\0\0", 10));
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(fs::file_size(eventLogPath(i)), 0u) << i;
    EXPECT_TRUE(boxes.shown.empty());

    writeFile(eventLogPath(1), "[05/03/2010 10:20:30] Carregou o sistema\r\n");
    gStationConfig.mosaicStyle = 3;
    saveStationConfig();
    const std::string before = readFile(systemDir() / "RUDAV.SYS");

    EXPECT_FALSE(qzCreateSystemFiles(-1));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erro na gravação do arquivo: " + (systemDir() / "RUDAV_CT.SYS").string());
    EXPECT_EQ(boxes.shown[0].style, uint32_t(MsgExclamation));
    EXPECT_EQ(readFile(systemDir() / "RUDAV.SYS"), before);
    EXPECT_EQ(readFile(eventLogPath(1)), "[05/03/2010 10:20:30] Carregou o sistema\r\n");
}

} // namespace
} // namespace qz::test
