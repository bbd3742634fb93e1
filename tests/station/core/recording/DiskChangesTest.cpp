// Recording on a disk that changes under it: a file the rotation cannot delete, files deleted or
// added by hand, the file being written deleted, the recording folder moved away.
#include "RecordingFixture.h"

#include "shared/recfiles/ImageFileName.h"
#include "station/core/StationText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace qz::test {
namespace {

// Units whose older files each take 20,000 bytes (one picture), with pictures stored as they come.
class DiskChangesTest : public RecordingTest {
protected:
    static constexpr int64_t kOldFile = 20'000;

    DiskChangesTest() { stamper.addComment = false; }

    // `count` files of the day before, numbered from 1, and a quota of `quota` bytes on C.
    void olderFiles(uint32_t count, int64_t quota)
    {
        for (uint32_t n = 1; n <= count; ++n)
            writeRecordedFile(file('C', n, kDay - 1), 1, kOldFile - 10'016);
        meter.drives['C'] = { 2 * quota };
    }
    std::set<uint32_t> numbersOnC() const
    {
        std::set<uint32_t> numbers;
        for (const auto& name : listNames(folder('C')))
            if (const auto parts = parseImageFileName(name)) numbers.insert(parts->number);
        return numbers;
    }
    void recordPictures(int count, std::size_t size = 1000)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(record(1, size), -1) << "picture " << i;
    }
    // The next picture begins a new file, as after 500, a while after the last.
    void beginFile()
    {
        steady.advance(10'000);
        recorder->state().gCurrentFileHead.count = 500;
        ASSERT_EQ(record(1, 1000), -1);
    }
    int64_t rootBytes() const { return qz::dirSpace(dir / "C" / "ZARUZUDU"); }
};

// The oldest file refuses to go: it is named once in the log, the next oldest files go instead,
// recording never stops and no listing of the units is made again; it is tried again with the
// following files, and deleted once it can be.
TEST_F(DiskChangesTest, AFileTheRotationCannotDeleteIsPassedOverAndTriedAgainLater)
{
    olderFiles(20, 405'000);
    // A folder beside the files is measured with each listing of the unit.
    writeBytes(folder('C') / "SUB" / "x", 10);
    const std::string stuck = imageFileName(1, kDay - 1);
    files.undeletable = { stuck };
    start();
    const int listings = meter.dirWalks;

    recordPictures(60);
    EXPECT_TRUE(display.banners.empty());
    EXPECT_EQ(meter.dirWalks, listings);
    EXPECT_TRUE(fs::exists(folder('C') / stuck));
    std::set<uint32_t> numbers = numbersOnC();
    EXPECT_EQ(*numbers.begin(), 1u);
    EXPECT_GT(*std::next(numbers.begin()), 3u); // 2, 3, ... went in its place
    EXPECT_EQ(display.logLines,
        std::vector<std::string> { "O arquivo C:\\ZARUZUDU\\SRV1\\" + stuck
            + " não pôde ser apagado: os seguintes são apagados em seu lugar e ele é tentado de novo mais "
              "tarde" });

    // Each new file's rotations try it again, without a new line.
    const int before = files.deletions;
    beginFile();
    recordPictures(30);
    EXPECT_TRUE(fs::exists(folder('C') / stuck));
    EXPECT_GT(files.deletions, before + 1);
    EXPECT_EQ(display.logLines.size(), 1u);

    // Once it can go, it goes first.
    files.undeletable.clear();
    numbers = numbersOnC();
    const uint32_t nextOldest = *std::next(numbers.begin());
    beginFile();
    recordPictures(30);
    EXPECT_FALSE(fs::exists(folder('C') / stuck));
    EXPECT_TRUE(display.banners.empty());
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(rootBytes()));
    EXPECT_LE(nextOldest, *numbersOnC().begin());
}

// A unit whose files all refuse to go is full: recording stops with text 530, each file named once,
// nothing deleted and the units not listed again.
TEST_F(DiskChangesTest, AUnitWhoseFilesAllRefuseToGoIsFull)
{
    olderFiles(5, 95'000); // over the quota already
    writeBytes(folder('C') / "SUB" / "x", 10);
    for (uint32_t n = 1; n <= 5; ++n)
        files.undeletable.insert(imageFileName(n, kDay - 1));
    start();
    const int listings = meter.dirWalks;
    const auto before = listNames(folder('C'));

    EXPECT_EQ(record(1, 1000), 0);
    EXPECT_EQ(bannerTexts(),
        (std::vector<std::string> { "Não há unidade de disco com espaço disponível para gravação." }));
    EXPECT_EQ(recorder->state().gLocalRecording, 0);
    EXPECT_EQ(display.logLines.size(), 4u); // the newest is never deleted, so never tried
    EXPECT_EQ(meter.dirWalks, listings);
    for (const auto& name : before)
        EXPECT_TRUE(fs::exists(folder('C') / name)) << name;
}

// Files deleted by hand give their room back: once a file is begun, the rotation deletes nothing
// until the unit really reaches its quota, and then only the oldest.
TEST_F(DiskChangesTest, FilesDeletedByHandGiveTheirRoomBackWithinAFilesLife)
{
    olderFiles(20, 405'000);
    start();
    recordPictures(30); // the rotation has begun
    ASSERT_FALSE(fs::exists(file('C', 1, kDay - 1)));
    for (uint32_t n = 10; n < 15; ++n) // 100,000 bytes
        fs::remove(file('C', n, kDay - 1));

    beginFile();
    const std::set<uint32_t> kept = numbersOnC();
    recordPictures(80); // 80,000 bytes: within the room given back
    for (const uint32_t n : kept)
        EXPECT_TRUE(numbersOnC().count(n)) << "file " << n << " deleted";
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(rootBytes()));

    // Past it, the oldest files go again, those deleted by hand passed by.
    recordPictures(60);
    EXPECT_LT(*numbersOnC().begin(), 15u + 1);
    EXPECT_GT(*numbersOnC().begin(), *kept.begin());
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(rootBytes()));
    EXPECT_LE(recorder->state().gUnitUsed, recorder->state().gUnitQuota + FixedPoint4::fromWhole(1000));
    EXPECT_TRUE(display.banners.empty());
}

// Bytes put under the image root by hand count against the quota: the oldest files go until the
// unit is back under it, and no more.
TEST_F(DiskChangesTest, BytesAddedByHandAreMadeRoomFor)
{
    olderFiles(10, 405'000);
    start();
    recordPictures(5);
    const fs::path added = dir / "C" / "ZARUZUDU" / "OUTRO" / "copia.bin";
    writeBytes(added, 250'000);

    beginFile();
    recordPictures(5);
    const int64_t excess = rootBytes() - 405'000;
    EXPECT_LT(excess, 0);
    EXPECT_GT(excess, -kOldFile); // one file fewer would have done
    EXPECT_TRUE(fs::exists(added));
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(rootBytes()));
    EXPECT_TRUE(display.banners.empty());
}

// The file being written, deleted by hand, is noticed with the next picture, which begins a new
// file: no picture is lost, one line is logged.
TEST_F(DiskChangesTest, TheFileBeingWrittenDeletedByHandIsNoticedAtTheNextPicture)
{
    start();
    recordPictures(5);
    fs::remove(file('C', 1));
    ASSERT_EQ(record(2, 1000), -1);
    const RawImageFile next = readImageFile(file('C', 2));
    ASSERT_EQ(next.count(), 1);
    EXPECT_EQ(next.entry(0).camera, 2);
    recordPictures(3);
    EXPECT_EQ(readImageFile(file('C', 2)).count(), 4);
    EXPECT_EQ(display.logLines,
        std::vector<std::string> {
            "O arquivo C:\\ZARUZUDU\\SRV1\\IMG_000000001_40242.HRR foi apagado durante a "
            "gravação: a gravação segue em um novo arquivo" });
    EXPECT_TRUE(display.banners.empty());
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(rootBytes()));
}

// The "Disk" panel and the disk window show the same figure, the unit's real use, after bytes
// were added by hand and after the recording folder was moved away.
TEST_F(DiskChangesTest, ThePanelAndTheDiskWindowShowTheUnitsRealUse)
{
    olderFiles(5, 405'000);
    start();
    recordPictures(3);
    const auto expectRealUse = [&](const char* what) {
        SCOPED_TRACE(what);
        const double real = 100.0 * static_cast<double>(rootBytes()) / 405'000;
        const double window = recorder->qzGetDiskUsagePercent("C:", 50);
        EXPECT_NEAR(window, real, 1e-3);
        ASSERT_FALSE(display.diskPanel.empty());
        EXPECT_EQ(display.diskPanel.back(), diskPanelText("C:", window));
    };
    expectRealUse("recording");

    writeBytes(dir / "C" / "ZARUZUDU" / "OUTRO" / "copia.bin", 100'000);
    beginFile();
    recordPictures(1);
    expectRealUse("bytes added by hand");

    fs::rename(folder('C'), dir / "C" / "moved");
    beginFile();
    recordPictures(1);
    expectRealUse("the folder moved away");
    EXPECT_TRUE(display.banners.empty());
}

// The image root, or the server's folder in it, moved to a larger disk and linked in its place:
// its files still count against the quota, through every measure of the unit.
TEST_F(DiskChangesTest, ALinkedImageRootOrServerFolderKeepsTheQuota)
{
    for (const bool rootLinked : { true, false }) {
        SCOPED_TRACE(rootLinked ? "image root linked" : "server folder linked");
        fs::remove_all(dir / "C");
        fs::remove_all(dir / "larger");
        fs::create_directories(dir / "C");
        olderFiles(20, 405'000);
        const fs::path moved = rootLinked ? dir / "C" / "ZARUZUDU" : folder('C');
        fs::rename(moved, dir / "larger");
        fs::create_directory_symlink(dir / "larger", moved);
        start();
        for (int i = 0; i < 8; ++i) {
            beginFile();
            recordPictures(49);
        }
        const int64_t used = qz::dirSpace(dir / "larger"); // all that is under the root
        EXPECT_LE(used, 405'000 + 1000);
        EXPECT_GT(used, 405'000 - 10'016 - 49'000); // no more than one file too many deleted
        EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(used));
        EXPECT_TRUE(display.banners.empty());
    }
}

// The number of pictures in the image files of a folder.
int picturesIn(const fs::path& folder)
{
    int pictures = 0;
    for (const auto& name : listNames(folder))
        if (parseImageFileName(name)) pictures += readImageFile(folder / name).count();
    return pictures;
}

const std::string kCMissing
    = "A unidade de disco C: não está presente: a gravação não a usa enquanto ela não voltar";

// A unit whose drive folder is gone, or is now on another filesystem than when recording began
// there, is missing: its folder is never made again, the next unit takes the pictures (530 when
// there is none), one line says so; once back on its own filesystem it is recorded on again.
TEST_F(DiskChangesTest, AUnitThatGoesAwayIsMissingUntilItComesBack)
{
    for (const bool gone : { true, false })
        for (const bool secondUnit : { true, false }) {
            SCOPED_TRACE(
                std::string(gone ? "folder gone" : "another filesystem") + (secondUnit ? ", unit D" : ""));
            fs::remove_all(dir / "C");
            fs::remove_all(dir / "D");
            fs::create_directories(dir / "C");
            fs::create_directories(dir / "D");
            display = FakeDisplay {};
            display.onStop = [this] { recorder->qzStopRecording(); };
            source.config = {};
            // The first file goes to the unit after the first.
            useUnit(secondUnit ? 2 : 1, "C:", 50);
            if (secondUnit) useUnit(1, "D:", 50);
            start();
            recordPictures(3);

            if (gone)
                fs::rename(dir / "C", dir / "C-away");
            else
                meter.devices['C'] = 0xD15C;
            recorder->measureFreeSpace(); // the station's second
            for (int i = 0; i < (secondUnit ? 3 : 1); ++i)
                EXPECT_EQ(record(1, 1000), secondUnit ? -1 : 0);
            EXPECT_EQ(fs::exists(dir / "C"), !gone);
            EXPECT_EQ(picturesIn(gone ? dir / "C-away" / "ZARUZUDU" / "SRV1" : folder('C')), 3);
            EXPECT_EQ(picturesIn(folder('D')), secondUnit ? 3 : 0);
            EXPECT_EQ(recorder->state().gLocalRecording, secondUnit ? 1 : 0);
            EXPECT_EQ(bannerTexts(),
                secondUnit ? std::vector<std::string> {}
                           : std::vector<std::string> {
                               "Não há unidade de disco com espaço disponível para gravação." });
            EXPECT_EQ(std::count(display.logLines.begin(), display.logLines.end(), kCMissing), 1);

            if (gone)
                fs::rename(dir / "C-away", dir / "C");
            else
                meter.devices.clear();
            if (!secondUnit) {
                recorder->state().gLocalRecording = 1;
                EXPECT_EQ(record(1, 1000), -1);
                EXPECT_EQ(picturesIn(folder('C')), 4);
            }
            EXPECT_EQ(std::count(display.logLines.begin(), display.logLines.end(), kCMissing), 1);
        }
}

// A disk unmounted while recording on it (a tmpfs here): nothing is written under its empty mount
// point, the pictures go to the next unit.
TEST_F(DiskChangesTest, NothingIsWrittenUnderTheMountPointOfAnUnmountedUnit)
{
    std::string mountName = "mnt";
    mountName += std::to_string(getpid());
    const fs::path mountPoint = dir / mountName;
    fs::create_directories(mountPoint);
    if (::mount("norvtest", mountPoint.c_str(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount { mountPoint };
    Paths mounted { PathSettings {
        dir / "prog", dir / "win", DriveTable { { 'C', mountPoint }, { 'D', dir / "D" } } } };
    FakeDiskMeter mountedMeter { mounted };
    mountedMeter.drives = meter.drives;
    source.config = {};
    useUnit(1, "D:", 50);
    useUnit(2, "C:", 50); // the first file goes to the unit after the first
    recorder = std::make_unique<ImageRecorder>(
        RecordingPorts { &mounted, &source, &mountedMeter, &files, &stamper, &display, &steady, &sizer });
    recorder->qzScanImageDisks(source.config, recordingSuffix("SRV1"));
    recorder->state().gLocalRecording = 1;
    recordPictures(3);
    ASSERT_EQ(picturesIn(mountPoint / "ZARUZUDU" / "SRV1"), 3);

    ASSERT_EQ(::umount2(mountPoint.c_str(), MNT_DETACH), 0);
    recorder->measureFreeSpace();
    recordPictures(5);
    EXPECT_TRUE(listNames(mountPoint).empty());
    EXPECT_EQ(picturesIn(folder('D')), 5);
    EXPECT_EQ(std::count(display.logLines.begin(), display.logLines.end(), kCMissing), 1);
    EXPECT_TRUE(display.banners.empty());
}

// Files begun one after another (many cameras) do not keep a walk of the unit going: a measure
// begins no sooner than five seconds after the last, or after the listing.
TEST_F(DiskChangesTest, MeasuresOfTheUnitBeginAtLeastFiveSecondsApart)
{
    start();
    recordPictures(2);
    EXPECT_EQ(sizer.measures, 0);
    steady.advance(5000);
    recordPictures(1);
    EXPECT_EQ(sizer.measures, 1);
    for (int i = 0; i < 10; ++i) {
        steady.advance(400);
        recorder->state().gCurrentFileHead.count = 500;
        ASSERT_EQ(record(1, 1000), -1);
    }
    EXPECT_EQ(sizer.measures, 1);
    steady.advance(1000);
    recordPictures(1);
    EXPECT_EQ(sizer.measures, 2);
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(rootBytes()));
}

} // namespace
} // namespace qz::test
