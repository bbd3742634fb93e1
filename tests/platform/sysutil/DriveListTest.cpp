// The drive list over a path table and a mount table built in a temporary folder.
#include "platform/sysutil/DriveList.h"
#include "platform/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qz {
namespace {

// Creates the parent folders first so the stream can open a file in a folder that does not exist
// yet; the stream is a temporary, so the text is flushed and the file closed when the statement
// ends.
void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(DriveList, KindsComeFromTheFileSystemThatHoldsEachDrivesFolder)
{
    test::TempDir dir;
    // The mount table lines and the drive table below are both built from this resolved path, so
    // each drive folder and the mount point written for it use the same spelling.
    const fs::path root = fs::canonical(dir.path());
    // "fixed/sub" has no mount line of its own, so it falls under the "/" line from /dev/sda1, and
    // the test expects drive C to come out Fixed with that device's label.
    for (const char* d : { "fixed", "usb", "net", "ram", "cd", "fixed/sub" })
        fs::create_directories(root / d);
    // Points the drive list at tables built in the temporary folder instead of the machine's own.
    MountSources sources { root / "mounts", root / "by-label", root / "block" };
    write(sources.mountTable,
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 "
            + (root / "usb").string()
            + " vfat rw 0 0\n"
              "server:/x "
            + (root / "net").string()
            + " nfs4 rw 0 0\n"
              "tmpfs "
            + (root / "ram").string()
            + " tmpfs rw 0 0\n"
              "/dev/sr0 "
            + (root / "cd").string() + " iso9660 ro 0 0\n");
    // sdb is a removable disk; sda1 carries a label.
    write(root / "sys/sdb/removable", "1\n");
    // The block-device entry for sdb1 links to sys/sdb/sdb1, whose parent holds removable = 1; the
    // test expects E, mounted from /dev/sdb1, to come out Removable.
    fs::create_directories(root / "sys/sdb/sdb1");
    fs::create_directories(sources.blockDevices);
    fs::create_directory_symlink(root / "sys/sdb/sdb1", sources.blockDevices / "sdb1");
    fs::create_directories(sources.labels);
    // The label link targets /dev/sda1, the device of the "/" line, so C gets the label DADOS.
    fs::create_symlink("/dev/sda1", sources.labels / "DADOS");

    // Z maps to a folder that is never created.
    const Paths paths({ root, root,
        parseDriveTable("C=" + (root / "fixed/sub").string() + ";E=" + (root / "usb").string()
            + ";N=" + (root / "net").string() + ";R=" + (root / "ram").string()
            + ";D=" + (root / "cd").string() + ";Z=" + (root / "missing").string()) });
    const std::vector<DriveEntry> drives = driveList(paths, sources);
    // Every letter in the drive table yields one entry, even Z, whose folder is missing.
    ASSERT_EQ(drives.size(), 6u);
    // The table lists C, E, N, R, D, Z, but the expected order is C, D, E, N, R, Z, so the list is
    // sorted by letter.
    const std::pair<char, DriveKind> expected[]
        = { { 'C', DriveKind::Fixed }, { 'D', DriveKind::CdRom }, { 'E', DriveKind::Removable },
              { 'N', DriveKind::Remote }, { 'R', DriveKind::RamDisk }, { 'Z', DriveKind::NoRootDir } };
    for (std::size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].letter, expected[i].first);
        EXPECT_EQ(drives[i].kind, expected[i].second) << drives[i].letter;
    }
    EXPECT_EQ(drives[0].label, "DADOS");
    // drives[2] is E; its device, sdb1, has no label link, so its label is empty.
    EXPECT_EQ(drives[2].label, "");
}

} // namespace
} // namespace qz
