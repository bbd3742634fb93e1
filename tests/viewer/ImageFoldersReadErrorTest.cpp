// A folder whose reading fails part way (a failing disk, a share that went away) while start-up
// lists the recording folders. The failure is brought about at the C library: this program's
// readdir stands in front of the system's and fails in the one folder the test names, after
// its first entry.
#include "viewer/ImageFolders.h"

#include "RecordingFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

struct FailingFolder {
    bool armed = false;
    dev_t device = 0;
    ino_t inode = 0;
    int entriesGiven = 0;
};
FailingFolder gFailing;

bool isFailingFolder(DIR* dir)
{
    struct stat st { };
    return gFailing.armed && ::fstat(::dirfd(dir), &st) == 0 && st.st_dev == gFailing.device
        && st.st_ino == gFailing.inode;
}

} // namespace

extern "C" dirent* readdir(DIR* dir)
{
    using Readdir = dirent* (*)(DIR*);
    static const auto next = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
    if (isFailingFolder(dir) && gFailing.entriesGiven > 0) {
        errno = EIO;
        return nullptr;
    }
    dirent* entry = next(dir);
    if (entry && isFailingFolder(dir) && std::string_view(entry->d_name) != "."
        && std::string_view(entry->d_name) != "..")
        ++gFailing.entriesGiven;
    return entry;
}

namespace qz::viewer {
namespace {

namespace fs = std::filesystem;

TEST(ImageFolders, AFolderThatFailsPartWayListsWhatWasReadAndTheNextDrive)
{
    test::TempDir dir;
    const fs::path c = dir.path() / "c", d = dir.path() / "d";
    for (const char* name : { "A", "B", "C" })
        fs::create_directories(c / "ZARUZUDU" / name);
    fs::create_directories(d / "ZARUZUDU" / "Estacao");
    struct stat st { };
    ASSERT_EQ(::stat((c / "ZARUZUDU").c_str(), &st), 0);
    gFailing = { true, st.st_dev, st.st_ino, 0 };

    std::vector<ImageFolder> folders;
    EXPECT_NO_THROW(folders
        = qzFillImageFolders(Paths(PathSettings { dir.path(), dir.path(), { { 'C', c }, { 'D', d } } })));
    gFailing.armed = false;
    EXPECT_EQ(gFailing.entriesGiven, 1); // the failure came where the test meant it to
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].display.rfind("C:\\ZARUZUDU\\", 0), 0u) << folders[0].display;
    EXPECT_EQ(folders[1].display, "D:\\ZARUZUDU\\ESTACAO");
}

} // namespace
} // namespace qz::viewer
