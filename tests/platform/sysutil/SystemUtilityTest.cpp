/*
 * Tests the system layer that answers Windows-style calls on this platform: disk and folder space,
 * file creation with dispositions and Windows error codes, password hashing, and facts about the
 * machine such as computer name, memory, display area and colour depth. Most areas are tested
 * twice. The C++ functions are called with an explicit Paths table, and the _qz..._Msc C routines
 * are called with drive-letter paths, which they resolve through the process-wide table.
 * ProcessTable installs that table for one test and restores the earlier one when it goes out of
 * scope. writeFile makes files of an exact size, so the sums in the space tests can be checked.
 */
#include "platform/sysutil/SystemUtility.h"
#include "platform/sysutil/qzMSC32.h"

#include "platform/TempDir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace qz {
namespace {

using test::TempDir;

// Writes exactly size bytes, so a file's size is known, for example 1000 + 24 + 7 in the
// folder-space test.
void writeFile(const fs::path& p, std::size_t size)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}

// Installs a path table for the process while a test runs.
class ProcessTable {
public:
    // setProcessPaths returns the table it replaced, which is kept so the destructor can put it
    // back.
    explicit ProcessTable(PathSettings s)
        : previous_(setProcessPaths(std::make_shared<const Paths>(std::move(s))))
    {
    }
    // Restoring the earlier table keeps one test's drive map from reaching the C routines in later
    // tests.
    ~ProcessTable() { setProcessPaths(previous_); }

private:
    std::shared_ptr<const Paths> previous_;
};

TEST(DiskSpace, MeasuresTheMappedFolderAndGivesZeroForWhatCannotBeMeasured)
{
    TempDir tmp;
    fs::create_directories(tmp / "c");
    // Two folders plus a drive map in which C maps to an existing folder and D to one that is
    // never created.
    Paths paths { PathSettings {
        tmp / "prog", tmp / "win", { { 'C', tmp / "c" }, { 'D', tmp / "absent" } } } };

    // Kind 0 gives the total and kind 1 the free space, and the drive letter is matched in either
    // case ("C:" and "c:").
    const int64_t total = diskSpace(paths, "C:", 0);
    const int64_t free = diskSpace(paths, "c:", 1);
    EXPECT_GT(total, 0);
    EXPECT_GT(free, 0);
    EXPECT_LE(free, total);

    // an unmapped letter, a mapped folder that does not exist, a kind that is neither
    for (auto [drive, kind] :
        { std::pair { "E:", 0 }, { "E:", 1 }, { "D:", 0 }, { "D:", 1 }, { "C:", 2 }, { "", 0 } })
        EXPECT_EQ(diskSpace(paths, drive, kind), 0) << drive << " kind " << kind;

    // The C routine resolves "C:" only through the process table, which maps C to the same folder,
    // so it must give the same total as the call with paths.
    ProcessTable table { PathSettings { tmp / "prog", tmp / "win", { { 'C', tmp / "c" } } } };
    EXPECT_EQ(_qzGetDiskSpace_Msc("C:", 0), total);
    EXPECT_EQ(_qzGetDiskSpace_Msc("Z:", 1), 0);
    // A null drive string gives 0.
    EXPECT_EQ(_qzGetDiskSpace_Msc(nullptr, 0), 0);
}

TEST(DirSpace, CountsRegularFilesOnlyAndFollowsNoLink)
{
    TempDir tmp;
    // The image root is created in upper case so that the later lookup in lower case shows names
    // are found in any case.
    const fs::path root = tmp / "c/ZARUZUDU";
    writeFile(root / "S1/IMG_000000001_40242.HRR", 1000);
    writeFile(root / "S1/VIEW.SYS", 24);
    writeFile(root / "S2/deep/er/x", 7);
    fs::create_directories(root / "empty");
    writeFile(tmp / "outside/big", 50000);
    fs::create_directory_symlink(root, root / "S1/loop"); // a loop back up
    fs::create_directory_symlink(tmp / "outside", root / "S2/out"); // a folder elsewhere
    fs::create_symlink(tmp / "outside/big", root / "big.lnk"); // a file elsewhere
    fs::create_symlink(tmp / "nowhere", root / "dangling");

    // 1000 + 24 + 7 = 1031. None of the four links adds anything: not the loop, the linked folder,
    // the linked 50000-byte file or the dangling link. The empty folder adds 0.
    EXPECT_EQ(dirSpace(root), 1031);
    // The second argument leaves that folder out: 1031 minus S1's 1000 + 24 is 7.
    EXPECT_EQ(dirSpace(root, root / "S1"), 7); // what lies outside one folder
    // 1031 minus the 7 bytes under S2/deep gives 1024.
    EXPECT_EQ(dirSpace(root, root / "S2/deep"), 1024);
    EXPECT_EQ(dirSpace(root / "empty"), 0);
    EXPECT_EQ(dirSpace(tmp / "missing"), 0);
    EXPECT_EQ(dirSpace(root / "S1/VIEW.SYS"), 0); // a file is not a folder

    ProcessTable table { PathSettings { tmp / "prog", tmp / "win", { { 'C', tmp / "c" } } } };
    // The drive path resolves through the process table to root/S1 in any case: 1000 + 24 = 1024.
    EXPECT_EQ(_qzGetDirSpace_Msc("C:\\zaruzudu\\s1"), 1024); // names found in any case
    // A host path is measured as it stands.
    EXPECT_EQ(_qzGetDirSpace_Msc(root.c_str()), 1031);
}

// An image root, or a server's folder in it, moved to another disk and linked in its place is
// walked as the folder it stands for; links deeper down still are not.
TEST(DirSpace, FollowsALinkedRootAndTheFoldersLinkedDirectlyInIt)
{
    TempDir tmp;
    writeFile(tmp / "disk/root/S1/IMG_000000001_40242.HRR", 1000);
    writeFile(tmp / "disk/root/S1/open.HRR", 300);
    writeFile(tmp / "disk/s2/x", 20);
    writeFile(tmp / "disk/s2/deep/y", 3);
    writeFile(tmp / "disk/elsewhere/big", 50000);
    fs::create_directories(tmp / "c");
    fs::create_directory_symlink(tmp / "disk/root", tmp / "c/ZARUZUDU");
    fs::create_directory_symlink(tmp / "disk/s2", tmp / "disk/root/S2");
    fs::create_directory_symlink(tmp / "disk/elsewhere", tmp / "disk/s2/deep/link");
    const fs::path root = tmp / "c/ZARUZUDU";

    // Follows the linked root and S2, which is linked directly in it, but not deep/link: S1's 1000
    // + 300 plus s2's 20 + 3 gives 1323, and the 50000 bytes are left out.
    EXPECT_EQ(imageRootSpace(root), 1323);
    // Leaving S2 out: 1323 - 23 = 1300; leaving S1 out gives 1323 - 1300 = 23.
    EXPECT_EQ(imageRootSpace(root, root / "S2"), 1300);
    EXPECT_EQ(imageRootSpace(root, root / "S1"), 23);
    // A plain walk follows only the link that root itself is, so S2's 23 bytes drop out and 1300
    // is left.
    EXPECT_EQ(dirSpace(root), 1300); // a plain walk follows the folder's own link only
    EXPECT_EQ(dirSpace(root / "S2"), 23);
    // Passing open.HRR as the first option leaves its 300 bytes out, so the count is 1323 - 300 =
    // 1023. The flag is true here, walking from root, which holds S1/open.HRR. It is false walking
    // from S2, which does not hold it.
    EXPECT_EQ(folderBytes(root, { root / "S1/open.HRR", {}, nullptr, true }), (FolderBytes { 1023, true }));
    EXPECT_EQ(folderBytes(root / "S2", { root / "S1/open.HRR", {}, nullptr, true }), (FolderBytes { 23, false }));
    const std::atomic<bool> stop { true };
    // A stop flag that is already set yields an empty result: zero bytes and a false flag.
    EXPECT_EQ(folderBytes(root, { {}, {}, &stop, true }), FolderBytes {});
}

TEST(CreateFile, DispositionsAndTheErrorsTheStationShows)
{
    TempDir tmp;
    writeFile(tmp / "old.HRR", 100);
    fs::create_directories(tmp / "folder");

    struct Case {
        fs::path file;
        int32_t disposition;
        // An error of 0 means the file opens.
        int32_t error; // 0: opens
    };
    // Dispositions 1 and 4 are refused with InvalidParameter, and no file is created for them.
    const Case cases[] = {
        { tmp / "new.HRR", kCreateAlways, 0 },
        { tmp / "old.HRR", kOpenExisting, 0 },
        { tmp / "absent.HRR", kOpenExisting, winerr::FileNotFound },
        { tmp / "nofolder/x.HRR", kOpenExisting, winerr::PathNotFound },
        { tmp / "nofolder/x.HRR", kCreateAlways, winerr::PathNotFound },
        { tmp / "old.HRR/x", kCreateAlways, winerr::PathNotFound }, // a file on the way
        { tmp / "folder", kOpenExisting, winerr::AccessDenied },
        { tmp / "new2.HRR", 1, winerr::InvalidParameter },
        { tmp / "new2.HRR", 4, winerr::InvalidParameter },
    };
    for (const Case& c : cases) {
        // Starting from -7 proves that createFile writes the error even on success, where it must
        // be 0.
        int32_t error = -7;
        const int32_t fd = createFile(c.file, c.disposition, error);
        EXPECT_EQ(error, c.error) << c.file << " disposition " << c.disposition;
        // A handle is returned exactly when the error is 0.
        EXPECT_EQ(fd >= 0, c.error == 0) << c.file;
        if (fd >= 0) {
            // The C close returns 1 for a handle it closed.
            EXPECT_EQ(_qzCloseHandle_Msc(fd), 1);
        }
    }
    // A refused disposition leaves no file behind.
    EXPECT_FALSE(fs::exists(tmp / "new2.HRR"));
}

TEST(CreateFile, CreateReplacesAndOpenKeepsTheData)
{
    TempDir tmp;
    writeFile(tmp / "c/ZARUZUDU/S/IMG.HRR", 100);
    ProcessTable table { PathSettings { tmp / "prog", tmp / "win", { { 'C', tmp / "c" } } } };

    int32_t error = -1;
    // Disposition 3 opens the existing file without truncating it.
    int32_t fd = _qzCreateFile_Msc("C:\\ZARUZUDU\\S\\IMG.HRR", 3, &error);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(error, 0);
    char head[4] = {};
    // Both the read and the write succeed, so the handle is open for reading and writing.
    EXPECT_EQ(pread(fd, head, sizeof head, 0), 4); // opened for reading and writing
    EXPECT_EQ(pwrite(fd, "HEAD", 4, 0), 4);
    EXPECT_EQ(_qzCloseHandle_Msc(fd), 1);
    // Writing 4 bytes at offset 0 leaves the size at 100.
    EXPECT_EQ(fs::file_size(tmp / "c/ZARUZUDU/S/IMG.HRR"), 100u);

    // Disposition 2 truncates the existing file to 0 bytes, and the path in lower case with
    // forward slashes still finds it.
    fd = _qzCreateFile_Msc("c:/zaruzudu/s/img.hrr", 2, &error); // the existing file, in any case
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_qzCloseHandle_Msc(fd), 1);
    EXPECT_EQ(fs::file_size(tmp / "c/ZARUZUDU/S/IMG.HRR"), 0u);

    EXPECT_EQ(_qzCreateFile_Msc("Q:\\x.HRR", 2, &error), -1); // unmapped drive
    EXPECT_EQ(error, winerr::PathNotFound);
    // A UNC path resolves to no drive, so it is reported as PathNotFound like an unmapped letter.
    EXPECT_EQ(_qzCreateFile_Msc("\\\\server\\share\\x.HRR", 2, &error), -1);
    EXPECT_EQ(error, winerr::PathNotFound);
    // A control character in a name gives InvalidName, not PathNotFound.
    EXPECT_EQ(_qzCreateFile_Msc("C:\\bad\x01name", 2, &error), -1);
    EXPECT_EQ(error, winerr::InvalidName);
    // Closing -1 returns 0.
    EXPECT_EQ(_qzCloseHandle_Msc(-1), 0);
}

// Rejects spaces, control characters and anything above '~'. Bytes from 0x80 up fail whether char
// is signed, through c <= ' ', or unsigned, through c > '~'.
bool printableWithoutBlanks(const std::array<char, kPasswordHashSize>& h)
{
    for (char c : h)
        if (c <= ' ' || c > '~') return false;
    return true;
}

TEST(PasswordHash, FifteenPrintableCharactersThatDependOnPasswordAndSalt)
{
    const std::string salt(kDefaultPasswordSalt);
    const auto a = hashPassword("1234", salt);
    EXPECT_EQ(a, hashPassword("1234", salt));
    // Account files keep these: a change of salt, iterations or alphabet must be deliberate.
    EXPECT_EQ(std::string(a.data(), a.size()), "7evvUKzsOafMqKR");

    // Eight passwords go in, among them the empty one, case variants, non-ASCII bytes and a long
    // one. A set of size 8 means no two of them hash alike.
    std::set<std::string> seen;
    for (const char* pw :
        { "", "1234", "1235", "12345", "senha", "SENHA", "\xE7\xE3o", "a very long password indeed" }) {
        const auto h = hashPassword(pw, salt);
        EXPECT_TRUE(printableWithoutBlanks(h)) << pw;
        seen.insert(std::string(h.data(), h.size()));
    }
    EXPECT_EQ(seen.size(), 8u);
    // The salt changes the hash.
    EXPECT_NE(hashPassword("1234", "another salt"), a);
}

TEST(PasswordHash, TheSaltIsASettingWithTheBuiltInDefault)
{
    // A missing variable and an empty one both fall back to the built-in default.
    EXPECT_EQ(passwordSaltFromEnvironment([](const char*) -> const char* { return nullptr; }),
        kDefaultPasswordSalt);
    EXPECT_EQ(
        passwordSaltFromEnvironment([](const char*) -> const char* { return ""; }), kDefaultPasswordSalt);
    // The salt is read only from NORV_PASSWORD_SALT.
    EXPECT_EQ(passwordSaltFromEnvironment([](const char* n) -> const char* {
        return std::string_view(n) == "NORV_PASSWORD_SALT" ? "site salt" : nullptr;
    }),
        "site salt");

    // the C routine writes exactly 15 characters and nothing past them
    char out[17];
    // Filling with '#' lets the checks below see exactly which bytes the routine wrote.
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(_qzCriptSenha_Msc("1234", out), 1);
    // The C routine must match hashPassword with the salt taken from the real environment.
    const std::string salt = passwordSaltFromEnvironment([](const char* n) { return std::getenv(n); });
    const auto expected = hashPassword("1234", salt);
    EXPECT_EQ(std::string(out, 15), std::string(expected.data(), expected.size()));
    // out[15] still holds '#', so no terminator is written after the 15 characters.
    EXPECT_EQ(out[15], '#');
    // A null password returns 0.
    EXPECT_EQ(_qzCriptSenha_Msc(nullptr, out), 0);
}

TEST(SystemFacts, ComputerNameMemoryResolutionAndColourDepth)
{
    char name[64];
    // The '#' fill shows that the name's terminator was written inside the 64 bytes.
    std::memset(name, '#', sizeof name);
    ASSERT_EQ(_qzGetNameComputer_Msc(name), 1);
    const char* end = static_cast<const char*>(std::memchr(name, '\0', sizeof name));
    ASSERT_NE(end, nullptr);
    EXPECT_GT(end - name, 0);
    EXPECT_EQ(std::string(name), computerName());

    // With argument 0, the routine must report more than 28 MiB of physical memory.
    EXPECT_GT(_qzGetMemoryPhysycs_Msc(0), 28LL * 1024 * 1024);

    // The station area is process state, so it is cleared before and after each change is checked.
    resetStationDisplayArea();
    EXPECT_EQ(_qzChangeResolution_Msc(1024, 768), 1);
    EXPECT_EQ(stationDisplayArea(), (DisplayArea { 1024, 768 }));
    // A zero width is refused, and the area from the last successful change stays.
    EXPECT_EQ(_qzChangeResolution_Msc(0, 768), 0);
    EXPECT_EQ(stationDisplayArea(), (DisplayArea { 1024, 768 })); // a failed change keeps the area
    resetStationDisplayArea();
    // No display mode is switched: the area must fit on the station's screen, in both directions.
    struct Screen {
        DisplayArea size;
        int16_t taken;
    };
    for (const Screen& screen : { Screen { { 1280, 1024 }, 1 }, Screen { { 1024, 768 }, 1 },
             Screen { { 1280, 720 }, 0 }, Screen { { 800, 600 }, 0 }, Screen { { 1023, 1024 }, 0 } }) {
        // The setter returns the provider it replaced, which is put back after each case.
        auto before = setScreenSizeProvider([&] { return std::optional<DisplayArea>(screen.size); });
        EXPECT_EQ(_qzChangeResolution_Msc(1024, 768), screen.taken)
            << screen.size.width << "x" << screen.size.height;
        EXPECT_EQ(stationDisplayArea().has_value(), screen.taken == 1);
        setScreenSizeProvider(before);
        resetStationDisplayArea();
    }

    EXPECT_EQ(_qzGetBitsColor_Msc(0), 24); // no GUI application: the drawing targets' depth
    // The provider answers 16 for dc 7 and 32 otherwise; the previous provider is restored
    // afterwards.
    auto previous = setColourDepthProvider([](QZ_HWND dc) { return dc == 7 ? 16 : 32; });
    EXPECT_EQ(_qzGetBitsColor_Msc(7), 16);
    EXPECT_EQ(_qzGetBitsColor_Msc(8), 32);
    setColourDepthProvider(previous);
}

} // namespace
} // namespace qz
