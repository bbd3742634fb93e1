// The snapshot records read at their documented offsets, from bytes laid out by hand.
#include "station/core/snapshot/ServerRecords.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qz {
namespace {

// Stores v little-endian, low byte first: -1 becomes FF FF, and 16 becomes 10 00.
void put16(std::vector<uint8_t>& b, std::size_t at, int16_t v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Copies the raw characters only, with no terminator and no padding, so the bytes after the text
// keep whatever the buffer already held.
void putText(std::vector<uint8_t>& b, std::size_t at, const std::string& text)
{
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The fixed seed 7 gives the same bytes on every run, and each call restarts the sequence, so a
// failure can be reproduced.
std::vector<uint8_t> noise(std::size_t size)
{
    std::mt19937 gen(7);
    std::vector<uint8_t> b(size);
    for (auto& x : b)
        x = static_cast<uint8_t>(gen());
    return b;
}

// Hands decode exactly the first R::kSize bytes as a fixed-extent span, so b must hold at least
// kSize bytes.
template <typename R> R decodeVec(const std::vector<uint8_t>& b)
{
    return R::decode(std::span<const uint8_t>(b).template first<R::kSize>());
}

// The buffer is exactly one record long and zero-filled before encode writes into it.
template <typename R> std::vector<uint8_t> encodeVec(const R& r)
{
    std::vector<uint8_t> b(R::kSize);
    r.encode(std::span(b).template first<R::kSize>());
    return b;
}

// Reserved ranges come back as they were read, so writing a record back changes nothing.
TEST(ServerRecords, WritingBackKeepsEveryByte)
{
    const auto state = noise(ServerState::kSize);
    EXPECT_EQ(encodeVec(decodeVec<ServerState>(state)), state);
    const auto module = noise(IoModuleState::kSize);
    EXPECT_EQ(encodeVec(decodeVec<IoModuleState>(module)), module);
    const auto presets = noise(PtzPresetTable::kSize);
    EXPECT_EQ(encodeVec(decodeVec<PtzPresetTable>(presets)), presets);
    // Text fields are written back blank-padded: keep them readable text in the fixture.
    auto config = noise(ServerConfig::kSize);
    // Each of the 32 camera names is 60 bytes from offset 65, so camera 32 starts at 65 + 60 * 31
    // = 1925; letters fill every byte, so blank padding on write-back leaves them unchanged.
    for (int cam = 0; cam < 32; ++cam)
        putText(config, 65 + 60 * cam, std::string(60, 'a' + cam % 26));
    // The 128-byte field at 19287 is later read back as comm.computerName.
    putText(config, 19287, std::string(128, 'S'));
    EXPECT_EQ(encodeVec(decodeVec<ServerConfig>(config)), config);
}

TEST(ServerRecords, ServerStateFields)
{
    // A zeroed record makes every unset field read 0, so the count at the end finds exactly the
    // two enabled cameras.
    std::vector<uint8_t> b(ServerState::kSize, 0);
    b[122] = 13; // first board model
    b[138 + 4] = 1; // camera 5
    b[138 + 31] = 1; // camera 32
    b[170] = 12;
    b[172] = 10;
    b[173] = 3;
    b[174] = 2;
    // The three int16 arrays each hold 32 entries, which is 64 bytes: 175 + 64 = 239 and 239 + 64
    // = 303; index 2 sits at 175 + 4 = 179.
    put16(b, 175 + 2 * 2, -1); // input alarm of camera 3
    put16(b, 239 + 2 * 2, 16); // its module
    put16(b, 303 + 2 * 2, 8); // its input
    // The seven single int16 fields follow at 367 through 379, two bytes apart.
    put16(b, 367, -1);
    put16(b, 369, 4);
    put16(b, 371, 5);
    put16(b, 373, -1);
    put16(b, 375, 6);
    put16(b, 377, 7);
    put16(b, 379, -1);
    // The 60-byte message runs from 381 to 441, and decode drops its 48 trailing blanks.
    putText(b, 381, "Porta aberta" + std::string(48, ' '));
    // serviceFlags spans the seven bytes 441 to 447, so these writes set its first and last
    // entries.
    b[441] = 1;
    b[447] = 1;

    const auto s = decodeVec<ServerState>(b);
    EXPECT_EQ(s.boardModel[0], 13);
    EXPECT_EQ(s.cameraEnabled[4], 1);
    EXPECT_EQ(s.cameraEnabled[31], 1);
    EXPECT_EQ(std::count(s.cameraEnabled.begin(), s.cameraEnabled.end(), 1), 2);
    EXPECT_EQ(s.cameraCount, 12);
    EXPECT_EQ(s.adjustLock, 10);
    EXPECT_EQ(s.panelState, 3);
    EXPECT_EQ(s.callReason, 2);
    EXPECT_EQ(s.inputAlarm[2], -1);
    EXPECT_EQ(s.inputAlarmDevice[2], 16);
    EXPECT_EQ(s.inputAlarmInput[2], 8);
    EXPECT_EQ(s.panicFlag, -1);
    EXPECT_EQ(s.panicDevice, 4);
    EXPECT_EQ(s.panicInput, 5);
    EXPECT_EQ(s.alarmFlag, -1);
    EXPECT_EQ(s.alarmDevice, 6);
    EXPECT_EQ(s.alarmInput, 7);
    EXPECT_EQ(s.messageFlag, -1);
    EXPECT_EQ(s.message, "Porta aberta");
    EXPECT_EQ(s.serviceFlags, (std::array<uint8_t, 7> { 1, 0, 0, 0, 0, 0, 1 }));

    // idle() is what SnapshotContents starts from; its adjustLock and panelState land at bytes 172
    // and 173 when encoded.
    const ServerState idle = ServerState::idle();
    EXPECT_EQ(idle.adjustLock, 9);
    EXPECT_EQ(idle.panelState, 1);
    EXPECT_EQ(encodeVec(idle)[172], 9);
    EXPECT_EQ(encodeVec(idle)[173], 1);
}

TEST(ServerRecords, IoModuleStateFields)
{
    std::vector<uint8_t> b(IoModuleState::kSize, 0);
    put16(b, 0, -1);
    b[2] = 8;
    // The eight characters span the 6-byte name at 3 and the 2-byte extra at 9.
    putText(b, 3, "MOD-01AB");
    put16(b, 11, -1);
    b[13 + 7] = 1; // input 8
    b[21 + 0] = 2; // output 1 on by schedule
    b[29 + 3] = 1;
    b[37] = 0x81;
    b[38] = 1;
    b[39] = 1;
    const auto m = decodeVec<IoModuleState>(b);
    EXPECT_EQ(m.configured, -1);
    EXPECT_EQ(m.kind, 8);
    EXPECT_EQ(m.name, "MOD-01");
    EXPECT_EQ(m.extra, "AB");
    EXPECT_EQ(m.present, -1);
    EXPECT_EQ(m.inputActive[7], 1);
    EXPECT_EQ(m.outputState[0], 2);
    EXPECT_EQ(m.pointFlags[3], 1);
    EXPECT_EQ(m.armMask, 0x81);
    EXPECT_EQ(m.armFlags, (std::array<uint8_t, 2> { 1, 1 }));
}

TEST(ServerRecords, ServerConfigFields)
{
    std::vector<uint8_t> b(ServerConfig::kSize, 0);
    put16(b, 20, -1);
    put16(b, 22, -1);
    b[62] = 1; // seqAnalogOption
    putText(b, 65, "Entrada");
    putText(b, 65 + 31 * 60, "Fundos");
    b[2049 + 1] = 1; // PTZ of camera 2
    b[2692] = 1;
    b[3397 + 2] = 1; // camera 3 movable
    putText(b, 19287, "SERVIDOR:01");
    b[19913 + 0] = 50;
    // autoPan holds 32 int16 entries from 20425, ending at 20489 where the speed bytes begin;
    // speed ends at 20521, where presetTour starts.
    put16(b, 20425 + 2 * 1, -1); // auto pan of camera 2
    b[20489 + 1] = 3;
    put16(b, 20521 + 2 * 31, -1); // preset tour of camera 32

    const auto c = decodeVec<ServerConfig>(b);
    EXPECT_EQ(c.onScreenKeyboard, -1);
    EXPECT_EQ(c.dualScreen, -1);
    EXPECT_EQ(c.camera.seqAnalogOption, 1);
    EXPECT_EQ(c.camera.cameraName[0], "Entrada");
    EXPECT_EQ(c.camera.cameraName[31], "Fundos");
    // A name left all zero decodes to an empty string.
    EXPECT_EQ(c.camera.cameraName[1], "");
    EXPECT_EQ(c.camera.ptzEnabled[1], 1);
    EXPECT_EQ(c.camera.seqAnalogEnabled, 1);
    EXPECT_EQ(c.camera.cameraMovable[2], 1);
    EXPECT_EQ(c.comm.computerName, "SERVIDOR:01");
    EXPECT_EQ(c.ptz.kind[0], 50);
    EXPECT_EQ(c.ptz.autoPan[1], -1);
    EXPECT_EQ(c.ptz.speed[1], 3);
    EXPECT_EQ(c.ptz.presetTour[31], -1);
}

TEST(ServerRecords, IoModuleConfigAndPresetFields)
{
    std::vector<uint8_t> b(IoModuleConfig::kSize, 0);
    b[0] = 1;
    put16(b, 2, -1);
    putText(b, 5, "Portaria");
    // The head takes bytes 0 to 73 and the input block 5010 bytes, so outputs start at 5084.
    const std::size_t in = 74, out = 74 + 5010;
    b[in] = 1;
    b[in + 2 + 7] = 1;
    putText(b, in + 10 + 7 * 60, "Sensor 8");
    b[out] = 1;
    b[out + 1] = 1;
    putText(b, out + 2, "Sirene");
    b[out + 482 + 0] = 1;
    b[out + 506 + 7] = 1;
    const auto m = decodeVec<IoModuleConfig>(b);
    EXPECT_EQ(m.head.inUse, 1);
    EXPECT_EQ(m.head.enabled, -1);
    EXPECT_EQ(m.head.name, "Portaria");
    EXPECT_EQ(m.input.inUse, 1);
    EXPECT_EQ(m.input.enabled[7], 1);
    EXPECT_EQ(m.input.name[7], "Sensor 8");
    EXPECT_EQ(m.output.inUse, 1);
    EXPECT_EQ(m.output.showWhenOn, 1);
    EXPECT_EQ(m.output.name[0], "Sirene");
    EXPECT_EQ(m.output.enabled[0], 1);
    EXPECT_EQ(m.output.locked[7], 1);

    // Blank-filled, so names end in spaces as a server writes them; 32 int16 flags take bytes 0 to
    // 63, and name 4 starts at 64 + 240 = 304.
    std::vector<uint8_t> p(PtzPresetTable::kSize, ' ');
    put16(p, 2 * 4, -1);
    putText(p, 64 + 4 * 60, "Portao");
    const auto t = decodeVec<PtzPresetTable>(p);
    EXPECT_EQ(t.defined[4], -1);
    EXPECT_EQ(t.name[4], "Portao");
}

TEST(ServerRecords, TileOrderNeverNamesAMissingCamera)
{
    std::array<uint8_t, 64> b {};
    for (int i = 0; i < 32; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(32 - i);
    // 0, 33 and 255 lie outside 1..32, and decode replaces each with its position plus one:
    // entries 3, 4 and 5 become 4, 5 and 6.
    b[3] = 0;
    b[4] = 33;
    b[5] = 255;
    // Byte 40 is spare[8], since the spare bytes start at 32.
    b[40] = 9;
    const auto f = TileOrderFile::decode(b);
    EXPECT_EQ(f.tileOrder[0], 32);
    EXPECT_EQ(f.tileOrder[3], 4);
    EXPECT_EQ(f.tileOrder[4], 5);
    EXPECT_EQ(f.tileOrder[5], 6);
    EXPECT_EQ(f.tileOrder[31], 1);
    EXPECT_EQ(f.spare[8], 9);
}

TEST(ServerRecords, OneBasedAccessIsRangeChecked)
{
    std::array<int, 16> modules {};
    // element is one-based, so 1 maps to index 0 and 16 to index 15; anything outside 1..N gives
    // nullptr.
    EXPECT_EQ(element(modules, 1), &modules[0]);
    EXPECT_EQ(element(modules, 16), &modules[15]);
    for (int bad : { 0, -1, 17, 32767 })
        EXPECT_EQ(element(modules, bad), nullptr) << bad;
}

} // namespace
} // namespace qz
