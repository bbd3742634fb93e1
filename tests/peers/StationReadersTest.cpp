// The server's snapshot as the station reads it: the archive through the station's zip rules, the
// ten files through qzAccessServerFile, the account file through qzCheckUserAccount. The server's
// writers and the station's readers are made apart, so each checks the other.
#include "peers/RecordingServer.h"
#include "peers/SnapshotZip.h"
#include "platform/TempDir.h"
#include "platform/zip/ZipReader.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/snapshot/ConfigSnapshot.h"
#include "station/core/snapshot/ServerFiles.h"
#include "station/core/snapshot/ServerTables.h"

#include <gtest/gtest.h>

namespace qz::peers {
namespace {

// Each test fills process-wide station state (the server tables, the current user, the account
// file and clock hooks), so TearDown resets all of it and the next test does not see the last
// one's snapshot.
class StationReaders : public ::testing::Test {
protected:
    // Unpacks the setup's archive with the station's rules into the folder.
    void unpack(const ServerSetup& setup)
    {
        const auto zip = RecordingServer::snapshotArchive(setup);
        // A fatal assertion inside a helper returns only from unpack; the test body still runs, so
        // a failure here shows up alongside the checks that follow it.
        ASSERT_TRUE(zip);
        ZipReader reader;
        ASSERT_TRUE(reader.open(*zip));
        const auto result = reader.extract(temp.path(), snapshotArchiveRules(), snapshotTotalCap());
        ASSERT_EQ(result.status, ZipStatus::Ok) << result.entry;
        // Eleven entries: the ten server files and the account file, less any that the setup
        // leaves out.
        EXPECT_EQ(result.extracted.size(), 11u - setup.omittedFiles.size());
        for (int n = 1; n <= 10; ++n) {
            qzAccessServerFile(1, static_cast<int16_t>(n), temp.path());
            qzAccessServerFile(3, static_cast<int16_t>(n), temp.path());
            qzAccessServerFile(2, static_cast<int16_t>(n), temp.path());
        }
        // The account check reads the file through this hook; TearDown clears it so that no later
        // test reads from a removed folder.
        setAccountFile([this] { return temp / "NORV_CTA.SYS"; });
    }
    void TearDown() override
    {
        qzClearUser();
        setAccountFile({});
        setAccountClock({});
        resetServerTables();
    }
    // Destroyed after TearDown, so the folder still exists while the state is being reset.
    test::TempDir temp;
};

TEST_F(StationReaders, ServerFiles)
{
    ServerSetup s = ServerSetup::withCameras(5);
    s.cameras[3].enabled = false;
    s.cameras[1].name = "Portao";
    s.cameras[1].ptz = true;
    s.cameras[1].ptzKind = 50;
    s.computerName = "GRAVADOR 2";
    s.tileOrder[0] = 5;
    s.panic = true;
    s.panicDevice = 3;
    s.message = "Porta aberta";
    s.serviceFlags[1] = 1;
    s.onScreenKeyboard = true;
    s.modules[0].present = true;
    s.modules[0].kind = 2;
    s.modules[0].shortName = "ENTR";
    s.modules[0].outputState[1] = 1;
    s.modules[0].outputNames[1] = "Sirene";
    s.presets.push_back({ 2, 3, "Entrada" });
    unpack(s);

    EXPECT_EQ(gServer.gServerState.cameraEnabled[2], 1);
    EXPECT_EQ(gServer.gServerState.cameraEnabled[3], 0);
    // Five cameras with cameras[3] disabled leave a count of 4.
    EXPECT_EQ(gServer.gServerState.cameraCount, 4);
    EXPECT_EQ(gServer.gServerState.adjustLock, 9);
    // Flags set true in the setup read back as -1, as panicFlag, onScreenKeyboard, present and
    // defined all show.
    EXPECT_EQ(gServer.gServerState.panicFlag, -1);
    EXPECT_EQ(gServer.gServerState.panicDevice, 3);
    EXPECT_EQ(gServer.gServerState.message, "Porta aberta");
    EXPECT_EQ(gServer.gServerState.serviceFlags[1], 1);
    EXPECT_EQ(gServer.gServerConfig.onScreenKeyboard, -1);
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[1], "Portao");
    EXPECT_EQ(gServer.gServerConfig.camera.cameraName[5], "");
    EXPECT_EQ(gServer.gServerConfig.camera.ptzEnabled[1], 1);
    EXPECT_EQ(gServer.gServerConfig.ptz.kind[1], 50);
    EXPECT_EQ(gServer.gServerConfig.comm.computerName, "GRAVADOR 2");
    EXPECT_EQ(gServer.gIoModuleState[0].present, -1);
    EXPECT_EQ(gServer.gIoModuleState[0].kind, 2);
    EXPECT_EQ(gServer.gIoModuleState[0].name, "ENTR");
    EXPECT_EQ(gServer.gIoModuleState[0].outputState[1], 1);
    EXPECT_EQ(gServer.gIoModuleConfig[0].output.name[1], "Sirene");
    // The preset pushed as { 2, 3, ... } is read at gPtzPresets[1], slot 2, one below each of
    // those values.
    EXPECT_EQ(gServer.gPtzPresets[1].defined[2], -1);
    EXPECT_EQ(gServer.gPtzPresets[1].name[2], "Entrada");
    EXPECT_EQ(gServer.gTileOrder[0], 5);
    EXPECT_EQ(gServer.gTileOrder[1], 2);
}

// The accounts and their results as the station's check gives them; Tuesday 10 March 2026.
TEST_F(StationReaders, Accounts)
{
    ServerSetup s = ServerSetup::withCameras(2);
    ServerAccount ana = fullAccount("ANA", "SENHA1");
    ana.rights = { 27 };
    ana.anyDay = false;
    // Example: on Tuesday ANA is allowed at 12:00:59 and outside hours at 12:01:00, so the
    // period's end minute counts in full; the Wednesday check shows the period holds only on the
    // day given as 3.
    ana.periods = { { 3, 2, timeOfDay(8, 0), timeOfDay(12, 0) } };
    ServerAccount blocked = fullAccount("BETO", "X");
    blocked.blocked = true;
    ServerAccount expired = fullAccount("CAIO", "X");
    expired.expires = true;
    expired.expiryDate = "09/03/2026";
    ServerAccount today = fullAccount("DORA", "X");
    today.expires = true;
    today.expiryDate = "10/03/2026";
    ServerAccount off = fullAccount("EVA", "X");
    off.active = false;
    s.accounts = { ana, blocked, expired, today, off, fullAccount("OPERADOR", "NORV2000") };
    unpack(s);

    // The lambda captures now by reference, so each reassignment below moves the clock the
    // station's check reads.
    DateTime now { 2026, 3, 10, 12, 0, 59 };
    setAccountClock([&now] { return now; });
    struct Case {
        const char* user;
        const char* password;
        int16_t right;
        int16_t result;
    };
    // Names match case-sensitively ("ana" is unknown), and an inactive account is reported as
    // unknown rather than refused. An expiry date counts through its own day: CAIO's 9 March has
    // passed, while DORA's 10 March still lets her in.
    const Case cases[] = {
        { "ANA", "SENHA1", 27, AccountAllowed },
        { "ANA", "SENHA2", 27, AccountWrongPassword },
        { "ana", "SENHA1", 27, AccountUnknownUser },
        { "ANA", "SENHA1", 14, AccountRightMissing },
        { "BETO", "X", 0, AccountBlocked },
        { "CAIO", "X", 0, AccountExpired },
        { "DORA", "X", 27, AccountAllowed },
        { "EVA", "X", 0, AccountUnknownUser },
        { "OPERADOR", "NORV2000", 27, AccountAllowed },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            qzCheckUserAccount(AccountLogonMode, AccountMessageNone, c.right, c.user, c.password), c.result)
            << c.user << " " << c.password;

    now = { 2026, 3, 10, 12, 1, 0 }; // past the second period's end
    EXPECT_EQ(
        qzCheckUserAccount(AccountLogonMode, AccountMessageNone, 27, "ANA", "SENHA1"), AccountOutsideHours);
    now = { 2026, 3, 11, 9, 0, 0 }; // Wednesday
    EXPECT_EQ(
        qzCheckUserAccount(AccountLogonMode, AccountMessageNone, 27, "ANA", "SENHA1"), AccountOutsideHours);
    now = { 2026, 3, 14, 23, 59, 59 }; // the demonstration account, any day until 23:59
    EXPECT_EQ(
        qzCheckUserAccount(AccountLogonMode, AccountMessageNone, 27, "OPERADOR", "NORV2000"), AccountAllowed);
}

// Hostile archives made with the server's zip writer are refused by the station for what they are.
TEST_F(StationReaders, HostileArchivesRefused)
{
    // Sixteen bytes of content; these cases test the names and kinds of entries, not their data.
    const Bytes data(16, 'x');
    struct Case {
        const char* what;
        std::vector<NamedFile> files;
        std::optional<ZipStatus> status; // none: the archive does not even open
    };
    // A name given twice goes through zipFiles' renaming, and the station refuses to open that
    // archive at all. Names that differ only in case do open, then fail at extraction as
    // duplicates. The account-file entry is sized one byte past 34 + 646 * 1000 bytes.
    const Case cases[] = {
        { "a name given twice", { { "NORV.SYS", data }, { "NORV.SYS", data } }, std::nullopt },
        { "names that differ in case", { { "NORV.SYS", data }, { "norv.sys", data } }, ZipStatus::Duplicate },
        { "a link", { { "NORV.SYS", Bytes { '/', 'e', 't', 'c' }, true } }, ZipStatus::SpecialEntry },
        { "a way up", { { "../NORV.SYS", data } }, ZipStatus::UnsafeName },
        { "an absolute path", { { "/tmp/NORV.SYS", data } }, ZipStatus::UnsafeName },
        { "a drive letter", { { "C:NORV.SYS", data } }, ZipStatus::UnsafeName },
        { "a folder", { { "SUB\\NORV.SYS", data } }, ZipStatus::UnsafeName },
        { "an account file over its cap", { { "NORV_CTA.SYS", Bytes(34 + 646 * 1000 + 1, 0) } },
            ZipStatus::TooLarge },
    };
    for (const Case& c : cases) {
        const auto zip = zipFiles(c.files);
        ASSERT_TRUE(zip) << c.what;
        ZipReader reader;
        // open must succeed exactly when a status is expected; only then is extract run and its
        // status compared.
        ASSERT_EQ(reader.open(*zip), c.status.has_value()) << c.what;
        if (c.status) {
            EXPECT_EQ(
                reader.extract(temp.path(), snapshotArchiveRules(), snapshotTotalCap()).status, c.status)
                << c.what;
        }
    }
}

} // namespace
} // namespace qz::peers
