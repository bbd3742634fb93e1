#include "platform/files/File.h"
#include "platform/files/StateFile.h"

#include "platform/TempDir.h"
#include "support/FifoOpen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s)
{
    return { s.begin(), s.end() };
}

void put(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// What a caller that refuses links, or anything but a regular file, is refused; and a read that
// asks for more than the file holds.
TEST(File, RefusesLinksFoldersAndShortReads)
{
    test::TempDir dir;
    put(dir / "plain", "0123456789");
    std::filesystem::create_symlink(dir / "plain", dir / "link");
    std::filesystem::create_directory(dir / "folder");
    const FileOptions strict { .followLinks = false, .regularOnly = true };
    const FileOptions noLinks { .followLinks = false };

    struct Case {
        const char* name;
        FileOpen how;
        FileOptions options;
        bool opens;
        int error;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "plain", FileOpen::ReadWrite, strict, true, 0 },
             { "link", FileOpen::ReadWrite, strict, false, ELOOP },
             { "link", FileOpen::Read, noLinks, false, ELOOP },
             { "link", FileOpen::Create, noLinks, false, ELOOP },
             { "link", FileOpen::CreateNew, {}, false, EEXIST }, // even when links are followed
             { "link", FileOpen::Read, {}, true, 0 },
             { "folder", FileOpen::Read, strict, false, EINVAL },
             { "folder", FileOpen::ReadWrite, {}, false, EISDIR },
             { "missing", FileOpen::Read, {}, false, ENOENT },
         }) {
        const File f = File::open(dir / c.name, c.how, c.options);
        EXPECT_EQ(f.isOpen(), c.opens) << c.name << " " << static_cast<int>(c.how);
        EXPECT_EQ(f.openError(), c.error) << c.name << " " << static_cast<int>(c.how);
    }
    // The link was not written through.
    EXPECT_EQ(readWholeFile(dir / "plain"), bytesOf("0123456789"));

    const File f = File::open(dir / "plain", FileOpen::Read, strict);
    std::array<uint8_t, 4> four {};
    EXPECT_TRUE(f.readAt(6, four));
    EXPECT_EQ(std::string(four.begin(), four.end()), "6789");
    EXPECT_FALSE(f.readAt(7, four)); // three bytes are left
    EXPECT_EQ(f.readSomeAt(7, four).bytes, 3u);
    EXPECT_EQ(f.readSomeAt(10, four).bytes, 0u);
    EXPECT_FALSE(f.readSomeAt(10, four).failed);
    EXPECT_TRUE(File::open(dir / "folder", FileOpen::Read).readSomeAt(0, four).failed);
    EXPECT_EQ(f.size(), 10u);
}

// A pipe is refused at once by a caller that takes only regular files, and not waited on.
TEST(File, RefusesAPipeWithoutWaitingForAWriter)
{
    test::TempDir dir;
    const auto pipe = dir / "pipe";
    ASSERT_TRUE(test::makeFifo(pipe));
    for (const FileOpen how : { FileOpen::Read, FileOpen::ReadWrite }) {
        File f;
        EXPECT_TRUE(
            test::returnsWithoutAWriter(pipe, [&] { f = File::open(pipe, how, { .regularOnly = true }); }));
        EXPECT_FALSE(f.isOpen()) << static_cast<int>(how);
        EXPECT_EQ(f.openError(), EINVAL) << static_cast<int>(how);
    }
    // A regular file opened the same way reads and writes as any other.
    put(dir / "plain", "0123");
    File f = File::open(dir / "plain", FileOpen::ReadWrite, { .regularOnly = true });
    EXPECT_TRUE(f.writeAt(4, bytesOf("45")));
    EXPECT_EQ(readWholeFile(dir / "plain"), bytesOf("012345"));
}

TEST(File, WritesAtPositionsAndAsWholeFiles)
{
    test::TempDir dir;
    const auto path = dir / "records";
    {
        File f = File::open(path, FileOpen::Create, { .createMode = 0600 });
        ASSERT_TRUE(f.isOpen());
        EXPECT_TRUE(f.writeAt(4, bytesOf("ab"))); // the gap reads as zeros
        EXPECT_TRUE(f.writeAt(0, bytesOf("x")));
        EXPECT_TRUE(f.close());
        EXPECT_FALSE(f.close());
    }
    EXPECT_EQ(readWholeFile(path), (std::vector<uint8_t> { 'x', 0, 0, 0, 'a', 'b' }));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Create keeps what is there; Replace empties it; Append adds at the end whatever the offset.
    EXPECT_TRUE(File::open(path, FileOpen::Create).isOpen());
    EXPECT_EQ(readWholeFile(path)->size(), 6u);
    EXPECT_TRUE(writeWholeFile(path, FileOpen::Replace, bytesOf("new")));
    EXPECT_TRUE(writeWholeFile(path, FileOpen::Append, bytesOf("+1")));
    EXPECT_EQ(readWholeFile(path), bytesOf("new+1"));
    EXPECT_FALSE(writeWholeFile(path, FileOpen::CreateNew, bytesOf("again")));
    EXPECT_EQ(readWholeFile(path), bytesOf("new+1"));
    EXPECT_FALSE(readWholeFile(dir / "missing"));

    // A file larger than one read step comes back whole.
    std::vector<uint8_t> big(10000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    EXPECT_TRUE(writeWholeFile(dir / "big", FileOpen::CreateNew, big));
    EXPECT_EQ(readWholeFile(dir / "big"), big);

    // Nothing is read or written through a file that is not open.
    File closed;
    std::array<uint8_t, 1> one {};
    EXPECT_FALSE(closed.readAt(0, one));
    EXPECT_FALSE(closed.writeAt(0, one));
    EXPECT_FALSE(closed.append(one));
    EXPECT_FALSE(closed.size());
}

// Deleting by name deletes what std::filesystem::remove deletes, with the same answers: a file or a
// link (never what it points to), an empty folder; nothing and no error for a name nothing has; an
// error for a folder that holds files, which stays.
TEST(File, RemoveFileNamedAnswersAsTheLibraryDoes)
{
    test::TempDir dir;
    put(dir / "file", "x");
    put(dir / "target", "kept");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    std::filesystem::create_directory(dir / "empty");
    std::filesystem::create_directories(dir / "full" / "inner");
    struct Case {
        const char* name;
        bool removed;
        bool error;
    };
    for (const Case c :
        { Case { "file", true, false }, Case { "link", true, false }, Case { "empty", true, false },
            Case { "missing", false, false }, Case { "full", false, true } }) {
        SCOPED_TRACE(c.name);
        std::error_code ec = std::make_error_code(std::errc::io_error); // cleared on every call
        EXPECT_EQ(removeFileNamed((dir / c.name).string(), ec), c.removed);
        EXPECT_EQ(static_cast<bool>(ec), c.error);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir / c.name)), c.error);
    }
    EXPECT_EQ(readWholeFile(dir / "target"), bytesOf("kept"));
}

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Folders the program keeps for itself: the missing ones are made for the owner alone whatever
// the umask, those that exist are left as they are, and the owner-only form also takes back an
// existing folder's bits, never through a link: a link in its place gives way to a folder.
TEST(File, FoldersForTheOwnerAlone)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "shared");
    std::filesystem::permissions(dir / "shared", std::filesystem::perms::all);
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::permissions(dir / "elsewhere", std::filesystem::perms::all);
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "link");
    put(dir / "file", "");

    const mode_t umask = ::umask(0);
    EXPECT_TRUE(createFolders(dir / "shared" / "a" / "b"));
    EXPECT_TRUE(createFolders(dir / "shared"));
    EXPECT_FALSE(createFolders(dir / "file" / "a"));
    EXPECT_TRUE(makeOwnerOnlyFolder(dir / "shared"));
    EXPECT_TRUE(makeOwnerOnlyFolder(dir / "new" / "TEMP"));
    EXPECT_TRUE(makeOwnerOnlyFolder(dir / "link"));
    EXPECT_FALSE(makeOwnerOnlyFolder(dir / "file"));
    ::umask(umask);

    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(dir / "link")));
    EXPECT_EQ(modeOf(dir / "link"), 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "file")));

    EXPECT_EQ(modeOf(dir / "shared" / "a"), 0700u);
    EXPECT_EQ(modeOf(dir / "shared" / "a" / "b"), 0700u);
    EXPECT_EQ(modeOf(dir / "shared"), 0700u);
    EXPECT_EQ(modeOf(dir / "new"), 0700u);
    EXPECT_EQ(modeOf(dir / "new" / "TEMP"), 0700u);
    EXPECT_EQ(modeOf(dir / "elsewhere"), 0777u);
}

// Emptying a folder of the owner's deletes what it holds by name, never through a link: a link in
// it (to a folder or a file) goes as a name, and a link in the folder's own place, or a folder of
// another user, is not emptied at all.
TEST(File, EmptyingAFolderFollowsNoLink)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "outside" / "deep");
    put(dir / "outside" / "a.txt", "kept");
    put(dir / "outside" / "deep" / "b.txt", "kept");
    const auto fill = [&](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "sub" / "subsub");
        put(folder / "file", "x");
        put(folder / "sub" / "subsub" / "file", "x");
        std::filesystem::create_directory_symlink(dir / "outside", folder / "folderLink");
        std::filesystem::create_directory_symlink(dir / "outside", folder / "sub" / "folderLink");
        std::filesystem::create_symlink(dir / "outside" / "a.txt", folder / "fileLink");
    };
    const auto names = [](const std::filesystem::path& folder) {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            out.insert(e.path().filename().string());
        return out;
    };

    fill(dir / "all");
    EXPECT_TRUE(emptyOwnFolder(dir / "all", true));
    EXPECT_EQ(names(dir / "all"), std::set<std::string> {});
    fill(dir / "files");
    EXPECT_TRUE(emptyOwnFolder(dir / "files", false));
    EXPECT_EQ(names(dir / "files"), std::set<std::string> { "sub" });
    EXPECT_EQ(names(dir / "files" / "sub"), (std::set<std::string> { "folderLink", "subsub" }));

    std::filesystem::create_directory_symlink(dir / "outside", dir / "TEMP");
    EXPECT_FALSE(emptyOwnFolder(dir / "TEMP", true));
    EXPECT_FALSE(emptyOwnFolder(dir / "missing", true));
    EXPECT_EQ(names(dir / "outside"), (std::set<std::string> { "a.txt", "deep" }));
    EXPECT_EQ(names(dir / "outside" / "deep"), std::set<std::string> { "b.txt" });
}

// Another user's folder in the place of one the program keeps for itself is neither taken over nor
// emptied. Needs root, to give the folder away.
TEST(File, AnotherUsersFolderIsNeitherTakenNorEmptied)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    test::TempDir dir;
    std::filesystem::create_directory(dir / "TEMP");
    put(dir / "TEMP" / "theirs", "kept");
    std::filesystem::permissions(dir / "TEMP", std::filesystem::perms::all);
    ASSERT_EQ(::chown((dir / "TEMP").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(makeOwnerOnlyFolder(dir / "TEMP"));
    EXPECT_FALSE(emptyOwnFolder(dir / "TEMP", true));
    EXPECT_EQ(modeOf(dir / "TEMP"), 0777u);
    EXPECT_TRUE(std::filesystem::exists(dir / "TEMP" / "theirs"));
}

// A state file longer than its format is refused, and never read past that size; its copy
// replaces what stands at the target (a link there is replaced, not written through) and copies
// no file outside its bounds.
TEST(StateFile, BoundedReadsAndCopies)
{
    test::TempDir dir;
    put(dir / "record", "0123456789");
    EXPECT_TRUE(File::open(dir / "record", FileOpen::Read, stateFileOptions(10)).isOpen());
    const File tooLong = File::open(dir / "record", FileOpen::Read, stateFileOptions(9));
    EXPECT_FALSE(tooLong.isOpen());
    EXPECT_EQ(tooLong.openError(), EFBIG);
    EXPECT_FALSE(readWholeFile(dir / "record", stateFileOptions(9)));
    EXPECT_TRUE(isStateFile(dir / "record", { 1, 10 }));
    EXPECT_FALSE(isStateFile(dir / "record", { 11, 20 }));
    EXPECT_FALSE(isStateFile(dir / "record", { 0, 9 }));

    std::filesystem::create_directory(dir / "backup");
    put(dir / "elsewhere", "kept");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "backup" / "record");
    EXPECT_TRUE(copyStateFile(dir / "record", dir / "backup" / "record", { 1, 10 }));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "backup" / "record"));
    EXPECT_EQ(readWholeFile(dir / "backup" / "record"), bytesOf("0123456789"));
    EXPECT_EQ(readWholeFile(dir / "elsewhere"), bytesOf("kept"));

    put(dir / "record", "01234567890");
    EXPECT_FALSE(copyStateFile(dir / "record", dir / "backup" / "record", { 1, 10 }));
    EXPECT_EQ(readWholeFile(dir / "backup" / "record"), bytesOf("0123456789"));
    std::filesystem::create_symlink(dir / "elsewhere", dir / "link");
    EXPECT_FALSE(copyStateFile(dir / "link", dir / "backup" / "link", { 0, 10 }));
    EXPECT_FALSE(std::filesystem::exists(dir / "backup" / "link"));
}

} // namespace
} // namespace qz
