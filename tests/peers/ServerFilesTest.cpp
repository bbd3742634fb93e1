// The snapshot files a test server sends: record sizes, fields at their offsets, the account file
// with the station's password hash, and the archive that carries them.
#include "peers/ServerFiles.h"
#include "peers/SnapshotZip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qz::peers {
namespace {

// Reads a little-endian 16-bit word: bytes FF FF give 0xFFFF, which the cast turns into -1, the
// value the tests expect for a set flag word.
int16_t i16At(const Bytes& b, size_t at)
{
    return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}
// Rebuilds a little-endian double: the loop starts at the highest byte, so byte at+7 ends in the
// top eight bits, and memcpy moves the bits into a double. A stored 8:00 reads back as 1/3.
double f64At(const Bytes& b, size_t at)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[at + i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// Copies width raw bytes with no bounds check, so at + width must not pass the end of b.
std::string textAt(const Bytes& b, size_t at, size_t width)
{
    return std::string(b.begin() + at, b.begin() + at + width);
}
// Space-pads to width the way the files store text; a longer string is cut to width.
std::string padded(std::string s, size_t width)
{
    s.resize(width, ' ');
    return s;
}

// Cameras 1..3 are enabled, and array indexes are the number minus one, so cameras[1] is camera 2
// and modules[1] is module 2. cameraCount stays unset, so the count written is the number of
// enabled cameras, 3.
ServerSetup sampleSetup()
{
    ServerSetup s = ServerSetup::withCameras(3);
    s.cameras[1].name = "Portao";
    s.cameras[1].ptz = true;
    s.cameras[1].movable = true;
    s.cameras[2].inputAlarm = true;
    s.computerName = "SRV01";
    // Only tiles 0 and 2 change; tile 1 keeps the default order, which the field test expects to
    // show camera 2.
    s.tileOrder[0] = 3;
    s.tileOrder[2] = 1;
    s.onScreenKeyboard = true;
    s.panic = true;
    s.panicDevice = 2;
    s.panicInput = 5;
    s.message = "Porta aberta";
    s.serviceFlags[1] = 1;
    s.modules[1].present = true;
    s.modules[1].kind = 4;
    s.modules[1].shortName = "MOD2";
    s.modules[1].outputNames[2] = "Sirene";
    s.modules[1].outputState[2] = 1;
    s.presets.push_back({ 2, 5, "Entrada" });
    return s;
}

// Checks order as well as size: the ten archive files in file-number order, then the account file.
// Multi-record files multiply: 16 modules of 832 bytes, 32 PTZ tables of 2048, and 34 + 2 × 646 =
// 1326 bytes for two accounts.
TEST(ServerFiles, EveryFileWithItsRecordSize)
{
    ServerSetup s = sampleSetup();
    s.accounts = { fullAccount("ANA", "A"), fullAccount("BIA", "B") };
    const auto files = snapshotFiles(s);
    const std::vector<std::pair<std::string, size_t>> expected
        = { { "qzTemp1.TMP", 1136 }, { "qzTemp2.TMP", 16 * 832 }, { "NORV.SYS", 20585 },
              { "NORV_MOD.SYS", 16 * 8582 }, { "NORV_PRE.SYS", 32 * 2048 }, { "NORV_MDT.SYS", 256 },
              { "NORV_CRA.SYS", 256 }, { "NORV_MO1.SYS", 256 }, { "NORV_MD1.SYS", 256 },
              { "NORV_MOS.SYS", 64 }, { "NORV_CTA.SYS", 34 + 2 * 646 } };
    ASSERT_EQ(files.size(), expected.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, expected[i].first);
        EXPECT_EQ(files[i].bytes.size(), expected[i].second) << files[i].name;
    }

    // Omitting by name drops exactly those entries, the account file included, and keeps the rest
    // in place.
    s.omittedFiles = { "NORV_PRE.SYS", "NORV_CTA.SYS" };
    const auto fewer = snapshotFiles(s);
    EXPECT_EQ(fewer.size(), expected.size() - 2);
    for (const auto& f : fewer)
        EXPECT_TRUE(f.name != "NORV_PRE.SYS" && f.name != "NORV_CTA.SYS");
}

// The fields the station reads, each at the offset of its record.
TEST(ServerFiles, FieldsAtTheirOffsets)
{
    const ServerSetup s = sampleSetup();
    // Mark 7 must come out at byte 171.
    const Bytes state = serverStateFile(s, 7);
    const Bytes config = serverConfigFile(s);
    const Bytes modules = ioModuleStateFile(s);
    const Bytes moduleConfig = ioModuleConfigFile(s);
    const Bytes presets = ptzPresetFile(s);
    const Bytes tiles = tileOrderFile(s);

    // Holds a reference to a file, so the tables below are valid only while the Bytes above live.
    struct Field {
        const char* what;
        const Bytes& file;
        size_t at;
        int expected;
    };
    // Per-camera byte arrays put camera n at base + n - 1, so camera 1 is at 138 and camera 3 at
    // 140; module records are 832 bytes apart, so module 2's fields start at 832.
    const Field bytes[] = {
        { "camera 1 enabled", state, 138, 1 },
        { "camera 3 enabled", state, 140, 1 },
        { "camera 4 absent", state, 141, 0 },
        { "camera count", state, 170, 3 },
        { "reserved mark", state, 171, 7 },
        { "adjust lock idle", state, 172, 9 },
        { "panel state idle", state, 173, 1 },
        { "recording flag", state, 442, 1 },
        { "ptz of camera 2", config, 60 + 1989 + 1, 1 },
        { "camera 2 movable", config, 60 + 3337 + 1, 1 },
        { "camera 1 not movable", config, 60 + 3337, 0 },
        { "module 2 kind", modules, 832 + 2, 4 },
        { "module 2 output 3 on", modules, 832 + 21 + 2, 1 },
        { "tile 0 shows camera 3", tiles, 0, 3 },
        { "tile 1 shows camera 2", tiles, 1, 2 },
        { "tile 2 shows camera 1", tiles, 2, 1 },
        { "unused half", tiles, 32, 0 },
    };
    for (const Field& f : bytes)
        EXPECT_EQ(f.file.at(f.at), f.expected) << f.what;

    // Flag words hold -1 for set and 0 for clear. Per-camera words step by 2, so camera 3's alarm
    // is at 175 + 2 × 2 = 179. Preset n sits at its camera's 2048-byte table + 2 × (n - 1): preset
    // 5 at +8, preset 4 at +6.
    const Field words[] = {
        { "input alarm of camera 3", state, 175 + 4, -1 },
        { "no input alarm on camera 1", state, 175, 0 },
        { "panic", state, 367, -1 },
        { "panic module", state, 369, 2 },
        { "panic input", state, 371, 5 },
        { "no alarm", state, 373, 0 },
        { "message pending", state, 379, -1 },
        { "on-screen keyboard", config, 20, -1 },
        { "one screen", config, 22, 0 },
        { "module 2 present", modules, 832 + 11, -1 },
        { "module 1 absent", modules, 11, 0 },
        { "preset 5 of camera 2 defined", presets, 2048 + 8, -1 },
        { "preset 4 of camera 2 undefined", presets, 2048 + 6, 0 },
    };
    for (const Field& f : words)
        EXPECT_EQ(i16At(f.file, f.at), f.expected) << f.what;

    // Camera names are 60-byte slots, camera n at 60 + 5 + 60 × (n - 1); camera 4, not enabled, is
    // all spaces.
    EXPECT_EQ(textAt(state, 381, 60), padded("Porta aberta", 60));
    EXPECT_EQ(textAt(config, 60 + 5 + 60, 60), padded("Portao", 60));
    EXPECT_EQ(textAt(config, 60 + 5, 60), padded("Camera 1", 60));
    EXPECT_EQ(textAt(config, 60 + 5 + 60 * 3, 60), std::string(60, ' '));
    EXPECT_EQ(textAt(config, 19287, 128), padded("SRV01", 128));
    EXPECT_EQ(textAt(modules, 832 + 3, 6), padded("MOD2", 6));
    // Output names are 60-byte slots, so output 3 starts 2 × 60 into them.
    EXPECT_EQ(textAt(moduleConfig, 8582 + 74 + 5010 + 2 + 2 * 60, 60), padded("Sirene", 60));
    // Preset names are 60-byte slots after 64 bytes, so preset 5 is at 64 + 4 × 60.
    EXPECT_EQ(textAt(presets, 2048 + 64 + 4 * 60, 60), padded("Entrada", 60));
}

// The account file as the station's account check reads it: head, record layout, the password
// hash of the system-utility library, logon periods, cameras and rights.
TEST(ServerFiles, AccountRecords)
{
    // A default setup, so the salt is kDefaultPasswordSalt, the one the expected hash below uses.
    ServerSetup s;
    ServerAccount a;
    a.name = "MARIA";
    a.password = "segredo";
    a.longName = "Maria da Silva";
    a.blocked = true;
    a.expires = true;
    a.expiryDate = "31/12/2030";
    a.anyDay = false;
    a.periods = { { 3, 2, timeOfDay(8, 0), timeOfDay(12, 0) } }; // Tuesday, second period
    a.cameras = { 1, 5 };
    a.rights = { 14, 27 };
    // The second account is inactive, so its status word is 0 instead of -1, and its explicit
    // passwordHash must appear verbatim.
    ServerAccount b = fullAccount("JOAO", "x");
    b.active = false;
    b.passwordHash = "ABCDEFGHIJKLMNO";
    s.accounts = { a, b };
    const Bytes file = accountFile(s);
    ASSERT_EQ(file.size(), 34u + 2 * 646);

    // Records start after the 34-byte head.
    const size_t r = 34;
    EXPECT_EQ(i16At(file, r + 4), -1);
    EXPECT_EQ(textAt(file, r + 6, 32), padded("MARIA", 32));
    const auto hash = hashPassword("segredo", kDefaultPasswordSalt);
    EXPECT_EQ(textAt(file, r + 38, 15), std::string(hash.begin(), hash.end()));
    EXPECT_EQ(textAt(file, r + 53, 64), padded("Maria da Silva", 64));
    // blocked and expires are both set, each stored as 1.
    EXPECT_EQ(file[r + 119], 1);
    EXPECT_EQ(file[r + 120], 1);
    EXPECT_EQ(textAt(file, r + 121, 10), "31/12/2030");
    EXPECT_EQ(file[r + 156], 0);
    // Logon periods form a 3 × 7 grid indexed (period - 1) × 7 + (day - 1): Tuesday (3), period 2
    // gives 7 + 2 = 9, the only element marked.
    const size_t e = (2 - 1) * 7 + (3 - 1);
    for (size_t k = 0; k < 21; ++k)
        EXPECT_EQ(file[r + 157 + k], k == e ? 1 : 0) << "period element " << k;
    // Start times are 21 doubles from 180 that end at 180 + 168 = 348, where end times begin.
    // Those end at 516, where 32 camera bytes begin, and 98 right bytes from 548 fill the record
    // to 646.
    EXPECT_DOUBLE_EQ(f64At(file, r + 180 + 8 * e), 8.0 / 24);
    EXPECT_DOUBLE_EQ(f64At(file, r + 348 + 8 * e), 0.5);
    for (int c = 1; c <= 32; ++c)
        EXPECT_EQ(file[r + 516 + c - 1], (c == 1 || c == 5) ? 1 : 0) << "camera " << c;
    for (int n = 1; n <= 98; ++n)
        EXPECT_EQ(file[r + 548 + n - 1], (n == 14 || n == 27) ? 1 : 0) << "right " << n;

    const size_t r2 = 34 + 646;
    EXPECT_EQ(i16At(file, r2 + 4), 0);
    EXPECT_EQ(textAt(file, r2 + 38, 15), "ABCDEFGHIJKLMNO");
    // With anyDay set only day 1 counts, so element 0 holds the full-day period 00:00 to 23:59,
    // which is 1439/1440.
    EXPECT_EQ(file[r2 + 156], 1);
    EXPECT_EQ(file[r2 + 157], 1); // day 1, period 1
    EXPECT_DOUBLE_EQ(f64At(file, r2 + 180), 0.0);
    EXPECT_DOUBLE_EQ(f64At(file, r2 + 348), (23 * 60 + 59) / 1440.0);
    EXPECT_EQ(file[r2 + 548 + 97], 1); // right 98, the last in the file
}

// The archive carries every file as built, small enough for the station's 20,480-byte buffer even
// for a full server; hostile entries (a repeated name, a link) can be made on purpose.
TEST(SnapshotZip, RoundTripAndHostileEntries)
{
    // The largest setup, 32 cameras and ten full accounts, so the 20,480-byte bound is tested at
    // its worst.
    ServerSetup s = ServerSetup::withCameras(32);
    for (int k = 0; k < 10; ++k)
        s.accounts.push_back(fullAccount("USUARIO" + std::to_string(k), "SENHA" + std::to_string(k)));
    const auto files = snapshotFiles(s);
    // Level 0 stores without compressing and is only round-tripped; the size bound is checked on
    // level 6.
    for (int level : { 0, 6 }) {
        const auto zip = zipFiles(files, { .level = level });
        ASSERT_TRUE(zip);
        if (level != 0) {
            EXPECT_LE(zip->size(), 20480u);
        }
        const auto back = unzipFiles(*zip);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ((*back)[i].name, files[i].name);
            EXPECT_EQ((*back)[i].bytes, files[i].bytes);
            EXPECT_FALSE((*back)[i].symlink);
        }
    }
    EXPECT_EQ(zipFiles(files), zipFiles(files)); // the same input packs the same way

    // Two entries share a name and one climbs out of the folder; zipFiles must keep both as given.
    const std::vector<NamedFile> hostile
        = { { "NORV.SYS", Bytes(10, 'a') }, { "NORV.SYS", Bytes(20, 'b') }, { "../x.SYS", Bytes(3, 'c') } };
    const auto zip = zipFiles(hostile);
    ASSERT_TRUE(zip);
    // Both copies of the repeated name stand in the local headers and the central directory.
    const std::string raw(zip->begin(), zip->end());
    // Counts every occurrence of the name in the raw bytes: two local headers plus two central
    // directory entries make 4.
    size_t count = 0;
    for (size_t at = raw.find("NORV.SYS"); at != std::string::npos; at = raw.find("NORV.SYS", at + 1))
        ++count;
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(raw.find("#######0"), std::string::npos);
    EXPECT_NE(raw.find("../x.SYS"), std::string::npos);

    // A link entry carries its target path as bytes; the round trip must keep both the symlink
    // flag and the target.
    const auto link = zipFiles({ { "qzTemp1.TMP", Bytes { '/', 'e', 't', 'c' }, true } });
    ASSERT_TRUE(link);
    const auto linkBack = unzipFiles(*link);
    ASSERT_TRUE(linkBack);
    ASSERT_EQ(linkBack->size(), 1u);
    EXPECT_TRUE(linkBack->front().symlink);
    EXPECT_EQ(linkBack->front().bytes, (Bytes { '/', 'e', 't', 'c' }));
}

} // namespace
} // namespace qz::peers
