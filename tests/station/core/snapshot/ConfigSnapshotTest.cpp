/*
 * Tests that receive a server's configuration snapshot, a zip archive fetched through a
 * LinkReceiver into a buffer of fixed capacity, unpacked into a TEMP folder and loaded into the
 * global server tables. Each fixture test feeds its archive through OneMessage and calls
 * receiveConfigSnapshot, and resetServerTables runs before and after each test because the tables
 * are process-wide. The cases cover a full load, files that are missing, short or longer than
 * their records, size caps, refused fetches, archives with unsafe entries, and who owns TEMP. The
 * last two tests drive qzAccessServerFile and qzAccessConfigFile by file number through create,
 * open, write, read and close.
 */
#include "station/core/snapshot/ConfigSnapshot.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/snapshot/ConfigFile.h"
#include "station/core/snapshot/ServerFiles.h"
#include "station/core/snapshot/ServerTables.h"

#include "platform/TempDir.h"
#include "platform/paths/Paths.h"
#include "shared/recfiles/ViewFile.h"
#include "station/core/snapshot/SnapshotBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace qz {
namespace {

namespace fs = std::filesystem;
using test::SnapshotContents;
using test::TempDir;
using test::ZipBuilder;

// A transport holding one received message, which it copies only into a buffer that holds it.
class OneMessage : public LinkReceiver {
public:
    // The bytes that fetch hands out; left empty, every fetch fails.
    std::vector<uint8_t> message;
    // The command number of the last fetch, so a test can check which message was asked for (33 in
    // the first test).
    uint16_t command = 0;
    bool fetch(
        StationLink, uint16_t cmd, uint16_t, int32_t, std::span<uint8_t> buffer, uint32_t& length) override
    {
        command = cmd;
        // Fails without touching length when nothing is held or the message exceeds the buffer, so
        // an archive of kSnapshotCapacity + 1 bytes against the fixture's buffer yields
        // FetchFailed.
        if (message.empty() || message.size() > buffer.size()) return false;
        std::copy(message.begin(), message.end(), buffer.begin());
        length = static_cast<uint32_t>(message.size());
        return true;
    }
};

std::set<std::string> folderNames(const fs::path& dir)
{
    std::set<std::string> names;
    // Only the folder's direct entries, not its sub-folders; a set, so comparisons ignore listing
    // order.
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

std::vector<uint8_t> readFile(const fs::path& p)
{
    // Binary mode, so the bytes compare exactly with the archive and the account file built in
    // memory.
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A server with something in every table, so that a reset is seen.
SnapshotContents busyServer()
{
    SnapshotContents s;
    // Every table gets a value away from its idle one, so a later test can see that a snapshot
    // lacking the file reset it.
    s.state.cameraEnabled[0] = s.state.cameraEnabled[4] = 1;
    s.state.cameraCount = 12;
    s.state.adjustLock = 10;
    s.state.panelState = 4;
    s.state.message = "Mensagem do servidor";
    s.moduleState[15].name = "MOD16";
    s.moduleState[15].present = -1;
    s.config.camera.cameraName[4] = "Garagem";
    s.config.comm.computerName = "CENTRAL";
    s.config.ptz.speed[0] = 3;
    s.moduleConfig[0].head.inUse = 1;
    s.moduleConfig[0].output.name[2] = "Luz";
    s.presets[1].defined[0] = -1;
    s.presets[1].name[0] = "Portao";
    // Reversed, the tile order starts at 32, which tells a loaded order from the identity 1..32.
    std::reverse(s.tileOrder.begin(), s.tileOrder.end());
    s.dataFiles[0] = { 1, 2, 3 };
    // A cleared account with only activity and name set; the fourth test copies it to fill the
    // account file.
    UserAccount a = UserAccount::cleared();
    a.active = -1;
    a.name = "OPERADOR";
    s.accounts.push_back(a);
    return s;
}

class ConfigSnapshot : public ::testing::Test {
protected:
    // The tables are global, so each test starts and ends with them idle and none sees another
    // test's load.
    void SetUp() override { resetServerTables(); }
    void TearDown() override { resetServerTables(); }

    // Phase defaults to 3, the phase that loads; RefusedSnapshotsChangeNoTable shows phase 0 gives
    // NotIdentified even for a good archive.
    SnapshotResult receive(const std::vector<uint8_t>& archive, uint8_t phase = 3)
    {
        transport.message = archive;
        return receiveConfigSnapshot(phase, StationLink::Network, 5, transport, buffer, temp());
    }
    fs::path temp() const { return dir / "TEMP"; }

    TempDir dir;
    OneMessage transport;
    // Sized exactly kSnapshotCapacity, which sets the largest archive OneMessage will hand over.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kSnapshotCapacity);
};

TEST_F(ConfigSnapshot, LoadsEveryFileIntoTheServerTables)
{
    fs::create_directories(temp());
    {
        // A stale file from an earlier server; the expected listing below lacks it, so receiving
        // clears TEMP before unpacking.
        std::ofstream(temp() / "stale.tmp") << "from the last server";
    }
    const SnapshotContents server = busyServer();
    const auto archive = server.archive();
    // Guards the builder: an archive over capacity would fail at the fetch and say nothing about
    // loading.
    ASSERT_LE(archive.size(), kSnapshotCapacity);

    ASSERT_EQ(receive(archive).outcome, SnapshotOutcome::Loaded);
    EXPECT_EQ(transport.command, 33);
    EXPECT_EQ(gServer.gServerState.cameraCount, 12);
    EXPECT_EQ(gServer.gServerState.adjustLock, 10);
    EXPECT_EQ(gServer.gServerState.message, "Mensagem do servidor");
    // The accessors number modules and presets from 1, so module 16 is moduleState[15], config 1
    // is moduleConfig[0] and presets 2 is presets[1].
    EXPECT_EQ(ioModuleState(16)->name, "MOD16");
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[4], "Garagem");
    EXPECT_EQ(gServer.gServerConfig.comm.computerName, "CENTRAL");
    EXPECT_EQ(gServer.gServerConfig.ptz.speed[0], 3);
    EXPECT_EQ(ioModuleConfig(1)->output.name[2], "Luz");
    EXPECT_EQ(ptzPresets(2)->name[0], "Portao");
    EXPECT_EQ(gServer.gTileOrder[0], 32);
    EXPECT_EQ(gServer.gServerDataFiles[0], (std::vector<uint8_t> { 1, 2, 3 }));

    // TEMP holds exactly this snapshot's files and its archive.
    std::set<std::string> expected { "qzZipTmp.ZIP", "NORV_CTA.SYS" };
    for (int n = 1; n <= kServerFileCount; ++n)
        expected.insert(std::string(serverFileName(n)));
    EXPECT_EQ(folderNames(temp()), expected);
    // The archive itself stays in TEMP as qzZipTmp.ZIP, byte for byte as fetched.
    EXPECT_EQ(readFile(temp() / "qzZipTmp.ZIP"), archive);
    EXPECT_EQ(readFile(temp() / "NORV_CTA.SYS"), server.accountFileBytes());
}

// The routine by its flags unpacks into TEMP of the program folder.
TEST_F(ConfigSnapshot, FlagFormUsesTheProgramFolder)
{
    // setProcessPaths returns the paths it replaces, restored at the end; the program folder is
    // dir itself, so TEMP is dir/TEMP.
    auto previous
        = setProcessPaths(std::make_shared<Paths>(PathSettings { dir.path(), dir / "WINDOWS", {} }));
    transport.message = busyServer().archive();
    // Where the loaded outcome is expected, the flag form answers -1.
    EXPECT_EQ(qzReceiveConfigSnapshot(3, 2, 5, transport, buffer), -1);
    EXPECT_TRUE(fs::exists(dir / "TEMP" / "NORV.SYS"));
    EXPECT_EQ(gServer.gServerState.cameraCount, 12);
    EXPECT_EQ(qzReceiveConfigSnapshot(2, 1, 0, transport, buffer), 0);
    setProcessPaths(previous);
}

// Nothing of the previous server survives in a table whose file the new snapshot lacks.
TEST_F(ConfigSnapshot, MissingFilesLeaveTheirTablesIdle)
{
    ASSERT_EQ(receive(busyServer().archive()).outcome, SnapshotOutcome::Loaded);
    std::set<std::string> leaveOut;
    for (int n = 1; n <= kServerFileCount; ++n)
        leaveOut.insert(std::string(serverFileName(n)));
    // Leaving out every numbered server file leaves only the archive and the account file in TEMP,
    // as the last check shows.
    ASSERT_EQ(receive(busyServer().archive(leaveOut)).outcome, SnapshotOutcome::Loaded);

    // Idle is not all zeros: the adjustment lock idles at 9, the panel state at 1 and the tile
    // order at 1..32.
    EXPECT_EQ(gServer.gServerState.adjustLock, 9);
    EXPECT_EQ(gServer.gServerState.panelState, 1);
    EXPECT_EQ(gServer.gServerState.cameraCount, 0);
    EXPECT_EQ(gServer.gServerState.cameraEnabled, decltype(gServer.gServerState.cameraEnabled) {});
    EXPECT_EQ(gServer.gServerState.message, "");
    EXPECT_EQ(gServer.gIoModuleState[15].name, "");
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[4], "");
    EXPECT_EQ(gServer.gServerConfig.comm.computerName, "");
    EXPECT_EQ(gServer.gIoModuleConfig[0].head.inUse, 0);
    EXPECT_EQ(gServer.gPtzPresets[1].defined[0], 0);
    EXPECT_EQ(gServer.gTileOrder, TileOrderFile::identityOrder());
    EXPECT_TRUE(gServer.gServerDataFiles[0].empty());
    EXPECT_EQ(folderNames(temp()), (std::set<std::string> { "qzZipTmp.ZIP", "NORV_CTA.SYS" }));
}

TEST_F(ConfigSnapshot, AnArchiveWithoutPresetsLoadsWithNoPresetDefined)
{
    ASSERT_EQ(receive(busyServer().archive()).outcome, SnapshotOutcome::Loaded);
    // Only the preset file is left out, so presets go idle while the camera names keep the values
    // just loaded.
    ASSERT_EQ(receive(busyServer().archive({ "NORV_PRE.SYS" })).outcome, SnapshotOutcome::Loaded);
    for (const auto& table : gServer.gPtzPresets)
        EXPECT_TRUE(
            std::all_of(table.defined.begin(), table.defined.end(), [](int16_t d) { return d == 0; }));
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[4], "Garagem");
}

// A short file reads what it has; the rest is idle.
TEST_F(ConfigSnapshot, ShortFilesReadWhatTheyHold)
{
    SnapshotContents s = busyServer();
    auto state = s.fileBytes(1);
    state.resize(171); // up to the camera count, not the adjustment lock
    ZipBuilder zip;
    zip.add("qzTemp1.TMP", state);
    // A two-byte tile order file sets only the first two slots; the rest keep the identity, so
    // slot 2 reads 3 and slot 31 reads 32.
    zip.add("NORV_MOS.SYS", std::vector<uint8_t> { 3, 2 });
    ASSERT_EQ(receive(zip.build()).outcome, SnapshotOutcome::Loaded);
    EXPECT_EQ(gServer.gServerState.cameraCount, 12);
    EXPECT_EQ(gServer.gServerState.adjustLock, 9);
    EXPECT_EQ(gServer.gServerState.panelState, 1);
    EXPECT_EQ(gServer.gTileOrder[0], 3);
    EXPECT_EQ(gServer.gTileOrder[1], 2);
    EXPECT_EQ(gServer.gTileOrder[2], 3);
    EXPECT_EQ(gServer.gTileOrder[31], 32);
}

// A later server's files may be longer than the records the station reads: each gives its
// records from its start, and a large data file the station does not use is cut, not refused.
TEST_F(ConfigSnapshot, LongerFilesGiveTheRecordsAtTheirStart)
{
    SnapshotContents server = busyServer();
    // trailing appends bytes past a file's records; the loader must take the records from the
    // front and ignore the rest.
    server.trailing[0] = { 0x7F }; // the state file one byte longer
    server.trailing[2] = std::vector<uint8_t>(5000, 'x');
    server.trailing[4] = { 1, 2, 3 };
    server.trailing[9] = std::vector<uint8_t>(64, 9);
    // 3 MiB is more than this data file may hold; it loads cut to serverFileCap(7) bytes instead
    // of refusing the archive.
    server.dataFiles[1] = std::vector<uint8_t>(3 << 20, 0x11); // 3 MiB, unused
    const auto archive = server.archive();
    ASSERT_LE(archive.size(), kSnapshotCapacity);

    ASSERT_EQ(receive(archive).outcome, SnapshotOutcome::Loaded);
    EXPECT_EQ(gServer.gServerState.cameraCount, 12);
    EXPECT_EQ(gServer.gServerState.message, "Mensagem do servidor");
    EXPECT_EQ(gServer.gServerConfig.comm.computerName, "CENTRAL");
    EXPECT_EQ(gServer.gPtzPresets[1].name[0], "Portao");
    EXPECT_EQ(gServer.gTileOrder[0], 32);
    EXPECT_EQ(gServer.gServerDataFiles[0], (std::vector<uint8_t> { 1, 2, 3 }));
    EXPECT_EQ(gServer.gServerDataFiles[1], std::vector<uint8_t>(serverFileCap(7), 0x11));
    // The state file rewritten in TEMP is ServerState::kSize long, so the extra trailing byte is
    // not kept.
    EXPECT_EQ(fs::file_size(temp() / "qzTemp1.TMP"), ServerState::kSize);
}

// Large data files the station keeps but does not use: a server whose every file is within its
// own cap connects, however full each is.
TEST_F(ConfigSnapshot, FilesWithinTheirCapsLoadTogether)
{
    struct Case {
        const char* what;
        std::size_t dataFileSize;
        std::size_t accounts;
    };
    // The second case fills each data file to serverFileCap(6) and the account file to its largest
    // record count, so the whole archive must still fit kSnapshotCapacity.
    const Case cases[] = {
        { "four 1 MB data files", 1000000, 1 },
        { "every file at its cap", serverFileCap(6), kAccountFileMaxRecords },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnapshotContents server = busyServer();
        for (std::size_t k = 0; k < server.dataFiles.size(); ++k)
            server.dataFiles[k] = std::vector<uint8_t>(c.dataFileSize, static_cast<uint8_t>(0x60 + k));
        // resize copies the first account into each added record.
        server.accounts.resize(c.accounts, server.accounts[0]);
        const auto archive = server.archive();
        ASSERT_LE(archive.size(), kSnapshotCapacity);

        const SnapshotResult r = receive(archive);
        // The zip status is printed with a failure to show which check refused the archive.
        ASSERT_EQ(r.outcome, SnapshotOutcome::Loaded) << static_cast<int>(r.zipStatus);
        for (std::size_t k = 0; k < server.dataFiles.size(); ++k)
            EXPECT_EQ(gServer.gServerDataFiles[k], server.dataFiles[k]) << k;
        EXPECT_EQ(gServer.gServerConfig.comm.computerName, "CENTRAL");
        EXPECT_EQ(fs::file_size(temp() / "NORV_CTA.SYS"), server.accountFileBytes().size());
    }
}

TEST_F(ConfigSnapshot, RefusedSnapshotsChangeNoTable)
{
    ASSERT_EQ(receive(busyServer().archive()).outcome, SnapshotOutcome::Loaded);
    SnapshotContents other = busyServer();
    other.state.cameraCount = 4;
    const auto good = other.archive();

    EXPECT_EQ(receive(good, 0).outcome, SnapshotOutcome::NotIdentified);
    // One byte over the buffer, so OneMessage refuses it and the fetch fails before any unpacking.
    EXPECT_EQ(
        receive(std::vector<uint8_t>(kSnapshotCapacity + 1, 0x50)).outcome, SnapshotOutcome::FetchFailed);
    EXPECT_EQ(receive({}).outcome, SnapshotOutcome::FetchFailed);
    // 300 bytes that are not a zip are fetched but refused as an archive.
    EXPECT_EQ(receive(std::vector<uint8_t>(300, 'x')).outcome, SnapshotOutcome::ArchiveRefused);

    struct Hostile {
        const char* what;
        std::vector<uint8_t> archive;
        ZipStatus status;
    };
    const std::vector<uint8_t> one { 1 };
    // Each archive holds one entry the unpacker must reject, with the status it reports;
    // "climbing" puts a good entry first, and "duplicate" differs only in letter case.
    const std::vector<Hostile> hostile {
        { "climbing", ZipBuilder().add("qzTemp1.TMP", one).add("../RUDAV.SYS", one).build(),
            ZipStatus::UnsafeName },
        { "absolute", ZipBuilder().add("/etc/NORV.SYS", one).build(), ZipStatus::UnsafeName },
        { "drive", ZipBuilder().add("C:\\NORV.SYS", one).build(), ZipStatus::UnsafeName },
        { "sub-folder", ZipBuilder().add("SYSTEM\\RUDAV.SYS", one).build(), ZipStatus::UnsafeName },
        { "duplicate", ZipBuilder().add("NORV.SYS", one).add("norv.sys", one).build(), ZipStatus::Duplicate },
        { "link", ZipBuilder().add({ "NORV_CTA.SYS", { '/', 'x' }, false, 0120777 }).build(),
            ZipStatus::SpecialEntry },
        { "account file too large",
            ZipBuilder().add("NORV_CTA.SYS", std::vector<uint8_t>(34 + 646 * 1000 + 1, 0)).build(),
            ZipStatus::TooLarge },
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.what);
        ASSERT_LE(h.archive.size(), kSnapshotCapacity);
        const SnapshotResult r = receive(h.archive);
        EXPECT_EQ(r.outcome, SnapshotOutcome::ArchiveRefused);
        EXPECT_EQ(r.zipStatus, h.status);
        // After each refusal TEMP holds only the fetched archive, and nothing has been written
        // next to TEMP.
        EXPECT_EQ(folderNames(temp()), (std::set<std::string> { "qzZipTmp.ZIP" }));
        EXPECT_FALSE(fs::exists(dir / "RUDAV.SYS"));
    }
    // The tables still hold the first load, so no refused snapshot reached them.
    EXPECT_EQ(gServer.gServerState.cameraCount, 12);
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[4], "Garagem");
}

// Where others can make entries in the program folder, TEMP may be found a link to the operator's
// own folder, or another user's folder: the snapshot neither empties nor writes through the link
// (it gives way to a folder of the operator's alone), and another user's folder is refused with
// nothing written or deleted there.
TEST_F(ConfigSnapshot, TempIsAFolderOfTheOperatorsAloneOrRefused)
{
    const fs::path own = dir / "own";
    fs::create_directories(own / "work");
    std::ofstream(own / "doc.txt") << "the operator's";
    std::ofstream(own / "work" / "draft.txt") << "the operator's";
    // A folder open to all, whose contents and permissions must come through the load unchanged.
    fs::permissions(own, fs::perms::all);
    // TEMP starts as a link to that folder rather than a folder.
    fs::create_directory_symlink(own, temp());
    const auto archive = busyServer().archive();

    ASSERT_EQ(receive(archive).outcome, SnapshotOutcome::Loaded);
    EXPECT_EQ(folderNames(own), (std::set<std::string> { "doc.txt", "work" }));
    EXPECT_EQ(folderNames(own / "work"), std::set<std::string> { "draft.txt" });
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::all);
    // symlink_status sees a real directory, so the link was replaced instead of followed.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(temp())));
    // The new TEMP is open to its owner alone, and the account file below it readable and writable
    // only by the owner.
    EXPECT_EQ(fs::status(temp()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(temp() / "NORV_CTA.SYS").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Handing TEMP to another user needs chown, so the rest of the test runs only as root.
    if (::geteuid() != 0) GTEST_SKIP() << "giving TEMP to another user needs root";
    fs::remove_all(temp());
    fs::create_directory(temp());
    std::ofstream(temp() / "theirs.txt") << "another user's";
    fs::permissions(temp(), fs::perms::all);
    // TEMP and its file now belong to another user id, with permissions open to all.
    ASSERT_EQ(::chown(temp().c_str(), 65534, 65534), 0);
    // Tables reset first, so a camera count of 0 afterwards proves the refused snapshot loaded
    // nothing.
    resetServerTables();
    EXPECT_EQ(receive(archive).outcome, SnapshotOutcome::TempRefused);
    EXPECT_EQ(folderNames(temp()), std::set<std::string> { "theirs.txt" });
    EXPECT_EQ(gServer.gServerState.cameraCount, 0);
}

TEST(ServerFiles, OperationsByNumber)
{
    TempDir dir;
    resetServerTables();
    // Numbers 0 and 11 name no file, and operations on them create nothing.
    EXPECT_EQ(serverFileName(0), "");
    EXPECT_EQ(serverFileName(11), "");
    EXPECT_EQ(serverFileName(3), "NORV.SYS");
    qzAccessServerFile(RecordFileCreate, 11, dir.path());
    // A read on a file that was never opened does nothing, leaving the folder empty.
    qzAccessServerFile(RecordFileRead, 1, dir.path()); // not open: nothing
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // Create, then write the tables back and read them again.
    gServer.gServerState.cameraCount = 7;
    gServer.gServerState.message = "ok";
    // Create makes an empty file; the state is written while open, wiped to idle, then read back,
    // so the read restores the written values.
    qzAccessServerFile(RecordFileCreate, 1, dir.path());
    EXPECT_EQ(fs::file_size(dir / "qzTemp1.TMP"), 0u);
    qzAccessServerFile(RecordFileOpen, 1, dir.path());
    qzAccessServerFile(RecordFileWrite, 1, dir.path());
    gServer.gServerState = ServerState::idle();
    qzAccessServerFile(RecordFileRead, 1, dir.path());
    qzAccessServerFile(RecordFileClose, 1, dir.path());
    EXPECT_EQ(fs::file_size(dir / "qzTemp1.TMP"), ServerState::kSize);
    EXPECT_EQ(gServer.gServerState.cameraCount, 7);
    EXPECT_EQ(gServer.gServerState.message, "ok");
    qzAccessServerFile(RecordFileWrite, 1, dir.path()); // closed: nothing
    resetServerTables();
}

TEST(ConfigFile, ViewFileWritesTileOrderAndNamesOverItsHead)
{
    TempDir dir;
    resetServerTables();
    const fs::path view = dir / "VIEW.SYS";
    // Reversed, so the file's first tile reads 32 when decoded.
    std::reverse(gServer.gTileOrder.begin(), gServer.gTileOrder.end());
    gServer.gServerConfig.camera.cameraName[0] = "Entrada";
    gServer.gServerConfig.camera.cameraName[31] = "Fundos";

    qzAccessConfigFile(RecordFileCreate, kConfigFileViewList, view);
    qzAccessConfigFile(RecordFileOpen, kConfigFileViewList, view);
    qzAccessConfigFile(RecordFileWrite, kConfigFileViewList, view);
    qzAccessConfigFile(RecordFileClose, kConfigFileViewList, view);
    const auto bytes = readFile(view);
    // The written view file is exactly kViewFileSize bytes.
    ASSERT_EQ(bytes.size(), kViewFileSize);
    const auto record = ViewFileRecord::decode(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->tileOrder[0], 32);
    EXPECT_EQ(record->cameraNames[0], "Entrada");
    EXPECT_EQ(record->cameraNames[31], "Fundos");

    // An existing longer file keeps what follows; a tile order naming no camera reads as 1..32.
    std::vector<uint8_t> longer(kViewFileSize + 10, 'z');
    // A tile order of zeros, blank names, and ten 'z' bytes past the view record.
    std::fill(longer.begin(), longer.begin() + 32, 0);
    std::fill(longer.begin() + 32, longer.begin() + static_cast<std::ptrdiff_t>(kViewFileSize), ' ');
    {
        std::ofstream(view, std::ios::binary)
            .write(reinterpret_cast<const char*>(longer.data()), static_cast<std::streamsize>(longer.size()));
    }
    qzAccessConfigFile(RecordFileOpen, kConfigFileViewList, view);
    qzAccessConfigFile(RecordFileRead, kConfigFileViewList, view);
    // A zeroed tile order names no camera and reads as 1..32; blank names read as empty.
    EXPECT_EQ(gServer.gTileOrder, TileOrderFile::identityOrder());
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[0], "");
    gServer.gServerConfig.camera.cameraName[1] = "Novo";
    qzAccessConfigFile(RecordFileWrite, kConfigFileViewList, view);
    qzAccessConfigFile(RecordFileClose, kConfigFileViewList, view);
    const auto after = readFile(view);
    ASSERT_EQ(after.size(), longer.size());
    EXPECT_EQ(ViewFileRecord::decode(after)->cameraNames[1], "Novo");
    // The file keeps its length and its last 'z', so a write replaces only the view record at its
    // head.
    EXPECT_EQ(after.back(), 'z');

    qzAccessConfigFile(RecordFileCreate, 3, dir / "OTHER.SYS"); // only VIEW.SYS is handled
    EXPECT_FALSE(fs::exists(dir / "OTHER.SYS"));
    resetServerTables();
}

} // namespace
} // namespace qz
