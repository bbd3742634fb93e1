#include "RecordingFixture.h"

#include "shared/recfiles/ImageFileName.h"
#include "station/core/StationText.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

#include <functional>

namespace qz::test {
namespace {

double oleOf(int32_t day, int h, int m, int s)
{
    return day + (h * 3600 + m * 60 + s) / 86400.0;
}

// Seconds between an entry's time and an expected time, to compare OLE dates without relying on
// the recorder's own conversion.
double secondsApart(double a, double b)
{
    return std::abs(a - b) * 86400.0;
}

TEST_F(RecordingTest, StoresStampedPicturesWithTheirIndexAndTheCameraList)
{
    source.names[2] = "  Portaria  ";
    source.order[0] = 3;
    source.order[2] = 1;
    source.quality = 25;
    start();
    source.time = { 2010, 3, 5, 10, 0, 0 };
    ASSERT_EQ(record(3, 1000), -1);
    EXPECT_EQ(stamper.lastSourceSize, 1000u); // the picture's real length ...
    EXPECT_EQ(stamper.lastCapacity, 327680u); // ... and the stamping buffer's real size
    EXPECT_EQ(stamper.lastQuality, 25);
    EXPECT_EQ(stamper.lastTop, "Portaria");
    EXPECT_EQ(stamper.lastBottom, "05/03/2010  10:00:00");
    source.time = { 2010, 3, 5, 10, 0, 1 };
    ASSERT_EQ(record(7, 500), -1);
    EXPECT_EQ(stamper.lastBottom, "05/03/2010  10:00:01"); // the date line follows the clock

    EXPECT_EQ(listNames(folder('C')), (std::vector<std::string> { "IMG_000000001_40242.HRR", "VIEW.SYS" }));
    const RawImageFile f = readImageFile(file('C', 1));
    EXPECT_EQ(f.mark(), 2);
    EXPECT_EQ(f.count(), 2);
    for (std::size_t i = 4; i < 16; ++i)
        EXPECT_EQ(f.bytes[i], 0) << i;

    const RawEntry e0 = f.entry(0), e1 = f.entry(1);
    EXPECT_EQ(e0.camera, 3);
    EXPECT_EQ(e1.camera, 7);
    EXPECT_EQ(e0.reserved, (std::array<uint8_t, 3> {}));
    EXPECT_LT(secondsApart(e0.time, oleOf(kDay, 10, 0, 0)), 1e-3);
    EXPECT_LT(secondsApart(e1.time, oleOf(kDay, 10, 0, 1)), 1e-3);
    EXPECT_EQ(e0.offset, 10016u);
    EXPECT_EQ(e1.offset, 10016u + e0.size);
    EXPECT_EQ(f.bytes.size(), 10016u + e0.size + e1.size);
    // Entries past the count stay zero.
    for (std::size_t i = 16 + 40; i < 10016; ++i)
        ASSERT_EQ(f.bytes[i], 0) << i;

    const auto p0 = f.picture(0);
    const std::string text(p0.begin(), p0.end());
    EXPECT_NE(text.find("Portaria|05/03/2010  10:00:00"), std::string::npos);
    EXPECT_EQ(p0.back(), 0xD9);

    const auto view = readAll(folder('C') / "VIEW.SYS");
    ASSERT_EQ(view.size(), 1952u);
    EXPECT_EQ(view[0], 3);
    EXPECT_EQ(view[1], 2);
    EXPECT_EQ(view[2], 1);
    EXPECT_EQ(std::string(view.begin() + 32 + 2 * 60, view.begin() + 32 + 3 * 60),
        "Portaria" + std::string(52, ' '));
    EXPECT_EQ(std::string(view.begin() + 32 + 31 * 60, view.end()), "CAM 32" + std::string(54, ' '));

    EXPECT_TRUE(display.banners.empty());
    ASSERT_FALSE(display.diskPanel.empty());
    EXPECT_EQ(display.diskPanel.front().rfind("Disco C: (", 0), 0u) << display.diskPanel.front();
}

TEST_F(RecordingTest, TheFiveHundredthImageFillsTheFileAndTheNextOpensTheFollowingNumber)
{
    start();
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(record(static_cast<uint8_t>(i % 32 + 1), 60), -1) << i;
    EXPECT_EQ(readImageFile(file('C', 1)).count(), 500);
    EXPECT_FALSE(fs::exists(file('C', 2)));

    ASSERT_EQ(record(9, 60), -1);
    EXPECT_EQ(readImageFile(file('C', 1)).count(), 500);
    const RawImageFile second = readImageFile(file('C', 2));
    EXPECT_EQ(second.count(), 1);
    EXPECT_EQ(second.entry(0).camera, 9);
    EXPECT_EQ(second.entry(0).offset, 10016u);
    expectWholeIndex(file('C', 1));
    EXPECT_EQ(readImageFile(file('C', 1)).entry(499).camera, 499 % 32 + 1);
}

TEST_F(RecordingTest, MidnightStartsANewFileWithTheNextNumberAndTheNewDay)
{
    start();
    source.time = { 2010, 3, 5, 23, 59, 59 };
    ASSERT_EQ(record(1, 100), -1);
    source.time = { 2010, 3, 6, 0, 0, 0 };
    ASSERT_EQ(record(1, 100), -1);

    EXPECT_EQ(readImageFile(file('C', 1, kDay)).count(), 1);
    const RawImageFile next = readImageFile(file('C', 2, kDay + 1));
    EXPECT_EQ(next.count(), 1);
    EXPECT_LT(secondsApart(next.entry(0).time, oleOf(kDay + 1, 0, 0, 0)), 1e-3);
}

TEST_F(RecordingTest, ARestartGoesOnInTodaysNewestFileUntilItHoldsFiveHundred)
{
    struct Case {
        int existing;
        int32_t existingDay;
        uint32_t expectedNumber;
        int expectedCount;
    };
    for (const Case c : { Case { 499, kDay, 1, 500 }, Case { 10, kDay, 1, 11 }, Case { 500, kDay, 2, 1 },
             Case { 10, kDay - 1, 2, 1 } }) {
        SCOPED_TRACE(c.existing);
        fs::remove_all(dir / "C" / "ZARUZUDU");
        const fs::path old = file('C', 1, c.existingDay);
        writeRecordedFile(old, c.existing, 300, c.existingDay + 0.25); // recorded at 06:00
        const auto before = readAll(old);

        start();
        ASSERT_EQ(record(5, 200), -1);
        const RawImageFile f = readImageFile(file('C', c.expectedNumber));
        EXPECT_EQ(f.count(), c.expectedCount);
        EXPECT_EQ(f.entry(c.expectedCount - 1).camera, 5);
        expectWholeIndex(file('C', c.expectedNumber));
        // What was recorded before stays as it was: its pictures, and its entries.
        const auto after = readAll(old);
        EXPECT_TRUE(std::equal(before.begin() + 10016, before.end(), after.begin() + 10016));
        EXPECT_TRUE(
            std::equal(before.begin() + 16, before.begin() + 16 + 20 * c.existing, after.begin() + 16));
    }
}

// After the last number comes 1 again, unless a file still holds 1: a number stays with one file.
TEST_F(RecordingTest, FileNumbersStartAgainAtOneAfterTheLast)
{
    writeRecordedFile(file('C', 999'999'998, kDay - 2), 1, 100);
    writeRecordedFile(file('C', 999'999'999, kDay - 1), 1, 100);
    start();
    EXPECT_EQ(stats().oldest, 999'999'998u);
    EXPECT_EQ(stats().newest, 999'999'999u);

    ASSERT_EQ(record(1, 100), -1);
    EXPECT_TRUE(fs::exists(file('C', 1, kDay)));
    EXPECT_EQ(stats().newest, 1u);
    EXPECT_EQ(stats().oldest, 999'999'998u);
    EXPECT_EQ(stats().total, 3u);

    // A file 1 of an earlier day is left alone; the new file takes 2.
    fs::remove_all(dir / "C" / "ZARUZUDU");
    writeRecordedFile(file('C', 1, kDay - 2), 1, 100);
    writeRecordedFile(file('C', 999'999'999, kDay - 1), 1, 100);
    const auto first = readAll(file('C', 1, kDay - 2));
    start();
    EXPECT_EQ(stats().oldest, 1u);
    EXPECT_EQ(stats().newest, 999'999'999u);

    ASSERT_EQ(record(1, 100), -1);
    EXPECT_EQ(listNames(folder('C')),
        (std::vector<std::string> { imageFileName(1, kDay - 2), imageFileName(2, kDay),
            imageFileName(999'999'999, kDay - 1), "VIEW.SYS" }));
    EXPECT_EQ(readAll(file('C', 1, kDay - 2)), first);
    EXPECT_EQ(stats().newest, 2u);
}

// The clock set back across midnight meets the files it wrote that day: a new file never takes
// the name of one that counts pictures, but the next number whose name is free, and says so in
// the log. A file of the name that counts none is taken as it is.
TEST_F(RecordingTest, ANewFileNeverReplacesAFileThatCountsPictures)
{
    struct Case {
        std::vector<std::pair<uint32_t, int>> today; // number and pictures of files dated today
        uint32_t expectedNumber;
    };
    const Case cases[] = {
        { { { 6, 20 } }, 7 },
        { { { 6, 20 }, { 7, 3 } }, 8 },
        { { { 6, 0 } }, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedNumber);
        fs::remove_all(dir / "C" / "ZARUZUDU");
        display.logLines.clear();
        writeRecordedFile(file('C', 5, kDay + 1), 4, 100); // written before the clock went back
        std::vector<std::pair<fs::path, std::vector<uint8_t>>> before;
        for (const auto& [number, pictures] : c.today) {
            writeRecordedFile(file('C', number), pictures, 100);
            before.emplace_back(file('C', number), readAll(file('C', number)));
        }
        start();
        ASSERT_EQ(record(9, 200), -1);

        const RawImageFile created = readImageFile(file('C', c.expectedNumber));
        ASSERT_EQ(created.count(), 1);
        EXPECT_EQ(created.entry(0).camera, 9);
        for (const auto& [path, bytes] : before) {
            if (path == file('C', c.expectedNumber)) continue;
            EXPECT_EQ(readAll(path), bytes) << path;
        }
        EXPECT_EQ(stats().newest, c.expectedNumber);
        if (c.expectedNumber == 6) {
            EXPECT_TRUE(display.logLines.empty());
        } else {
            EXPECT_EQ(display.logLines,
                std::vector<std::string> { "O arquivo C:\\ZARUZUDU\\SRV1\\IMG_000000006_40242.HRR já contém "
                                           "imagens: a gravação segue no arquivo "
                    + imageFileName(c.expectedNumber, kDay) });
        }
        EXPECT_TRUE(display.banners.empty());
    }
}

// Each picture carries its place in the order of recording. Whatever the clock did, and across
// restarts, write failures and files deleted by hand, no two files share a number, and the
// rotation of a full unit deletes only pictures older than every one it keeps, never the file
// recording goes on in.
// The times in a file always rise: a picture earlier than the last one in the open file (the clock
// set back within the day) begins a new file, also after a restart; a later one, or one of the
// same second, goes on in the file.
TEST_F(RecordingTest, APictureEarlierThanTheLastInTheFileBeginsANewOne)
{
    const auto times = [&](uint32_t number) {
        std::vector<int> seconds;
        const RawImageFile f = readImageFile(file('C', number));
        for (int n = 0; n < f.count(); ++n)
            seconds.push_back(static_cast<int>(std::llround((f.entry(n).time - kDay) * 86'400.0)));
        return seconds;
    };
    const int ten = 10 * 3600, nine = 9 * 3600;
    start();
    source.time = { 2010, 3, 5, 10, 0, 0 };
    ASSERT_EQ(record(1, 100), -1);
    ASSERT_EQ(record(1, 100), -1); // the same second
    source.time = { 2010, 3, 5, 10, 0, 1 };
    ASSERT_EQ(record(1, 100), -1);
    source.time = { 2010, 3, 5, 9, 0, 0 }; // an hour back
    ASSERT_EQ(record(1, 100), -1);
    source.time = { 2010, 3, 5, 9, 0, 5 };
    ASSERT_EQ(record(1, 100), -1);
    EXPECT_EQ(times(1), (std::vector<int> { ten, ten, ten + 1 }));
    EXPECT_EQ(times(2), (std::vector<int> { nine, nine + 5 }));

    // A restart with the clock further back leaves the newest file as it is.
    start();
    source.time = { 2010, 3, 5, 8, 30, 0 };
    ASSERT_EQ(record(1, 100), -1);
    EXPECT_EQ(times(2), (std::vector<int> { nine, nine + 5 }));
    EXPECT_EQ(times(3), (std::vector<int> { 8 * 3600 + 1800 }));
    // A restart with the clock gone on goes on in it.
    start();
    source.time = { 2010, 3, 5, 8, 31, 0 };
    ASSERT_EQ(record(1, 100), -1);
    EXPECT_EQ(times(3), (std::vector<int> { 8 * 3600 + 1800, 8 * 3600 + 1860 }));
    EXPECT_TRUE(display.banners.empty());
}

TEST_F(RecordingTest, ClockChangesNeverMakeTheRotationDeleteNewerPictures)
{
    struct Step {
        enum Kind { Record, SetClock, Restart, FailFirstPicture, DeleteByHand } kind;
        int pictures = 0; // Record
        DateTime time {}; // SetClock
        uint32_t number = 0; // DeleteByHand: the file of this number
    };
    const DateTime dayAfter { 2010, 3, 6, 10, 0, 0 };
    const DateTime dayAfterLater { 2010, 3, 6, 10, 5, 0 };
    const DateTime setBack { 2010, 3, 5, 10, 0, 0 };
    const auto record = [](int n) { return Step { Step::Record, n }; };
    const auto clock = [](DateTime t) { return Step { Step::SetClock, 0, t }; };
    const Step restart { Step::Restart };
    const Step failFirst { Step::FailFirstPicture };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "set back, restarts, put right, set back again",
            { clock(dayAfter), restart, record(5), clock(setBack), record(5), restart, record(5),
                clock(dayAfterLater), restart, record(1000), clock(setBack), record(300), clock(dayAfter),
                record(1000) } },
        // The first picture of the file begun when the clock went back fails: its empty file is
        // deleted and the numbers have a gap, which a restart while set back must not fill.
        { "a gap in the numbers, a restart while set back and a full unit",
            { clock(dayAfter), restart, record(5), clock(setBack), failFirst, record(5), restart,
                record(1600) } },
        { "files deleted by hand",
            { clock(dayAfter), restart, record(700), clock(setBack), record(300), restart,
                Step { Step::DeleteByHand, 0, {}, 2 }, Step { Step::DeleteByHand, 0, {}, 1 },
                record(1600) } },
    };
    stamper.addComment = false;
    meter.drives['C'] = { 120'000 }; // a quota of 60,000 bytes: three files of 500 pictures
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "C" / "ZARUZUDU");
        display.banners.clear();
        uint32_t seq = 0;
        std::vector<uint32_t> stored;
        // Whenever the rotation has deleted a file, exactly the newest pictures are left: the last
        // ones stored, each once.
        bool rotated = false;
        auto keptPictures = [&] {
            std::set<uint32_t> kept;
            for (const auto& name : listNames(folder('C'))) {
                if (!parseImageFileName(name)) continue;
                const RawImageFile f = readImageFile(folder('C') / name);
                for (int n = 0; n < f.count(); ++n) {
                    const auto p = f.picture(n);
                    EXPECT_EQ(p.size(), 20u) << name;
                    if (p.size() == 20) kept.insert(uint32_t { p[2] } << 16 | uint32_t { p[3] } << 8 | p[4]);
                }
            }
            return kept;
        };
        auto expectNewestKept = [&] {
            const std::set<uint32_t> kept = keptPictures();
            ASSERT_LE(kept.size(), stored.size());
            ASSERT_EQ(std::vector<uint32_t>(kept.begin(), kept.end()),
                std::vector<uint32_t>(stored.end() - static_cast<std::ptrdiff_t>(kept.size()), stored.end()))
                << "after picture " << seq;
            rotated = rotated || kept.size() < stored.size();
        };
        std::set<uint32_t> numbers;
        auto offer = [&](bool stores) {
            auto p = pictureBytes(20);
            ++seq;
            p[2] = static_cast<uint8_t>(seq >> 16);
            p[3] = static_cast<uint8_t>(seq >> 8);
            p[4] = static_cast<uint8_t>(seq);
            ASSERT_EQ(recorder->qzRecordImage(1, p), stores ? -1 : 0) << "picture " << seq;
            if (stores) stored.push_back(seq);
            std::set<uint32_t> now;
            for (const auto& name : listNames(folder('C'))) {
                const auto parts = parseImageFileName(name);
                if (!parts) continue;
                ASSERT_TRUE(now.insert(parts->number).second) << name << " after picture " << seq;
            }
            const bool deleted = !std::includes(now.begin(), now.end(), numbers.begin(), numbers.end());
            numbers = now;
            if (deleted) expectNewestKept();
        };
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Record:
                for (int i = 0; i < step.pictures; ++i)
                    offer(true);
                break;
            case Step::SetClock:
                source.time = step.time;
                break;
            case Step::Restart:
                start();
                break;
            case Step::FailFirstPicture:
                files.failNext = FailingFileIo::Region::Picture;
                offer(false);
                break;
            case Step::DeleteByHand:
                for (const auto& name : listNames(folder('C'))) {
                    const auto parts = parseImageFileName(name);
                    if (parts && parts->number == step.number) fs::remove(folder('C') / name);
                }
                numbers.clear();
                { // what is left stands for all that was stored before
                    const auto left = keptPictures();
                    stored.assign(left.begin(), left.end());
                }
                break;
            }
        }

        expectNewestKept();
        EXPECT_TRUE(rotated);
        const std::vector<std::string> failure {
            "Erro na gravação da imagem: #1 C:\\ZARUZUDU\\SRV1\\IMG_000000002_*.HRR"
        };
        EXPECT_EQ(
            bannerTexts(), c.steps[4].kind == Step::FailFirstPicture ? failure : std::vector<std::string> {});
    }
}

// Something other than a file under the name the next image file would take never stops
// recording: the number is passed over, once in the log, and recording goes on in the next.
TEST_F(RecordingTest, ANameThatIsNotAFileIsPassedOver)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        { "directory", [](const fs::path& p) { fs::create_directories(p); } },
        { "FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); } },
        { "symlink to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); } },
        { "dangling symlink", [](const fs::path& p) { fs::create_symlink("nowhere", p); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "C" / "ZARUZUDU");
        display.logLines.clear();
        display.banners.clear();
        writeRecordedFile(file('C', 1, kDay - 1), 3, 100);
        fs::create_directories(folder('C'));
        c.make(file('C', 2));
        start();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(record(1, 100), -1) << i;
        EXPECT_EQ(readImageFile(file('C', 3)).count(), 3);
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file('C', 2))));
        EXPECT_EQ(display.logLines,
            std::vector<std::string> { "O nome C:\\ZARUZUDU\\SRV1\\IMG_000000002_40242.HRR não é de um "
                                       "arquivo: a gravação segue no arquivo IMG_000000003_40242.HRR" });
        EXPECT_TRUE(display.banners.empty());
        // Once the file of the next number is full, recording goes on after it.
        recorder->state().gCurrentFileHead.count = 500;
        ASSERT_EQ(record(1, 100), -1);
        EXPECT_EQ(readImageFile(file('C', 4)).count(), 1);
        EXPECT_EQ(display.logLines.size(), 1u);
    }

    // The working name a new file is written under, taken by a folder, is passed over too.
    fs::remove_all(dir / "C" / "ZARUZUDU");
    display.banners.clear();
    fs::create_directories(folder('C') / "~IMG_NEW.TMP");
    start();
    ASSERT_EQ(record(1, 100), -1);
    EXPECT_EQ(readImageFile(file('C', 1)).count(), 1);
    EXPECT_TRUE(fs::is_directory(folder('C') / "~IMG_NEW.TMP"));
    EXPECT_TRUE(display.banners.empty());
}

// A unit that already holds thousands of files, its quota lowered far below what they take: every
// picture offered is stored while the oldest files go, a few with each picture, and then exactly
// the newest files are left.
TEST_F(RecordingTest, ARotationOverThousandsOfFilesStoresEveryPictureAndKeepsTheNewest)
{
    stamper.addComment = false;
    constexpr uint32_t kOld = 3000;
    for (uint32_t n = 1; n <= kOld; ++n)
        writeRecordedFile(file('C', n, kDay - 1 - static_cast<int32_t>((kOld - n) / 500)), 1, 100);
    const int64_t oldFileBytes = 10016 + 100;
    meter.drives['C'] = { 2'000'000'000 }; // room for all at the start
    source.time = { 2010, 3, 5, 23, 59, 0 };
    start();
    ASSERT_EQ(record(1, 100), -1);
    EXPECT_TRUE(fs::exists(file('C', kOld + 1)));

    // The quota lowered to about 100 files: nearly 2,900 must go.
    meter.drives['C'] = { 2 * 100 * oldFileBytes };
    std::size_t offered = 1;
    uint32_t mostDeletedByOnePicture = 0;
    for (int i = 0; i < 2000; ++i) {
        source.time = fromOleDate(*toOleDate(source.time) + 1.0 / 86400).value();
        ++offered;
        const uint32_t files = stats().total;
        ASSERT_EQ(record(static_cast<uint8_t>(offered % 32 + 1), 100), -1) << "picture " << offered;
        // One picture never waits for the whole rotation (a picture may also begin a file).
        mostDeletedByOnePicture = std::max(mostDeletedByOnePicture, files + 1 - stats().total);
    }
    EXPECT_LE(mostDeletedByOnePicture, 20u);

    // Every picture offered is in the files recorded since, in order.
    std::vector<uint32_t> kept;
    std::size_t stored = 0;
    for (const auto& name : listNames(folder('C'))) {
        const auto parts = parseImageFileName(name);
        if (!parts) continue;
        kept.push_back(parts->number);
        if (parts->number > kOld)
            stored += static_cast<std::size_t>(readImageFile(folder('C') / name).count());
    }
    EXPECT_EQ(stored, offered);
    // The files left are the newest ones, with no gap, within the quota.
    ASSERT_FALSE(kept.empty());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept.back() - kept.front() + 1, kept.size());
    EXPECT_GT(kept.front(), 2800u);
    EXPECT_LT(recorder->state().gUnitUsed, recorder->state().gUnitQuota);
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(qz::dirSpace(dir / "C" / "ZARUZUDU")));
    EXPECT_TRUE(display.banners.empty());
}

TEST_F(RecordingTest, ScanOrdersFilesByDayThenNumberAndFollowsTheNewestToItsUnit)
{
    useUnit(2, "D:", 50);
    writeRecordedFile(file('C', 5, kDay - 2), 1, 10);
    writeRecordedFile(file('C', 2, kDay - 1), 1, 10);
    writeRecordedFile(file('D', 3, kDay - 1), 1, 10);
    writeRecordedFile(file('D', 1, kDay - 3), 1, 10);
    writeBytes(folder('D') / "IMG_000000009-copia.HRR", 10); // not a recording name
    writeRecordedFile(file('E', 99, kDay), 1, 10); // unit 3 is not selected
    start();

    EXPECT_EQ(stats().oldest, 1u);
    EXPECT_EQ(stats().newest, 3u);
    EXPECT_EQ(stats().newestDay, kDay - 1);
    EXPECT_EQ(stats().currentUnit, 2);
    EXPECT_EQ(stats().total, 4u);
    EXPECT_EQ(stats().unitFiles[0], 2u);
    EXPECT_EQ(stats().unitFiles[1], 2u);
    EXPECT_EQ(stats().unitFiles[2], 0u);
    EXPECT_EQ(stats().unitOldest[0], 5u);
    EXPECT_EQ(stats().unitNewest[0], 2u);
    EXPECT_EQ(stats().unitOldest[1], 1u);
    EXPECT_EQ(stats().unitNewest[1], 3u);

    // Today's first image goes on from the newest file's unit, with the number after the newest
    // one in use: 5, dated earlier, was begun after 3 (numbers are taken in order, and the clock
    // was set back), so never the missing 4, which would sort behind 5 in the rotation.
    ASSERT_EQ(record(1, 100), -1);
    EXPECT_TRUE(fs::exists(file('D', 6)));
    EXPECT_FALSE(fs::exists(file('D', 4)));
}

TEST_F(RecordingTest, AFullUnitHandsOverToTheNextAndThenTheOldestFilesAreDeleted)
{
    // Quotas of 50,000 bytes; another server's folder on C, with a name like ours, is never touched.
    useUnit(2, "D:", 50);
    meter.drives['C'] = { 100'000 };
    meter.drives['D'] = { 100'000 };
    const fs::path otherServer = dir / "C" / "ZARUZUDU" / "OTHER" / imageFileName(1, kDay);
    writeBytes(otherServer, 1000);
    start();

    auto recordUntil = [&](const fs::path& appears) {
        for (int i = 0; i < 200 && !fs::exists(appears); ++i)
            ASSERT_EQ(record(1, 4000), -1);
        ASSERT_TRUE(fs::exists(appears)) << appears;
    };
    // The first file goes to the first selected unit after the current one.
    recordUntil(file('D', 1));
    recordUntil(file('C', 2)); // D reached its quota: unit 1 takes the next file
    EXPECT_TRUE(fs::exists(folder('C') / "VIEW.SYS"));
    EXPECT_EQ(stats().currentUnit, 1);
    EXPECT_GT(readImageFile(file('D', 1)).count(), 5);

    recordUntil(file('D', 3)); // C full too: back to D, which needed the oldest file deleted
    EXPECT_FALSE(fs::exists(file('D', 1)));
    EXPECT_TRUE(fs::exists(file('C', 2)));
    EXPECT_EQ(stats().oldest, 2u);
    EXPECT_EQ(stats().currentUnit, 2);
    // The running figure of used bytes is what a fresh measurement finds.
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(qz::dirSpace(dir / "D" / "ZARUZUDU")));

    recordUntil(file('C', 4)); // and round again, deleting file 2 on C
    EXPECT_FALSE(fs::exists(file('C', 2)));
    EXPECT_TRUE(fs::exists(file('D', 3)));
    EXPECT_TRUE(fs::exists(otherServer));
    EXPECT_EQ(recorder->state().gUnitUsed, FixedPoint4::fromWhole(qz::dirSpace(dir / "C" / "ZARUZUDU")));
    EXPECT_TRUE(display.banners.empty());
    for (const auto& p : { file('D', 3), file('C', 4) })
        expectWholeIndex(p);
}

TEST_F(RecordingTest, FreeSpaceIsMeasuredEachSecondAndLessensByWhatIsWrittenBetween)
{
    stamper.addComment = false;
    start();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(record(1, 1000), -1);
    EXPECT_LE(meter.freeMeasures, 2); // when the file was opened, not for every picture

    // The measure of the second tells; the pictures written since count against it.
    const int before = meter.freeMeasures;
    meter.drives['C'].free = kRecordingMinFreeBytes + 50'000;
    recorder->measureFreeSpace();
    const int measured = meter.freeMeasures;
    EXPECT_EQ(measured, before + 1);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(record(1, 10'000), -1);
    EXPECT_EQ(meter.freeMeasures, measured);
    // The five pictures took the last measure's room: the next one measures the drive again.
    ASSERT_EQ(record(1, 10'000), -1);
    EXPECT_GT(meter.freeMeasures, measured);

    // A drive filled by others is seen at the next measure.
    meter.drives['C'].free = 1000;
    ASSERT_EQ(record(1, 1000), -1);
    recorder->measureFreeSpace();
    EXPECT_EQ(record(1, 1000), 0);
    EXPECT_EQ(bannerTexts(),
        (std::vector<std::string> { "Não há unidade de disco com espaço disponível para gravação." }));
    EXPECT_EQ(readImageFile(file('C', 1)).count(), 27);
    expectWholeIndex(file('C', 1));
}

TEST_F(RecordingTest, AShortageThatDeletionCannotCureDeletesNothingAndStopsRecording)
{
    struct Case {
        const char* what;
        FakeDiskMeter::Drive drive;
        std::size_t otherServerBytes;
    };
    const Case cases[] = {
        { "quota held by another server", { 100'000 }, 60'000 },
        { "free space held by other data", { 2'048'100'000, 0, true, 120'000 }, 0 },
        { "drive that cannot be measured", { 0, 0 }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "C" / "ZARUZUDU");
        display.banners.clear();
        writeRecordedFile(file('C', 1, kDay - 1), 3, 2000);
        writeRecordedFile(file('C', 2, kDay - 1), 3, 2000);
        if (c.otherServerBytes) writeBytes(dir / "C" / "ZARUZUDU" / "OTHER" / "X.BIN", c.otherServerBytes);
        meter.drives['C'] = c.drive;
        const auto before = listNames(folder('C'));

        start();
        EXPECT_EQ(record(1, 100), 0);
        EXPECT_EQ(listNames(folder('C')), before);
        ASSERT_EQ(display.banners.size(), 1u);
        EXPECT_EQ(display.banners[0],
            (FakeDisplay::Banner { "Não há unidade de disco com espaço disponível para gravação.", true }));
        EXPECT_EQ(recorder->state().gLocalRecording, 0);
    }
}

TEST_F(RecordingTest, OldStyleFilesAreScannedByTheirNumbersAndDeletedInTurn)
{
    meter.drives['C'] = { 36'000 }; // quota 18,000
    writeBytes(folder('C') / "IMG00003.HRR", 3000);
    writeBytes(folder('C') / "IMG00007.HRR", 3000);
    writeBytes(folder('C') / "IMG_000000003-copia.HRR", 100); // matches a wildcard, is no recording name
    fs::create_directories(folder('C') / "IMG00003.OLD"); // a folder, not a file
    start();
    EXPECT_EQ(stats().oldest, 3u);
    EXPECT_EQ(stats().newest, 7u);
    EXPECT_EQ(stats().total, 2u);

    ASSERT_EQ(record(1, 1000), -1);
    EXPECT_TRUE(fs::exists(file('C', 8)));
    ASSERT_EQ(record(1, 1000), -1); // over the quota: the oldest file goes, recording goes on in file 8
    EXPECT_EQ(listNames(folder('C')),
        (std::vector<std::string> { "IMG00003.OLD", "IMG00007.HRR", "IMG_000000003-copia.HRR",
            "IMG_000000008_40242.HRR", "VIEW.SYS" }));
    EXPECT_EQ(readImageFile(file('C', 8)).count(), 2);
    EXPECT_EQ(stats().oldest, 4u);
}

TEST_F(RecordingTest, SpaceAlertWhenUsageReachesTheThreshold)
{
    // Quota 100,000 bytes; a new file takes 10,016, so a first picture of 79,984 bytes makes 90.0 %.
    struct Case {
        std::size_t picture;
        uint8_t enabled;
        bool blinking;
        bool alert;
        const char* panel;
    };
    const Case cases[] = {
        { 79'984, 1, false, true, "Disco C: (90,0%)" },
        { 79'983, 1, false, false, "Disco C: (90,0%)" },
        { 79'984, 1, true, false, "Disco C: (90,0%)" },
        { 79'984, 0, false, false, "Disco C: (90,0%)" },
        { 39'984, 1, false, false, "Disco C: (50,0%)" },
    };
    stamper.addComment = false;
    meter.drives['C'] = { 200'000 };
    source.config.alertPercent[0] = 90;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        fs::remove_all(dir / "C" / "ZARUZUDU");
        display.banners.clear();
        display.diskPanel.clear();
        display.blinking = c.blinking;
        source.config.alertEnabled[0] = c.enabled;
        start();
        ASSERT_EQ(record(4, c.picture), -1);
        if (c.alert) {
            ASSERT_EQ(display.banners.size(), 1u);
            EXPECT_EQ(display.banners[0],
                (FakeDisplay::Banner { "Espaço usado na unidade de disco \"C\" atingiu 90%", false }));
        } else {
            EXPECT_TRUE(display.banners.empty());
        }
        ASSERT_FALSE(display.diskPanel.empty());
        EXPECT_EQ(display.diskPanel.back(), c.panel);
        EXPECT_EQ(recorder->state().gLocalRecording, 1);
    }
}

TEST_F(RecordingTest, WriteFailuresAreReportedAndWhatIsIndexedStaysWhole)
{
    using R = FailingFileIo::Region;
    struct Case {
        R region;
        bool stampFails;
        const char* text;
    };
    const std::string pattern = "C:\\ZARUZUDU\\SRV1\\IMG_000000001_*.HRR";
    const Case cases[] = {
        { R::None, true, "Erro na gravação da imagem: #3 " },
        { R::Picture, false, "Erro na gravação da imagem: #3 " },
        { R::Entry, false, "Erro na gravação do header image: #3 " },
        { R::Head, false, "Erro na gravação do header file: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(dir / "C" / "ZARUZUDU");
        display.banners.clear();
        start();
        ASSERT_EQ(record(1, 300, 0x11), -1);
        ASSERT_EQ(record(2, 300, 0x22), -1);
        const auto firstTwo = readImageFile(file('C', 1));

        files.failNext = c.region;
        stamper.fail = c.stampFails;
        EXPECT_EQ(record(3, 300, 0x33), 0);
        stamper.fail = false;
        ASSERT_EQ(display.banners.size(), 1u);
        EXPECT_EQ(display.banners[0], (FakeDisplay::Banner { c.text + pattern, false }));
        EXPECT_EQ(recorder->state().gLocalRecording, 1);

        // The next image goes on in the same file, right behind the two stored before.
        ASSERT_EQ(record(4, 300, 0x44), -1);
        const RawImageFile f = readImageFile(file('C', 1));
        ASSERT_EQ(f.count(), 3);
        EXPECT_EQ(f.picture(0), firstTwo.picture(0));
        EXPECT_EQ(f.picture(1), firstTwo.picture(1));
        EXPECT_EQ(f.entry(2).camera, 4);
        EXPECT_EQ(f.picture(2).back(), 0xD9);
        EXPECT_EQ(f.picture(2)[f.picture(2).size() - 3], 0x44);
        expectWholeIndex(file('C', 1));
    }
}

// One camera's damaged pictures cost only themselves: the banner once, a line naming the camera,
// the lost ones counted a minute later and when that camera's pictures are stored again; the other
// cameras' pictures go on into the same file, which is neither left nor deleted.
TEST_F(RecordingTest, OneCamerasDamagedPicturesAreShownOnceAndCostOnlyThemselves)
{
    start();
    stamper.failTops = { "CAM 3" };
    EXPECT_EQ(record(3, 300), 0); // the first picture: the file begun for it stays
    for (int i = 0; i < 20; ++i) {
        steady.advance(500);
        EXPECT_EQ(record(3, 300), 0);
        EXPECT_EQ(record(1, 300), -1);
    }
    steady.advance(50'000);
    EXPECT_EQ(record(3, 300), 0); // a minute after the first
    stamper.failTops.clear();
    EXPECT_EQ(record(3, 300), -1);

    EXPECT_EQ(bannerTexts(),
        std::vector<std::string> { "Erro na gravação da imagem: #1 C:\\ZARUZUDU\\SRV1\\IMG_000000001_*.HRR" });
    EXPECT_EQ(display.logLines,
        (std::vector<std::string> {
            "Imagem danificada da câmera 3 não gravada: a imagem recebida não pôde ser lida",
            "Imagens danificadas da câmera 3 persistem: 21 imagens não gravadas",
            "Imagens da câmera 3 voltaram a ser gravadas: 0 imagens danificadas não gravadas desde o último aviso" }));
    EXPECT_EQ(listNames(folder('C')), (std::vector<std::string> { imageFileName(1, kDay), "VIEW.SYS" }));
    const RawImageFile f = readImageFile(file('C', 1));
    ASSERT_EQ(f.count(), 21);
    EXPECT_EQ(f.entry(20).camera, 3);
    expectWholeIndex(file('C', 1));
}

// A write that keeps failing (a picture each 0.5 s here) raises the banner once; the pictures
// lost after it are logged once a minute, and the first picture stored again says how many were
// lost since.
TEST_F(RecordingTest, AWriteFailureThatLastsIsShownOnceAndCountedEveryMinute)
{
    start();
    ASSERT_EQ(record(1, 300), -1);
    files.failPictures = true;
    for (int i = 0; i < 150; ++i) {
        steady.advance(500);
        ASSERT_EQ(record(1, 300), 0);
    }
    EXPECT_EQ(bannerTexts(),
        std::vector<std::string> {
            "Erro na gravação da imagem: #2 C:\\ZARUZUDU\\SRV1\\IMG_000000001_*.HRR" });
    // The first failure came at 0.5 s; the line of 60.5 s counts the 120 pictures after it.
    EXPECT_EQ(display.logLines,
        std::vector<std::string> { "Erro na gravação persiste: 120 imagens não gravadas (Erro na gravação da "
                                   "imagem: #2 C:\\ZARUZUDU\\SRV1\\IMG_000000001_*.HRR)" });

    files.failPictures = false;
    steady.advance(500);
    ASSERT_EQ(record(1, 300), -1);
    ASSERT_EQ(display.logLines.size(), 2u);
    EXPECT_EQ(display.logLines[1],
        "Gravação de imagens restabelecida: 29 imagens não gravadas desde o último aviso");
    EXPECT_EQ(readImageFile(file('C', 1)).count(), 2);
    expectWholeIndex(file('C', 1));

    // A new failure after that is shown again.
    files.failPictures = true;
    EXPECT_EQ(record(1, 300), 0);
    EXPECT_EQ(display.banners.size(), 2u);
}

TEST_F(RecordingTest, AFileThatCannotBeCreatedLeavesNothingBehindAndNoGapInTheNumbers)
{
    start();
    files.failCreate = true;
    EXPECT_EQ(record(1, 100), 0);
    files.failCreate = false;
    files.failNext = FailingFileIo::Region::NewIndex;
    EXPECT_EQ(record(1, 100), 0);
    EXPECT_EQ(bannerTexts(),
        (std::vector<std::string> {
            "Erro na criação do arquivo: C:\\ZARUZUDU\\SRV1\\IMG_000000001_40242.HRR >Code: 5",
            "Erro na gravação do header file: C:\\ZARUZUDU\\SRV1\\IMG_000000001_40242.HRR",
        }));
    EXPECT_FALSE(fs::exists(file('C', 1)));
    EXPECT_FALSE(fs::exists(folder('C') / "~IMG_NEW.TMP"));
    EXPECT_EQ(recorder->state().gLocalRecording, 1);

    ASSERT_EQ(record(1, 100), -1);
    EXPECT_EQ(readImageFile(file('C', 1)).count(), 1);
}

TEST_F(RecordingTest, WithoutAConfiguredUnitRecordingStops)
{
    source.config.configured = 0;
    start();
    EXPECT_EQ(record(1, 100), 0);
    EXPECT_EQ(
        bannerTexts(), (std::vector<std::string> { "Não há unidade de disco configurada para gravação." }));
    EXPECT_TRUE(display.banners[0].stop);
    EXPECT_EQ(recorder->state().gLocalRecording, 0);
    EXPECT_TRUE(display.recPanelHidden);
    EXPECT_EQ(display.indicatorsHidden.size(), 32u);
    EXPECT_FALSE(fs::exists(dir / "C" / "ZARUZUDU"));
}

TEST_F(RecordingTest, StoppingClosesTheFileOnceAndTheNextStartGoesOnInIt)
{
    start();
    ASSERT_EQ(record(1, 100), -1);
    EXPECT_EQ(recorder->state().gImageFileOpen[0], -1);
    recorder->qzStopRecording();
    EXPECT_EQ(recorder->state().gImageFileOpen[0], 0);
    EXPECT_EQ(recorder->state().gImageFileHandles[0], -1);
    EXPECT_TRUE(display.recPanelHidden);
    display.recPanelHidden = false;
    recorder->qzStopRecording(); // not recording: nothing happens
    EXPECT_FALSE(display.recPanelHidden);

    recorder->state().gLocalRecording = 1;
    ASSERT_EQ(record(2, 100), -1);
    EXPECT_EQ(readImageFile(file('C', 1)).count(), 2);
}

TEST_F(RecordingTest, TheCameraListIsWrittenAgainOnlyWhenTheStationAsksForIt)
{
    // gViewFileDue: -1 at start, set again by the station after each disconnection.
    int16_t& stationFlag = start().state().gViewFileDue;
    fs::create_directories(folder('C'));
    writeBytes(folder('C') / "view.sys", 2000); // an existing file, in another case, longer than the record

    ASSERT_EQ(record(1, 100), -1);
    EXPECT_EQ(stationFlag, 0);
    auto view = readAll(folder('C') / "view.sys");
    ASSERT_EQ(view.size(), 2000u); // rewritten in place: the bytes past the record stay
    EXPECT_EQ(view[1951 - 59], 'C');
    EXPECT_EQ(view[1999], 'x');
    EXPECT_FALSE(fs::exists(folder('C') / "VIEW.SYS"));

    source.names[0] = "ENTRADA";
    ASSERT_EQ(record(1, 100), -1);
    view = readAll(folder('C') / "view.sys");
    EXPECT_EQ(std::string(view.begin() + 32, view.begin() + 39), "CAM 1  ");

    stationFlag = -1; // a new connection
    ASSERT_EQ(record(1, 100), -1);
    view = readAll(folder('C') / "view.sys");
    EXPECT_EQ(std::string(view.begin() + 32, view.begin() + 39), "ENTRADA");
    EXPECT_EQ(stationFlag, 0);
}

// A recording folder deleted or renamed by hand is made again with the next file, and gets the
// camera list again without waiting for the station to ask.
TEST_F(RecordingTest, ARecordingFolderMadeAgainGetsItsCameraList)
{
    for (const bool deleted : { true, false }) {
        SCOPED_TRACE(deleted ? "deleted" : "renamed");
        fs::remove_all(dir / "C");
        fs::remove_all(dir / "renamed");
        fs::create_directories(dir / "C");
        start();
        ASSERT_EQ(record(1, 100), -1);
        ASSERT_TRUE(fs::exists(folder('C') / "VIEW.SYS"));
        if (deleted)
            fs::remove_all(folder('C'));
        else
            fs::rename(folder('C'), dir / "renamed");
        recorder->state().gCurrentFileHead.count = 500; // the next picture begins a file
        ASSERT_EQ(record(2, 100), -1);
        const auto view = readAll(folder('C') / "VIEW.SYS");
        ASSERT_EQ(view.size(), 1952u);
        EXPECT_EQ(std::string(view.begin() + 32, view.begin() + 37), "CAM 1");
    }
}

// A file left for the next one, or at the stop, is put on the disk before its handle is closed,
// with the name it has in its folder: a power cut loses no more than the files being written.
TEST_F(RecordingTest, AFileLeftIsOnTheDiskBeforeItIsClosed)
{
    start();
    ASSERT_EQ(record(1, 100), -1);
    ASSERT_EQ(record(1, 100), -1);
    recorder->state().gCurrentFileHead.count = 500;
    ASSERT_EQ(record(1, 100), -1);
    recorder->qzStopRecording();
    const std::string first = imageFileName(1, kDay), second = imageFileName(2, kDay);
    EXPECT_EQ(files.handled,
        (std::vector<std::string> { "synced " + first + " in SRV1", "synced " + second + " in SRV1" }));
}

// The recording folders and files are made for their owner alone, whatever the umask.
TEST_F(RecordingTest, RecordingsAreTheOperatorsAloneWhateverTheUmask)
{
    for (const mode_t mask : { 0000, 0022 }) {
        SCOPED_TRACE(mask);
        fs::remove_all(dir / "C");
        fs::create_directories(dir / "C");
        const mode_t before = ::umask(mask);
        start();
        const int16_t stored = record(1, 100);
        ::umask(before);
        ASSERT_EQ(stored, -1);
        const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
        EXPECT_EQ(mode(dir / "C" / "ZARUZUDU"), fs::perms::owner_all);
        EXPECT_EQ(mode(folder('C')), fs::perms::owner_all);
        EXPECT_EQ(mode(file('C', 1)), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(mode(folder('C') / "VIEW.SYS"), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(RecordingTest, DiskUsagePercentOfADrivesImageFolder)
{
    start();
    writeBytes(dir / "C" / "ZARUZUDU" / "A" / "x", 6000);
    writeBytes(dir / "C" / "ZARUZUDU" / "B" / "y", 4000);
    writeBytes(dir / "C" / "elsewhere", 50'000);
    meter.drives['C'] = { 100'000 };
    meter.drives['D'] = { 0 };
    struct Case {
        const char* drive;
        uint8_t reserve;
        double percent;
    };
    for (const Case c : { Case { "C:", 50, 20.0 }, Case { "C:", 100, 10.0 }, Case { "C:", 0, 0.0 },
             Case { "D:", 50, 0.0 }, Case { "Q:", 50, 0.0 }, Case { "  ", 50, 0.0 } }) {
        EXPECT_DOUBLE_EQ(recorder->qzGetDiskUsagePercent(c.drive, c.reserve), c.percent)
            << c.drive << " " << int(c.reserve);
    }
    EXPECT_EQ(diskPanelText("C:", 20.0), "Disco C: (20,0%)");
    EXPECT_EQ(diskPanelText("D:", 12.25), "Disco D: (12,2%)");
}

} // namespace
} // namespace qz::test
