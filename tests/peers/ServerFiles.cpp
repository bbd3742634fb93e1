/*
 * Builds the byte images of a server snapshot from one ServerSetup description. Each file function
 * allocates a zero-filled buffer of the record's fixed size and writes fields at fixed byte
 * offsets through RecordWriter. For repeated records, the writer covers a subspan of the buffer,
 * so offsets are relative to that record. Flags are written either as 1/0 bytes or as -1/0 16-bit
 * values. snapshotFiles gathers the files in a fixed order and drops any whose name is listed in
 * omittedFiles.
 */
#include "peers/ServerFiles.h"

#include "peers/RecordWriter.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace qz::peers {

namespace {

// Numbers here are 1-based, so this is true only for 1..last; for example, 0, negatives and
// valid(33, 32) are false.
bool valid(int n, int last)
{
    return n >= 1 && n <= last;
}

} // namespace

std::vector<int> allCameras()
{
    std::vector<int> out;
    for (int n = 1; n <= static_cast<int>(kCameras); ++n)
        out.push_back(n);
    return out;
}

std::vector<int> allRights()
{
    std::vector<int> out;
    for (int n = 1; n <= static_cast<int>(kRights); ++n)
        out.push_back(n);
    return out;
}

std::array<uint8_t, kCameras> ServerSetup::defaultTileOrder()
{
    // Tile i shows camera i + 1, so order[0] is 1 and the last tile shows camera kCameras.
    std::array<uint8_t, kCameras> order {};
    for (size_t i = 0; i < kCameras; ++i)
        order[i] = static_cast<uint8_t>(i + 1);
    return order;
}

ServerSetup ServerSetup::withCameras(int count)
{
    ServerSetup s;
    // The count is clamped to kCameras, and a count of zero or less enables nothing; cameras past
    // the count keep their default state.
    for (int n = 1; n <= count && n <= static_cast<int>(kCameras); ++n) {
        s.cameras[n - 1].enabled = true;
        s.cameras[n - 1].name = "Camera " + std::to_string(n);
    }
    return s;
}

uint8_t ServerSetup::enabledCameras() const
{
    return static_cast<uint8_t>(
        std::count_if(cameras.begin(), cameras.end(), [](const auto& c) { return c.enabled; }));
}

ServerAccount fullAccount(std::string name, std::string password)
{
    ServerAccount a;
    a.name = std::move(name);
    a.password = std::move(password);
    a.cameras = allCameras();
    a.rights = allRights();
    return a;
}

// ServerState, 1,136 bytes.
Bytes serverStateFile(const ServerSetup& s, uint8_t mark)
{
    Bytes out(kServerStateSize, 0);
    RecordWriter w(out);
    w.text(0, 122, ""); // the server's texts
    w.u8(122, s.boardModel);
    for (size_t n = 0; n < kCameras; ++n)
        w.u8(138 + n, s.cameras[n].enabled ? 1 : 0);
    // An explicit cameraCount overrides the count derived from the enabled flags, so the two can
    // be made to disagree.
    w.u8(170, s.cameraCount ? *s.cameraCount : s.enabledCameras());
    w.u8(171, mark);
    w.u8(172, s.adjustLock);
    w.u8(173, s.panelState);
    w.u8(174, s.callReason);
    for (size_t n = 0; n < kCameras; ++n) {
        // Each camera's alarm flag fills three parallel 16-bit tables at 175, 239 and 303, one
        // slot per camera: -1 in the first table, 1 in the other two.
        w.i16(175 + 2 * n, s.cameras[n].inputAlarm ? -1 : 0);
        w.i16(239 + 2 * n, s.cameras[n].inputAlarm ? 1 : 0);
        w.i16(303 + 2 * n, s.cameras[n].inputAlarm ? 1 : 0);
    }
    w.i16(367, s.panic ? -1 : 0);
    w.i16(369, s.panicDevice);
    w.i16(371, s.panicInput);
    w.i16(373, s.alarm ? -1 : 0);
    w.i16(375, s.alarmDevice);
    w.i16(377, s.alarmInput);
    // The flag is -1 whenever a message is present, and the message text follows at 381.
    w.i16(379, s.message.empty() ? 0 : -1);
    w.text(381, 60, s.message);
    for (size_t i = 0; i < s.serviceFlags.size(); ++i)
        w.u8(441 + i, s.serviceFlags[i]);
    return out;
}

// 16 IoModuleState of 832 bytes.
Bytes ioModuleStateFile(const ServerSetup& s)
{
    Bytes out(kIoModules * kIoModuleStateSize, 0);
    for (size_t m = 0; m < kIoModules; ++m) {
        const IoModule& mod = s.modules[m];
        RecordWriter w(std::span<uint8_t>(out).subspan(m * kIoModuleStateSize, kIoModuleStateSize));
        w.i16(0, mod.present ? 1 : 0);
        w.u8(2, mod.kind);
        w.text(3, 6, mod.shortName);
        w.text(9, 2, "");
        w.i16(11, mod.present ? -1 : 0);
        for (size_t i = 0; i < 8; ++i) {
            // Bit i of the mask becomes byte 13 + i; for example, inputsActive 0x05 gives bytes 1,
            // 0, 1, 0, 0, 0, 0, 0.
            w.u8(13 + i, (mod.inputsActive >> i) & 1);
            w.u8(21 + i, mod.outputState[i]);
        }
        w.u8(37, mod.armMask);
    }
    return out;
}

// ServerConfig, 20,585 bytes: leading block, camera configuration, text pairs, disk units,
// reserved block, communication settings, PTZ settings.
Bytes serverConfigFile(const ServerSetup& s)
{
    Bytes out(kServerConfigSize, 0);
    RecordWriter w(out);
    w.i16(20, s.onScreenKeyboard ? -1 : 0);
    w.i16(22, s.dualScreen ? -1 : 0);

    // Camera-section offsets below are relative to byte 60 of the file.
    constexpr size_t cam = 60;
    w.u8(cam + 2, s.seqAnalog ? 1 : 0);
    for (size_t n = 0; n < kCameras; ++n) {
        const ServerCamera& c = s.cameras[n];
        w.text(cam + 5 + 60 * n, 60, c.name);
        w.u8(cam + 1989 + n, c.ptz ? 1 : 0);
        w.u8(cam + 3337 + n, c.movable ? 1 : 0);
    }
    w.text(cam + 2053, 32 * 15, "");
    w.u8(cam + 2632, s.seqAnalog ? 1 : 0);
    w.text(cam + 2857, 32 * 15, "");

    constexpr size_t comm = 19287;
    w.text(comm, 128, s.computerName);

    constexpr size_t ptz = 19913;
    w.text(ptz + 128, 32 * 4, "");
    for (size_t n = 0; n < kCameras; ++n) {
        const ServerCamera& c = s.cameras[n];
        w.u8(ptz + n, c.ptzKind);
        w.i16(ptz + 512 + 2 * n, 0);
        w.u8(ptz + 576 + n, c.ptzSpeed);
        w.i16(ptz + 608 + 2 * n, 0);
    }
    return out;
}

// 16 IoModuleConfig of 8,582 bytes: head (74), inputs (5,010), outputs (3,498).
Bytes ioModuleConfigFile(const ServerSetup& s)
{
    Bytes out(kIoModules * kIoModuleConfigSize, 0);
    for (size_t m = 0; m < kIoModules; ++m) {
        const IoModule& mod = s.modules[m];
        RecordWriter w(std::span<uint8_t>(out).subspan(m * kIoModuleConfigSize, kIoModuleConfigSize));
        // The shared ioModulesInUse flag is repeated at byte 0 of every module record.
        w.u8(0, s.ioModulesInUse ? 1 : 0);
        w.i16(2, mod.enabled ? -1 : 0);
        w.text(5, 60, mod.name);
        // The inputs section follows the 74-byte head, and the outputs section follows the
        // 5,010-byte inputs section.
        constexpr size_t in = 74;
        // inputsEnabled serves both as an overall flag (any nonzero value gives 1) and as a
        // per-input bitmask at in + 2; for example, 0x03 sets byte 74 and bytes 76 and 77.
        w.u8(in, mod.inputsEnabled ? 1 : 0);
        constexpr size_t outp = 74 + 5010;
        w.u8(outp, mod.outputsEnabled ? 1 : 0);
        for (size_t i = 0; i < 8; ++i) {
            w.u8(in + 2 + i, (mod.inputsEnabled >> i) & 1);
            w.text(in + 10 + 60 * i, 60, mod.inputNames[i]);
            w.text(outp + 2 + 60 * i, 60, mod.outputNames[i]);
            w.u8(outp + 482 + i, (mod.outputsEnabled >> i) & 1);
        }
    }
    return out;
}

// 32 PtzPresetTable of 2,048 bytes.
Bytes ptzPresetFile(const ServerSetup& s)
{
    Bytes out(kCameras * kPtzPresetTableSize, 0);
    // The name area at 64 is written in every camera's table, including cameras with no presets.
    for (size_t n = 0; n < kCameras; ++n)
        RecordWriter(std::span<uint8_t>(out).subspan(n * kPtzPresetTableSize, kPtzPresetTableSize))
            .text(64, 32 * 60, "");
    for (const PtzPreset& p : s.presets) {
        // Presets with a camera outside 1..kCameras or a number outside 1..32 are skipped
        // silently; a repeated camera and preset pair overwrites the earlier one.
        if (!valid(p.camera, kCameras) || !valid(p.preset, 32)) continue;
        RecordWriter w(
            std::span<uint8_t>(out).subspan((p.camera - 1) * kPtzPresetTableSize, kPtzPresetTableSize));
        // Preset 3 on camera 2 goes into the second table: its flag at offset 4 and its name at
        // offset 184.
        w.i16(2 * (p.preset - 1), -1);
        w.text(64 + 60 * (p.preset - 1), 60, p.name);
    }
    return out;
}

// What the server keeps in files 6 to 9; the station reads them and uses nothing.
Bytes serverDataFile(int number)
{
    Bytes out(256, 0);
    // The number is part of the text, so each of files 6 to 9 differs.
    RecordWriter(out).text(0, 32, "dados do servidor " + std::to_string(number));
    return out;
}

// The camera shown at each tile position, then 32 bytes the station does not use.
Bytes tileOrderFile(const ServerSetup& s)
{
    Bytes out(kTileOrderFileSize, 0);
    // Only the first kCameras bytes are set; the remaining bytes stay zero.
    for (size_t i = 0; i < kCameras; ++i)
        out[i] = s.tileOrder[i];
    return out;
}

std::string accountPasswordHash(const std::string& password, const std::string& salt)
{
    // The cache is shared by all calls and threads, and entries are never removed. The lock stays
    // held while hashing, so each password and salt pair is hashed once.
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, std::string> known;
    std::lock_guard<std::mutex> hold(lock);
    // try_emplace inserts an empty entry, and fresh is true only the first time a pair is seen.
    auto [it, fresh] = known.try_emplace({ password, salt });
    if (fresh) {
        const auto h = hashPassword(password, salt);
        it->second.assign(h.begin(), h.end());
    }
    return it->second;
}

// A 34-byte head, then one 646-byte UserAccount per account.
Bytes accountFile(const ServerSetup& s)
{
    // With no accounts, the file is just the head with a count of 0.
    Bytes out(kAccountHeadSize + kUserAccountSize * s.accounts.size(), 0);
    RecordWriter head(std::span<uint8_t>(out).first(kAccountHeadSize));
    head.u32(0, static_cast<uint32_t>(s.accounts.size()));
    head.text(4, 30, "");
    for (size_t k = 0; k < s.accounts.size(); ++k) {
        const ServerAccount& a = s.accounts[k];
        RecordWriter w(
            std::span<uint8_t>(out).subspan(kAccountHeadSize + k * kUserAccountSize, kUserAccountSize));
        // Records are numbered from 1 in the order of s.accounts.
        w.u32(0, static_cast<uint32_t>(k + 1));
        w.i16(4, a.active ? -1 : 0);
        w.text(6, 32, a.name);
        // A preset passwordHash is used as given; otherwise the hash is computed from the password
        // and passwordSalt.
        w.text(38, 15, a.passwordHash ? *a.passwordHash : accountPasswordHash(a.password, s.passwordSalt));
        w.text(53, 64, a.longName);
        w.u8(119, a.blocked ? 1 : 0);
        w.u8(120, a.expires ? 1 : 0);
        w.text(121, 10, a.expiryDate);
        w.u8(156, a.anyDay ? 1 : 0);
        for (const LogonPeriod& p : a.periods) {
            if (!valid(p.day, 7) || !valid(p.period, 3)) continue;
            // Logon slots form a grid of 3 periods by 7 days. Day 2, period 3 gives e = 15: flag
            // at 172, start at 300 and end at 468.
            const size_t e = (p.period - 1) * 7 + (p.day - 1);
            w.u8(157 + e, 1);
            w.f64(180 + 8 * e, p.start);
            w.f64(348 + 8 * e, p.end);
        }
        // Camera numbers outside 1..kCameras are ignored; rights are stored the same way from byte
        // 548.
        for (int c : a.cameras)
            if (valid(c, kCameras)) w.u8(516 + c - 1, 1);
        for (int r : a.rights)
            if (valid(r, kRights)) w.u8(548 + r - 1, 1);
    }
    return out;
}

std::vector<NamedFile> snapshotFiles(const ServerSetup& s, uint8_t mark)
{
    std::vector<NamedFile> files;
    // Every file is built before this filter runs, so an omitted file still costs its
    // construction.
    auto add = [&](const char* name, Bytes bytes) {
        if (std::find(s.omittedFiles.begin(), s.omittedFiles.end(), name) == s.omittedFiles.end())
            files.push_back({ name, std::move(bytes) });
    };
    // Files 1 to 10 are added in order, then the account file last.
    add(kSnapshotFileNames[1], serverStateFile(s, mark));
    add(kSnapshotFileNames[2], ioModuleStateFile(s));
    add(kSnapshotFileNames[3], serverConfigFile(s));
    add(kSnapshotFileNames[4], ioModuleConfigFile(s));
    add(kSnapshotFileNames[5], ptzPresetFile(s));
    for (int n = 6; n <= 9; ++n)
        add(kSnapshotFileNames[n], serverDataFile(n));
    add(kSnapshotFileNames[10], tileOrderFile(s));
    add(kAccountFileName, accountFile(s));
    return files;
}

} // namespace qz::peers
