/*
 * Tests ZipReader, which opens an archive held in memory and writes into a folder only the entries
 * named in a rule list, each entry capped and all of them under a total. The archives come from
 * ZipBuilder, including hostile ones that a zip library would refuse to write. The tests check
 * several things. Names match in any case but are written in the rule's spelling. A refused
 * archive leaves nothing written. The caps hold even when headers lie. A head rule keeps only the
 * first bytes. Existing files and links are never written through. One reader recovers from each
 * refused archive. extract() opens and extracts in one step.
 */
#include "platform/zip/ZipReader.h"

#include "platform/TempDir.h"
#include "platform/zip/ZipBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qz {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ZipBuilder;
using test::ZipBuilderEntry;

// Both names are capped at 100 bytes, and files are written under exactly this spelling.
const std::array<ZipEntryRule, 2> kRules { { { "NORV.SYS", 100 }, { "qzTemp1.TMP", 100 } } };

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Sorted, so comparisons do not depend on the order the directory lists its entries.
std::vector<std::string> folderNames(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The default total of 1000 lies above both 100-byte caps, so only the per-entry caps apply unless
// a test lowers it.
ZipExtractResult extract(const std::vector<uint8_t>& archive, const fs::path& dir, uint64_t total = 1000)
{
    ZipReader zip;
    // A failed open is reported as Unreadable, with the other fields empty.
    if (!zip.open(archive)) return { ZipStatus::Unreadable, {}, {} };
    return zip.extract(dir, kRules, total);
}

TEST(ZipReader, ExtractsOnlyExpectedNamesUnderTheirOwnSpelling)
{
    TempDir dir;
    // Both expected names are given in the wrong case, one deflated and one stored. README.TXT has
    // no rule, so it is skipped without failing the extraction.
    const auto archive = ZipBuilder()
                             .add("norv.sys", "config", true)
                             .add("QZTEMP1.tmp", "state", false)
                             .add("README.TXT", "not wanted")
                             .build();
    const ZipExtractResult r = extract(archive, dir.path());
    ASSERT_EQ(r.status, ZipStatus::Ok);
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string> { "NORV.SYS", "qzTemp1.TMP" }));
    EXPECT_EQ(readFile(dir / "NORV.SYS"), "config");
    EXPECT_EQ(readFile(dir / "qzTemp1.TMP"), "state");
}

TEST(ZipReader, OpenRefusesWhatIsNotAnArchive)
{
    ZipReader zip;
    EXPECT_FALSE(zip.open({}));
    const std::vector<uint8_t> junk(64, 'x');
    EXPECT_FALSE(zip.open(junk));
    auto archive = ZipBuilder().add("NORV.SYS", "x").build();
    // The end record here is 22 bytes, as it has no comment; removing its last 5 leaves it
    // incomplete.
    archive.erase(archive.end() - 5, archive.end()); // end record cut off
    EXPECT_FALSE(zip.open(archive));
    TempDir dir;
    // After a failed open, extract reports NotOpen.
    EXPECT_EQ(zip.extract(dir.path(), kRules, 1000).status, ZipStatus::NotOpen);
}

// Any entry that is not one plain flat file refuses the whole archive, even when its name is not
// one that would be extracted, and nothing is written.
TEST(ZipReader, RefusesHostileEntriesAndWritesNothing)
{
    struct Case {
        const char* what;
        ZipBuilderEntry entry;
        ZipStatus status;
    };
    // Each case follows a good NORV.SYS with one bad entry. Even with a valid entry first, nothing
    // may be written. The duplicate case repeats NORV.SYS in a different case; flag 1 marks an
    // entry as encrypted.
    const std::vector<Case> cases {
        { "parent", { "..", { 'x' } }, ZipStatus::UnsafeName },
        { "climbing path", { "../NORV.SYS", { 'x' } }, ZipStatus::UnsafeName },
        { "sub-folder", { "SYSTEM/NORV.SYS", { 'x' } }, ZipStatus::UnsafeName },
        { "backslash path", { "..\\NORV.SYS", { 'x' } }, ZipStatus::UnsafeName },
        { "absolute", { "/tmp/NORV.SYS", { 'x' } }, ZipStatus::UnsafeName },
        { "drive letter", { "C:NORV.SYS", { 'x' } }, ZipStatus::UnsafeName },
        { "folder entry", { "TEMP/", {} }, ZipStatus::UnsafeName },
        { "control character", { "NORV\n.SYS", { 'x' } }, ZipStatus::UnsafeName },
        { "empty name", { "", { 'x' } }, ZipStatus::UnsafeName },
        { "link", { "NORV.SYS", { '/', 'e', 't', 'c' }, false, 0120777 }, ZipStatus::SpecialEntry },
        { "folder by its mode", { "DATA", {}, false, 040755 }, ZipStatus::SpecialEntry },
        { "fifo", { "OTHER", {}, false, 010644 }, ZipStatus::SpecialEntry },
        { "duplicate in another case", { "norv.SYS", { 'y' } }, ZipStatus::Duplicate },
        { "encrypted", { "qzTemp1.TMP", { 'x' }, false, 0100644, 1 }, ZipStatus::Encrypted },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto archive = ZipBuilder().add("NORV.SYS", "good").add(c.entry).build();
        ZipReader zip;
        if (!zip.open(archive)) continue; // refused even earlier: as good
        const ZipExtractResult r = zip.extract(dir.path(), kRules, 1000);
        EXPECT_EQ(r.status, c.status);
        // The refusal must leave the result's list empty as well as the folder.
        EXPECT_TRUE(r.extracted.empty());
        EXPECT_TRUE(folderNames(dir.path()).empty());
    }
}

TEST(ZipReader, CapsEachEntryAndTheTotal)
{
    TempDir dir;
    const std::vector<uint8_t> hundred(100, 'a');
    const std::vector<uint8_t> tooMany(101, 'a');
    // Exactly 100 bytes passes the cap of 100.
    EXPECT_EQ(extract(ZipBuilder().add("NORV.SYS", hundred).build(), dir.path()).status, ZipStatus::Ok);
    // Removed so the next extraction can create the file new; an existing file there would fail
    // the write.
    fs::remove(dir / "NORV.SYS");

    EXPECT_EQ(extract(ZipBuilder().add("NORV.SYS", tooMany).build(), dir.path()).status, ZipStatus::TooLarge);
    // Headers that claim less than the data hold do not get more than the cap through.
    ZipBuilderEntry lying { "NORV.SYS", std::vector<uint8_t>(5000, 'b') };
    lying.declaredSize = 10;
    EXPECT_NE(extract(ZipBuilder().add(lying).build(), dir.path()).status, ZipStatus::Ok);
    lying.deflate = false;
    EXPECT_NE(extract(ZipBuilder().add(lying).build(), dir.path()).status, ZipStatus::Ok);

    const auto both = ZipBuilder().add("NORV.SYS", hundred).add("qzTemp1.TMP", hundred).build();
    // 100 + 100 = 200 is over 199, and nothing is written. A total of 200 passes, so the limit is
    // inclusive.
    EXPECT_EQ(extract(both, dir.path(), 199).status, ZipStatus::TotalTooLarge);
    EXPECT_TRUE(folderNames(dir.path()).empty());
    EXPECT_EQ(extract(both, dir.path(), 200).status, ZipStatus::Ok);
}

// A caller that reads only the head of a file takes a longer entry cut to its cap; what fits is
// still read whole and checked.
TEST(ZipReader, AHeadRuleKeepsTheFirstBytesOfALongerEntry)
{
    // The third field marks a head rule.
    const std::array<ZipEntryRule, 1> head { { { "NORV.SYS", 100, true } } };
    std::vector<uint8_t> long1M(1 << 20);
    // Bytes cycle through 0 to 250, so the kept head can be compared byte by byte with the data.
    for (std::size_t i = 0; i < long1M.size(); ++i)
        long1M[i] = static_cast<uint8_t>(i % 251);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool deflate;
    };
    const std::vector<Case> cases {
        { "one byte longer", std::vector<uint8_t>(long1M.begin(), long1M.begin() + 101), true },
        { "a mebibyte, deflated", long1M, true },
        { "a mebibyte, stored", long1M, false },
        { "exactly the cap", std::vector<uint8_t>(long1M.begin(), long1M.begin() + 100), true },
        { "shorter", std::vector<uint8_t>(long1M.begin(), long1M.begin() + 7), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ZipReader zip;
        ASSERT_TRUE(zip.open(ZipBuilder().add("NORV.SYS", c.data, c.deflate).build()));
        const ZipExtractResult r = zip.extract(dir.path(), head, 1000);
        ASSERT_EQ(r.status, ZipStatus::Ok);
        const std::string kept = readFile(dir / "NORV.SYS");
        // The file keeps the first min(100, size) bytes: 101 bytes gives 100, 1 MiB gives 100, 100
        // gives 100, and 7 gives 7.
        EXPECT_EQ(kept,
            std::string(c.data.begin(), c.data.begin() + std::min<std::ptrdiff_t>(100, std::ssize(c.data))));
    }

    TempDir dir;
    ZipBuilderEntry bad { "NORV.SYS", { 'd', 'a', 't', 'a' } };
    bad.badCrc = true;
    ZipReader zip;
    ASSERT_TRUE(zip.open(ZipBuilder().add(bad).build()));
    // Four bytes fit under the cap, so they are read whole and checked, and the bad check sum
    // still refuses them.
    EXPECT_EQ(zip.extract(dir.path(), head, 1000).status, ZipStatus::Unreadable);
}

TEST(ZipReader, DamagedDataIsRefused)
{
    TempDir dir;
    ZipBuilderEntry bad { "NORV.SYS", { 'd', 'a', 't', 'a' } };
    bad.badCrc = true;
    EXPECT_EQ(extract(ZipBuilder().add(bad).build(), dir.path()).status, ZipStatus::Unreadable);
    EXPECT_TRUE(folderNames(dir.path()).empty());
}

// Files are created new: a link planted under an expected name is neither followed nor replaced,
// and what was already extracted is removed again.
TEST(ZipReader, NeverWritesThroughAnExistingFileOrLink)
{
    TempDir dir;
    TempDir outside;
    fs::create_directory(dir / "TEMP");
    {
        std::ofstream(outside / "target") << "keep";
    }
    // A link named like an expected entry, placed in the target folder and pointing outside it.
    fs::create_symlink(outside / "target", dir / "TEMP" / "qzTemp1.TMP");

    const auto archive = ZipBuilder().add("NORV.SYS", "a").add("qzTemp1.TMP", "b").build();
    // NORV.SYS is written first and then qzTemp1.TMP fails; the result names the failing entry.
    const ZipExtractResult r = extract(archive, dir / "TEMP");
    EXPECT_EQ(r.status, ZipStatus::WriteFailed);
    EXPECT_EQ(r.entry, "qzTemp1.TMP");
    EXPECT_EQ(readFile(outside / "target"), "keep");
    // The NORV.SYS already written is removed again, and the planted link stays in place.
    EXPECT_FALSE(fs::exists(dir / "TEMP" / "NORV.SYS"));
    EXPECT_TRUE(fs::is_symlink(dir / "TEMP" / "qzTemp1.TMP"));

    // The target folder is not created: extracting into a missing folder fails.
    EXPECT_EQ(extract(archive, dir / "missing").status, ZipStatus::WriteFailed);
}

// One reader kept from archive to archive: each archive it refuses, at its opening or at its
// extraction, costs only itself, and the good archive after it extracts whole.
TEST(ZipReader, ARefusedArchiveCostsOnlyItself)
{
    const auto good = ZipBuilder().add("norv.sys", "config").add("QZTEMP1.tmp", "state", false).build();
    auto cut = good;
    cut.erase(cut.end() - 5, cut.end());
    ZipBuilderEntry badCrc { "NORV.SYS", { 'd', 'a', 't', 'a' } };
    badCrc.badCrc = true;
    ZipBuilderEntry lying { "NORV.SYS", std::vector<uint8_t>(5000, 'b') };
    lying.declaredSize = 10;
    const struct {
        const char* what;
        std::vector<uint8_t> archive;
    } refused[] = {
        { "not an archive", std::vector<uint8_t>(64, 'x') },
        { "end record cut off", cut },
        { "climbing path", ZipBuilder().add("NORV.SYS", "a").add("../NORV.SYS", "x").build() },
        { "link", ZipBuilder().add({ "NORV.SYS", { '/', 'e', 't', 'c' }, false, 0120777 }).build() },
        { "encrypted", ZipBuilder().add({ "qzTemp1.TMP", { 'x' }, false, 0100644, 1 }).build() },
        { "bad check sum", ZipBuilder().add(badCrc).build() },
        { "size that lies", ZipBuilder().add(lying).build() },
        { "over the cap", ZipBuilder().add("NORV.SYS", std::vector<uint8_t>(101, 'a')).build() },
    };
    // The same reader is used for every refused archive and for the good one after it.
    ZipReader zip;
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        // Some archives are already refused at opening; the rest must fail at extraction.
        if (zip.open(r.archive)) {
            EXPECT_NE(zip.extract(dir.path(), kRules, 1000).status, ZipStatus::Ok);
        }
        EXPECT_TRUE(folderNames(dir.path()).empty());
        // The good archive must open and extract whole into the same folder, which is still empty.
        ASSERT_TRUE(zip.open(good));
        const ZipExtractResult ok = zip.extract(dir.path(), kRules, 1000);
        ASSERT_EQ(ok.status, ZipStatus::Ok);
        EXPECT_EQ(readFile(dir / "NORV.SYS"), "config");
        EXPECT_EQ(readFile(dir / "qzTemp1.TMP"), "state");
    }
}

TEST(ZipReader, FlatNames)
{
    // Dots are allowed when the name is not exactly "." or "..", and so are spaces and non-ASCII
    // letters.
    for (const char* good : { "NORV.SYS", "a", "...x", "nome com espaço" })
        EXPECT_TRUE(isFlatEntryName(good)) << good;
    // Rejected: empty, ".", "..", either slash, a drive colon, and the 0x7f control byte.
    for (const char* bad : { "", ".", "..", "a/b", "a\\b", "c:", "\x7f" })
        EXPECT_FALSE(isFlatEntryName(bad)) << bad;
}

} // namespace
} // namespace qz
