// The recording folders of the drives and a folder's camera list.
#include "viewer/ImageFolders.h"

#include "RecordingFixture.h"
#include "shared/recfiles/ViewFile.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

namespace qz::viewer {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

TEST(ImageFolders, FoldersOfEveryDriveInDriveOrder)
{
    TempDir dir;
    const fs::path c = dir.path() / "c", d = dir.path() / "d", e = dir.path() / "e", f = dir.path() / "f";
    fs::create_directories(c / "ZARUZUDU" / "estacao2");
    fs::create_directories(c / "ZARUZUDU" / "Estacao1");
    test::writeBytes(c / "ZARUZUDU" / "IMG_000000001_40242.HRR", {}); // a file is no folder
    fs::create_directories(d / "zaruzudu" / "B[1]");
    fs::create_directories(d / "zaruzudu" / "Portão");
    fs::create_directories(f / "OTHER");
    // e is mapped to a folder that does not exist
    Paths paths(PathSettings { dir.path(), dir.path(), { { 'D', d }, { 'C', c }, { 'E', e }, { 'F', f } } });

    const auto folders = qzFillImageFolders(paths);
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0].display, "C:\\ZARUZUDU\\ESTACAO1");
    EXPECT_EQ(folders[0].path, c / "ZARUZUDU" / "Estacao1");
    EXPECT_EQ(folders[1].display, "C:\\ZARUZUDU\\ESTACAO2");
    EXPECT_EQ(folders[1].path, c / "ZARUZUDU" / "estacao2");
    EXPECT_EQ(folders[2].display, "D:\\ZARUZUDU\\B[1]");
    EXPECT_EQ(folders[2].path, d / "zaruzudu" / "B[1]");
    EXPECT_EQ(folders[3].display, "D:\\ZARUZUDU\\PORTÃO");

    EXPECT_TRUE(qzFillImageFolders(Paths(PathSettings { dir.path(), dir.path(), { { 'E', e } } })).empty());

    const auto chosen = imageFolderEntry(paths, d / "zaruzudu" / "Portão");
    EXPECT_EQ(chosen.display, "D:\\ZARUZUDU\\PORTÃO");
    EXPECT_EQ(chosen.path, d / "zaruzudu" / "Portão");
}

TEST(CameraList, WithoutViewFileEveryCameraInItsRow)
{
    TempDir dir;
    const auto list = loadCameraList(dir.path());
    for (int n = 1; n <= 32; ++n) {
        EXPECT_EQ(list.order[static_cast<size_t>(n - 1)], n);
        EXPECT_EQ(list.names[static_cast<size_t>(n - 1)], "CÂMERA " + std::to_string(n));
    }
}

TEST(CameraList, OrderAndNamesFromTheViewFile)
{
    TempDir dir;
    ViewFileRecord v;
    for (int i = 0; i < 32; ++i)
        v.tileOrder[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    v.tileOrder[0] = 3, v.tileOrder[1] = 1, v.tileOrder[2] = 2;
    v.cameraNames[2] = "  PORT\xC3O  ";
    const auto bytes = v.encode();
    test::writeBytes(dir.path() / "VIEW.SYS", { bytes.begin(), bytes.end() });
    const auto list = loadCameraList(dir.path());
    EXPECT_EQ(list.order[0], 3);
    EXPECT_EQ(list.order[1], 1);
    EXPECT_EQ(list.order[3], 4);
    EXPECT_EQ(list.names[2], "PORTÃO");
    EXPECT_EQ(list.names[0], "");
}

TEST(CameraList, DamagedViewFilesFallBackWhereTheyCannotBeUsed)
{
    struct Case {
        std::vector<uint8_t> orderBytes; // the file's first bytes; names follow when long enough
        bool withNames;
        std::array<uint8_t, 5> firstRows;
    };
    const Case cases[] = {
        { { 0, 33, 255, 4, 5 }, true, { 1, 2, 3, 4, 5 } }, // out of range: the lowest cameras not shown
        { { 7, 7, 7, 1, 2 }, true, { 7, 3, 4, 1, 2 } }, // repeats
        { { 9, 8 }, false, { 9, 8, 1, 2, 3 } }, // short file: the rest by default
        { {}, false, { 1, 2, 3, 4, 5 } }, // empty file
    };
    for (const auto& k : cases) {
        TempDir dir;
        std::vector<uint8_t> bytes = k.orderBytes;
        if (k.withNames) {
            bytes.resize(32, 0);
            ViewFileRecord v;
            v.cameraNames[0] = "ENTRADA";
            const auto full = v.encode();
            bytes.insert(bytes.end(), full.begin() + 32, full.begin() + 32 + 60 + 30); // name 2 cut
        }
        test::writeBytes(dir.path() / "VIEW.SYS", bytes);
        const auto list = loadCameraList(dir.path());
        for (size_t r = 0; r < 5; ++r)
            EXPECT_EQ(list.order[r], k.firstRows[r]) << r;
        std::array<bool, 33> seen {};
        for (uint8_t cam : list.order) {
            ASSERT_TRUE(cam >= 1 && cam <= 32);
            EXPECT_FALSE(seen[cam]) << int(cam);
            seen[cam] = true;
        }
        EXPECT_EQ(list.names[0], k.withNames ? "ENTRADA" : "CÂMERA 1");
        EXPECT_EQ(list.names[1], "CÂMERA 2"); // cut short: the default
    }
}

// What may stand in VIEW.SYS's place besides a file: each is damaged, and the folder lists its
// cameras as without the file, at once, with no wait on a FIFO and no read past the record.
TEST(CameraList, SpecialFilesInPlaceOfTheViewFileGiveTheDefaults)
{
    const CameraList defaults = defaultCameraList();
    for (const test::SpecialFile kind : test::kSpecialFiles) {
        SCOPED_TRACE(test::specialFileName(kind));
        TempDir dir;
        const auto file = dir.path() / "VIEW.SYS";
        ASSERT_TRUE(test::makeSpecialFile(file, kind));
        CameraList list;
        EXPECT_TRUE(test::returnsUnaided(file, kind, [&] { list = loadCameraList(dir.path()); }));
        EXPECT_EQ(list.order, defaults.order);
        EXPECT_EQ(list.names, defaults.names);
    }
}

} // namespace
} // namespace qz::viewer
