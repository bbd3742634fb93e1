/*
 * Tests how Windows-style paths map onto Linux folders. It covers parsing a drive table from text,
 * deriving settings from environment variables, creating default folders, and translating drive
 * and program-relative paths with '..' clamped. It also covers case-insensitive lookup in
 * Windows-1252, turning Linux paths back into drive form, rejecting unsafe names, and the
 * Windows-1252/UTF-8 conversions underneath. Variables come from an in-memory map and disk work
 * happens in temporary folders, so no test reads the real environment or home.
 */
#include "platform/paths/Paths.h"
#include "platform/paths/Cp1252.h"

#include "platform/TempDir.h"

#include <gtest/gtest.h>
#include <map>

namespace qz {
namespace {

using test::TempDir;

// Builds an EnvLookup over a private copy of vars held by a shared_ptr, so the returned c_str
// pointers stay valid while the lookup lives, even after the caller's map is gone. An absent name
// yields nullptr.
EnvLookup envOf(const std::map<std::string, std::string>& vars)
{
    auto copy = std::make_shared<std::map<std::string, std::string>>(vars);
    return [copy](const char* name) -> const char* {
        auto it = copy->find(name);
        return it == copy->end() ? nullptr : it->second.c_str();
    };
}

TEST(DriveTable, ParsesLettersAndSkipsMalformedItems)
{
    struct Case {
        const char* text;
        DriveTable expected;
    };
    // Traced: ' c = /data/c ; ' gives C → /data/c, so letters are upper-cased and spaces and an
    // empty trailing item are ignored. 'E=/b/./x/..' normalises to /b, and 'C=/first;C=/second'
    // keeps the later entry.
    const Case cases[] = {
        { "C=/data/c;D=/mnt/d", { { 'C', "/data/c" }, { 'D', "/mnt/d" } } },
        { " c = /data/c ; ", { { 'C', "/data/c" } } },
        { "C:=/data/c", { { 'C', "/data/c" } } },
        { "C=/a/;E=/b/./x/..", { { 'C', "/a" }, { 'E', "/b" } } },
        { "C=/first;C=/second", { { 'C', "/second" } } },
        // relative folder, two letters, digit, no letter, no '=', empty folder
        { "C=rel/dir;CD=/x;1=/x;=/x;D/x;E=", {} },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDriveTable(c.text), c.expected) << c.text;
}

TEST(PathSettings, DefaultsLieUnderTheDataFolderAndTheEnvironmentOverrides)
{
    // With only HOME set, everything sits under HOME/.local/share: the Windows folder inside the
    // program folder and drive C under its drives/C.
    auto s = pathSettingsFromEnvironment(envOf({ { "HOME", "/home/op" } }));
    EXPECT_EQ(s.programDir, "/home/op/.local/share/norv");
    EXPECT_EQ(s.windowsDir, "/home/op/.local/share/norv/WINDOWS");
    EXPECT_EQ(s.drives, (DriveTable { { 'C', "/home/op/.local/share/norv/drives/C" } }));

    // XDG_DATA_HOME, when set, replaces HOME/.local/share as the base.
    s = pathSettingsFromEnvironment(envOf({ { "HOME", "/home/op" }, { "XDG_DATA_HOME", "/xdg" } }));
    EXPECT_EQ(s.programDir, "/xdg/norv");

    s = pathSettingsFromEnvironment(envOf({ { "HOME", "/home/op" }, { "NORV_HOME", "/opt/norv/" },
        { "NORV_WINDIR", "/opt/win" }, { "NORV_DRIVES", "D=/mnt/d" } }));
    // The trailing slash given in NORV_HOME is dropped.
    EXPECT_EQ(s.programDir, "/opt/norv");
    EXPECT_EQ(s.windowsDir, "/opt/win");
    // A table given by the environment is the whole table: no default C beside it.
    EXPECT_EQ(s.drives, (DriveTable { { 'D', "/mnt/d" } }));

    // A program folder given alone is a sandbox: the Windows folder and drive C lie inside it.
    s = pathSettingsFromEnvironment(envOf({ { "HOME", "/home/op" }, { "NORV_HOME", "/opt/norv" } }));
    EXPECT_EQ(s.windowsDir, "/opt/norv/WINDOWS");
    EXPECT_EQ(s.drives, (DriveTable { { 'C', "/opt/norv/drives/C" } }));
}

TEST(PathSettings, FreshInstallCreatesItsFoldersButNotTheOnesItIsGiven)
{
    TempDir home;
    // Only HOME is set, so the defaults apply and the system, Windows and C folders are created on
    // disk.
    Paths p = Paths::fromEnvironment(envOf({ { "HOME", home.path().string() } }));
    EXPECT_TRUE(fs::is_directory(p.systemDir()));
    EXPECT_TRUE(fs::is_directory(p.windowsDir()));
    ASSERT_TRUE(p.driveRoot('C'));
    EXPECT_TRUE(fs::is_directory(*p.driveRoot('C')));
    EXPECT_EQ(p.programDir(), home / ".local/share/norv");
    // The backup folder lies inside the Windows folder, and the temp folder directly in the
    // program folder.
    EXPECT_EQ(p.backupDir(), home / ".local/share/norv/WINDOWS/REDUVIVO");
    EXPECT_EQ(p.tempDir(), home / ".local/share/norv/TEMP");

    TempDir other;
    Paths q = Paths::fromEnvironment(
        envOf({ { "HOME", other.path().string() }, { "NORV_DRIVES", "E=" + (other / "absent").string() } }));
    // A drive folder named by NORV_DRIVES is not created when missing, yet its letter is still
    // listed.
    EXPECT_FALSE(fs::exists(other / "absent"));
    EXPECT_EQ(q.driveLetters(), std::vector<char> { 'E' });
}

class Translation : public ::testing::Test {
protected:
    TempDir tmp;
    // Program folder prog, Windows folder win and drives C and D, all inside a fresh temporary
    // folder for each test.
    Paths paths { PathSettings { tmp / "prog", tmp / "win", { { 'C', tmp / "c" }, { 'D', tmp / "d" } } } };
};

TEST_F(Translation, WindowsPathsLandInTheirFolders)
{
    struct Case {
        const char* windows;
        std::optional<fs::path> expected;
    };
    // Backslash and slash both separate, and a leading separator still means the program folder.
    // Repeated separators and '.' vanish, and a bare 'C:' is the drive root. Traced:
    // 'C:\ZARUZUDU\..\..\d\y' climbs to the C root, stops there, then descends to c/d/y and never
    // reaches drive d.
    const Case cases[] = {
        { "SYSTEM\\RUDAV.SYS", tmp / "prog/SYSTEM/RUDAV.SYS" },
        { "\\SYSTEM\\NORV_SD1.SYS", tmp / "prog/SYSTEM/NORV_SD1.SYS" },
        { "TEMP/qzZipTmp.ZIP", tmp / "prog/TEMP/qzZipTmp.ZIP" },
        { "C:\\ZARUZUDU\\X\\IMG_000000001_40242.HRR", tmp / "c/ZARUZUDU/X/IMG_000000001_40242.HRR" },
        { "c:/ZARUZUDU\\\\X\\.\\", tmp / "c/ZARUZUDU/X" },
        { "D:\\ZARUZUDU\\IMG_*.HRR", tmp / "d/ZARUZUDU/IMG_*.HRR" },
        { "C:", tmp / "c" },
        // ".." never climbs above the drive root or the program folder
        { "C:\\..\\..\\etc\\passwd", tmp / "c/etc/passwd" },
        { "SYSTEM\\..\\..\\..\\x", tmp / "prog/x" },
        { "C:\\ZARUZUDU\\..\\..\\d\\y", tmp / "c/d/y" },
        // unmapped drive, network share, characters a name cannot hold
        { "E:\\x", std::nullopt },
        { "\\\\server\\share\\x", std::nullopt },
        { "C:\\a:b", std::nullopt },
        { "C:\\a\tb", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths.translate(c.windows), c.expected) << c.windows;

    EXPECT_EQ(paths.onDrive('d', "\\ZARUZUDU\\Servidor 1"), tmp / "d/ZARUZUDU/Servidor 1");
    EXPECT_EQ(paths.onDrive('Q', "\\ZARUZUDU"), std::nullopt);
    // driveRoot accepts 'C:' and 'd:\' but refuses a letter followed by anything else.
    EXPECT_EQ(paths.driveRoot("C:"), tmp / "c");
    EXPECT_EQ(paths.driveRoot("d:\\"), tmp / "d");
    EXPECT_EQ(paths.driveRoot("C:x"), std::nullopt);
}

TEST_F(Translation, ExistingNamesAreFoundWithoutRegardToCase)
{
    const fs::path station = tmp / "c/ZARUZUDU/Estação1"; // UTF-8 on disk
    fs::create_directories(station);
    // Windows-1252 upper case, as the viewer lists folders
    EXPECT_EQ(paths.translate("C:\\zaruzudu\\ESTA\xC7\xC3O1\\IMG_1.HRR"), station / "IMG_1.HRR");

    // an exact match wins over another case of the same name
    fs::create_directories(tmp / "c/abc");
    fs::create_directories(tmp / "c/ABC");
    EXPECT_EQ(paths.translate("C:\\ABC"), tmp / "c/ABC");
    EXPECT_EQ(findEntryNoCase(tmp / "c", "Abc"), tmp / "c/ABC"); // the same answer every time
    // The name is taken as Windows-1252 and matched case-insensitively against folder names stored
    // as UTF-8. That is why the 1252 bytes on the next line find the folder.
    EXPECT_EQ(findEntryNoCase(tmp / "c/ZARUZUDU", "estação1"), std::nullopt); // UTF-8 is not 1252
    EXPECT_EQ(findEntryNoCase(tmp / "c/ZARUZUDU", "esta\xE7\xE3o1"), station);
    // '..' is never returned as an entry, so a lookup cannot step out of the folder it searches.
    EXPECT_EQ(findEntryNoCase(tmp / "c/ZARUZUDU", ".."), std::nullopt);
    EXPECT_EQ(findEntryNoCase(tmp / "missing", "x"), std::nullopt);
}

TEST_F(Translation, DriveFormOfLinuxPaths)
{
    // This is the reverse of translate: the UTF-8 folder name comes back as Windows-1252 bytes,
    // joined with backslashes.
    EXPECT_EQ(paths.toDriveForm(tmp / "c/ZARUZUDU/Estação1"), "C:\\ZARUZUDU\\Esta\xE7\xE3o1");
    EXPECT_EQ(paths.toDriveForm(tmp / "c"), "C:\\");
    // The path is normalised first, so x/.. and the trailing slash vanish.
    EXPECT_EQ(paths.toDriveForm(tmp / "c/x/../y/"), "C:\\y");
    EXPECT_EQ(paths.toDriveForm(tmp / "cc/x"), std::nullopt); // a sibling that shares the prefix
    // A path under the program folder but on no drive has no drive form.
    EXPECT_EQ(paths.toDriveForm(tmp / "prog/SYSTEM"), std::nullopt);
    EXPECT_EQ(paths.toDriveForm("relative/x"), std::nullopt);

    // a drive mapped inside another: the deeper root names it
    Paths nested { PathSettings {
        tmp / "prog", tmp / "win", { { 'C', tmp / "c" }, { 'F', tmp / "c/mnt" } } } };
    // Both C and F contain this path; the longer root wins, giving F.
    EXPECT_EQ(nested.toDriveForm(tmp / "c/mnt/ZARUZUDU"), "F:\\ZARUZUDU");

    const std::string form = "D:\\ZARUZUDU\\S\xE3o Paulo";
    // Translating and then taking the drive form returns the original text, which already uses an
    // upper-case letter and backslashes.
    EXPECT_EQ(paths.toDriveForm(*paths.translate(form)), form);
}

TEST(SafeComponent, NamesFromOutsideStayInTheirFolder)
{
    // Each hostile name is empty, is made only of dots and spaces, or holds a separator, drive
    // colon, wildcard, control byte or one of <>|"?. safeJoin refuses every one.
    const char* hostile[] = { "", ".", "..", "...", " . ", "a/b", "a\\b", "C:", "/etc", "\\etc", "IMG_*.HRR",
        "a?", "a\x01", "a\x7F", "a|b", "<x>", "\"q\"" };
    for (const char* name : hostile) {
        EXPECT_FALSE(isSafeComponent(name)) << name;
        EXPECT_EQ(safeJoin("/base", name), std::nullopt) << name;
    }
    // Dots inside a name and a leading dot are allowed, as are Windows-1252 bytes above 0x7F.
    const char* fine[] = { "Servidor 1", "ESTACAO", "a..b", ".hidden", "Esta\xE7\xE3o", "x.SYS" };
    for (const char* name : fine)
        EXPECT_TRUE(isSafeComponent(name)) << name;
    // safeJoin converts the Windows-1252 component to UTF-8 for the Linux name.
    EXPECT_EQ(safeJoin("/base", "Esta\xE7\xE3o"), fs::path("/base/Estação"));
}

TEST(Cp1252, EveryByteRoundTripsAndUpperCaseFollowsTheCodePage)
{
    std::string all;
    // Bytes 1 to 255 are included; NUL is left out of the string.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(cp1252::fromUtf8(cp1252::toUtf8(all)), all);
    EXPECT_EQ(cp1252::toUtf8("\x80"), "€");
    EXPECT_EQ(cp1252::fromUtf8("€uro"), "\x80uro");
    EXPECT_EQ(cp1252::fromUtf8("中"), std::nullopt); // no form in the code page
    EXPECT_EQ(cp1252::fromUtf8("\xC3"), std::nullopt); // cut short
    EXPECT_EQ(cp1252::fromUtf8("\xC0\x80"), std::nullopt); // overlong
    // toUpper follows the code page, not only ASCII: the accented lower-case bytes map to their
    // upper-case bytes, 0xF7 is unchanged, and 0xFF and 0x9A become 0x9F and 0x8A.
    EXPECT_EQ(cp1252::toUpper("a\xE7\xE3\xF7\xFF\x9Az"), "A\xC7\xC3\xF7\x9F\x8AZ");
}

TEST(Cp1252, DecodesOneWellFormedUtf8SequenceAtATime)
{
    struct Case {
        std::string utf8;
        std::size_t length;
        char32_t cp;
    };
    // decodeUtf8 reads only the first sequence and returns its byte count, or 0 when it is
    // malformed. 'a\xC3' gives 1 because the cut-short byte after 'a' is never read.
    const Case cases[] = {
        { "a\xC3", 1, U'a' }, { "\xC3\xA7x", 2, U'ç' }, { "\xE2\x82\xAC", 3, U'€' },
        { "\xF0\x9F\x98\x80", 4, 0x1F600 }, { "\xF4\x8F\xBF\xBF", 4, 0x10FFFF }, { "", 0, 0 },
        { "\x80", 0, 0 }, // continuation byte without a lead
        { "\xC1\xBF", 0, 0 }, // overlong two-byte form
        { "\xE0\x9F\xBF", 0, 0 }, // overlong three-byte form
        { "\xF0\x8F\xBF\xBF", 0, 0 }, // overlong four-byte form
        { "\xED\xA0\x80", 0, 0 }, // surrogate
        { "\xF4\x90\x80\x80", 0, 0 }, // past U+10FFFF
        { "\xF5\x80\x80\x80", 0, 0 }, { "\xE2\x82", 0, 0 }, // cut short
        { "\xE2\x28\xAC", 0, 0 }, // broken continuation
    };
    for (const auto& c : cases) {
        char32_t cp = 0;
        EXPECT_EQ(cp1252::decodeUtf8(c.utf8, cp), c.length) << testing::PrintToString(c.utf8);
        // cp is compared only on success; the failing cases make no claim about it.
        if (c.length != 0) {
            EXPECT_EQ(cp, c.cp) << testing::PrintToString(c.utf8);
        }
    }
    // All 256 bytes, 0 included, round-trip through their code points.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(cp1252::fromCodePoint(cp1252::toCodePoint(static_cast<unsigned char>(b))), b);
    EXPECT_EQ(cp1252::fromCodePoint(0x20AC), 0x80);
    EXPECT_EQ(cp1252::fromCodePoint(0x0100), std::nullopt);
}

TEST(ProcessPaths, ATableSetForTheProcessIsTheOneItSees)
{
    auto mine = std::make_shared<const Paths>(PathSettings { "/p", "/w", { { 'C', "/c" } } });
    // setProcessPaths returns the table it replaced, which is put back at the end so later tests
    // see the process table unchanged.
    auto previous = setProcessPaths(mine);
    EXPECT_EQ(processPaths(), mine);
    setProcessPaths(previous);
}

} // namespace
} // namespace qz
