// The search of a day's image files: the time range, the cameras, which files are read and the
// limits of the result block.
#include "viewer/ImageSearch.h"

#include "RecordingFixture.h"
#include "shared/recfiles/ImageFileName.h"
#include "support/FifoOpen.h"
#include "viewer/Playback.h"
#include "viewer/RecordedImage.h"
#include "viewer/qzCalendario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace qz::viewer {
namespace {

using test::at;
using test::FixtureImage;
using test::imagesEvery;
using test::TempDir;
using test::writeImageFile;

constexpr int kYear = 2010, kMonth = 3, kDay = 5;
const int32_t kDayNumber = 40242;

int64_t secondsAt(int hour, int minute = 0, int second = 0)
{
    return *oleDateSeconds(test::oleOf(at(kYear, kMonth, kDay, hour, minute, second)));
}

SearchRange rangeOf(const std::filesystem::path& folder, int fromHour, int fromMinute, int fromSecond,
    int toHour, int toMinute, int toSecond, uint8_t type = 0)
{
    SearchRange r;
    r.folder = folder;
    r.dayNumber = kDayNumber;
    r.recordingType = type;
    r.start = secondsAt(fromHour, fromMinute, fromSecond);
    r.end = secondsAt(toHour, toMinute, toSecond);
    r.startTimeOfDay = fromHour * 3600 + fromMinute * 60 + fromSecond;
    return r;
}

SearchCameras allCameras()
{
    std::array<uint8_t, 32> order {};
    std::array<bool, 32> ticked {};
    for (int i = 0; i < 32; ++i)
        order[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1), ticked[static_cast<size_t>(i)] = true;
    return SearchCameras::fromRows(order, ticked);
}

std::string fileName(uint32_t number, const char* ext = ".HRR")
{
    return imageFileName(number, kDayNumber, ext);
}

TEST(ImageSearch, AnExactRangeFindsTheImagesOfThatSecond)
{
    TempDir dir;
    // 09:59:59.6 rounds to 10:00:00; 10:00:00.4 too; 10:00:01 does not match
    std::vector<FixtureImage> images = imagesEvery(at(kYear, kMonth, kDay, 9, 59, 58), 4, 1, { 1, 2 });
    writeImageFile(dir.path() / fileName(1), images);
    // shift the second and third image by fractions of a second in the index
    auto bytes = std::vector<uint8_t>();
    {
        std::ifstream in(dir.path() / fileName(1), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto setTime = [&](int n, double ole) {
        auto e = *imageEntryAt(bytes, n);
        e.time = ole;
        e.encode(std::span(bytes).subspan(imageEntryOffset(n)));
    };
    const double tenOclock = test::oleOf(at(kYear, kMonth, kDay, 10));
    setTime(1, tenOclock - 0.4 / 86400);
    setTime(2, tenOclock + 0.4 / 86400);
    test::writeBytes(dir.path() / fileName(1), bytes);
    // Written again now: its last write must still be that of its last image, whatever the hour.
    std::filesystem::last_write_time(
        dir.path() / fileName(1), test::localFileTime(at(kYear, kMonth, kDay, 10, 0, 1)));

    ResultBlock results(100);
    const auto cameras = allCameras();
    const auto range = rangeOf(dir.path(), 10, 0, 0, 10, 0, 0);
    ImageSearch search(results, cameras, range);
    EXPECT_EQ(search.qzSearchImages(), 2);
    ASSERT_EQ(results.count(), 2);
    EXPECT_EQ(results.at(1), (ResultRecord { 1, 2, 2, KindHrr, tenOclock - 0.4 / 86400 }));
    EXPECT_EQ(results.at(2).entryNumber, 3);
    EXPECT_EQ(results.at(2).camera, 1);
}

TEST(ImageSearch, FilesWrittenBeforeTheStartAreNotRead)
{
    TempDir dir;
    // Both files hold images at 10:00:00; their last writes tell the search what to expect.
    writeImageFile(dir.path() / fileName(1), imagesEvery(at(kYear, kMonth, kDay, 10), 1, 1),
        at(kYear, kMonth, kDay, 9, 59, 59));
    writeImageFile(dir.path() / fileName(2), imagesEvery(at(kYear, kMonth, kDay, 10), 1, 1),
        at(kYear, kMonth, kDay, 10, 0, 0));
    ResultBlock results(100);
    const auto cameras = allCameras();
    const auto range = rangeOf(dir.path(), 10, 0, 0, 11, 0, 0);
    ImageSearch search(results, cameras, range);
    EXPECT_EQ(search.qzSearchImages(), 1);
    EXPECT_EQ(results.at(1).fileNumber, 2);
    EXPECT_EQ(search.filesOpened(), 1);
}

// The clock set back gives a day's files, and the pictures of a file recorded before the recorder
// began a new file on it, times in any order: a file beginning after the range is passed over, and
// the files after it are still searched, every entry of each by its own time.
TEST(ImageSearch, FilesAndEntriesInAnyOrderOfTimeAreAllSearched)
{
    TempDir dir;
    writeImageFile(dir.path() / fileName(1), imagesEvery(at(kYear, kMonth, kDay, 8), 61, 60));
    writeImageFile(dir.path() / fileName(2), imagesEvery(at(kYear, kMonth, kDay, 9), 61, 60));
    writeImageFile(dir.path() / fileName(3), imagesEvery(at(kYear, kMonth, kDay, 11), 61, 60));
    // Recorded after the clock went back from 12:00 to 10:00.
    writeImageFile(dir.path() / fileName(4), imagesEvery(at(kYear, kMonth, kDay, 10), 5, 60),
        at(kYear, kMonth, kDay, 10, 4));
    // Set back from 10:45 to 09:35 within one file.
    auto setBackInside = imagesEvery(at(kYear, kMonth, kDay, 10, 40), 5, 60);
    const auto after = imagesEvery(at(kYear, kMonth, kDay, 9, 35), 5, 60);
    setBackInside.insert(setBackInside.end(), after.begin(), after.end());
    writeImageFile(dir.path() / fileName(5), setBackInside, at(kYear, kMonth, kDay, 12));

    ResultBlock results(1000);
    const auto cameras = allCameras();
    const auto range = rangeOf(dir.path(), 9, 30, 0, 10, 30, 0);
    ImageSearch search(results, cameras, range);
    EXPECT_EQ(search.qzSearchImages(), 31 + 5 + 5);
    EXPECT_EQ(search.filesOpened(), 4); // the first is passed over by its last write
    std::map<int32_t, std::vector<int16_t>> entries;
    for (int32_t i = 1; i <= results.count(); ++i)
        entries[results.at(i).fileNumber].push_back(results.at(i).entryNumber);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].front(), 31); // 09:30 .. 10:00 of the second file
    EXPECT_EQ(entries[2].size(), 31u);
    EXPECT_EQ(entries[4], (std::vector<int16_t> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(entries[5], (std::vector<int16_t> { 6, 7, 8, 9, 10 }));
}

TEST(ImageSearch, CamerasMapToPicturesInRowOrder)
{
    std::array<uint8_t, 32> order {};
    for (int i = 0; i < 32; ++i)
        order[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    order[0] = 5, order[1] = 2, order[4] = 1;
    std::array<bool, 32> ticked {};
    ticked[0] = ticked[1] = true;
    const auto c = SearchCameras::fromRows(order, ticked);
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.cameraToPicture[5], 0);
    EXPECT_EQ(c.cameraToPicture[2], 1);
    EXPECT_EQ(c.pictureToCamera[0], 5);
    EXPECT_EQ(c.pictureToCamera[1], 2);
    EXPECT_TRUE(c.searched[5] && c.searched[2]);
    EXPECT_FALSE(c.searched[1]);

    // only the ticked cameras are found
    TempDir dir;
    writeImageFile(
        dir.path() / fileName(1), imagesEvery(at(kYear, kMonth, kDay, 10), 10, 1, { 1, 2, 3, 4, 5 }));
    ResultBlock results(100);
    const auto range = rangeOf(dir.path(), 0, 0, 0, 23, 59, 59);
    ImageSearch search(results, c, range);
    EXPECT_EQ(search.qzSearchImages(), 4);
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(results.at(i).camera == 2 || results.at(i).camera == 5);
}

TEST(ImageSearch, SensorRecordingsListOnlySnsFiles)
{
    TempDir dir;
    // A folder name that a glob would read as a character class.
    const auto folder = dir.path() / "[Estacao]";
    writeImageFile(folder / fileName(1, ".HRR"), imagesEvery(at(kYear, kMonth, kDay, 10), 3, 1));
    writeImageFile(folder / fileName(2, ".SNS"), imagesEvery(at(kYear, kMonth, kDay, 10), 2, 1));
    writeImageFile(
        folder / imageFileName(3, kDayNumber + 1, ".SNS"), imagesEvery(at(kYear, kMonth, kDay, 10), 2, 1));
    ResultBlock results(100);
    const auto cameras = allCameras();
    const auto range = rangeOf(folder, 0, 0, 0, 23, 59, 59, 1);
    ImageSearch search(results, cameras, range);
    EXPECT_EQ(search.qzSearchImages(), 2);
    EXPECT_EQ(results.at(1).fileKind, KindSns);
    EXPECT_EQ(results.at(2).fileNumber, 2);
    EXPECT_EQ(listDayImageFiles(folder, kDayNumber, 0), (std::vector<std::string> { fileName(1, ".HRR") }));
}

TEST(ImageSearch, AFullBlockTakesNoMoreAndKeepsItsOldTail)
{
    TempDir dir;
    writeImageFile(dir.path() / fileName(1), imagesEvery(at(kYear, kMonth, kDay, 10), 4, 1));
    writeImageFile(dir.path() / fileName(2), imagesEvery(at(kYear, kMonth, kDay, 11), 4, 1));
    ResultBlock results(5);
    const auto cameras = allCameras();
    const auto range = rangeOf(dir.path(), 0, 0, 0, 23, 59, 59);
    ImageSearch search(results, cameras, range);
    EXPECT_EQ(search.qzSearchImages(), 5);
    EXPECT_TRUE(results.full());
    EXPECT_EQ(results.at(5).fileNumber, 2);
    EXPECT_EQ(results.at(5).entryNumber, 1);

    // a new search starts at 0 and leaves the records past its count as they were
    results.clear();
    const auto later = rangeOf(dir.path(), 11, 0, 3, 23, 59, 59);
    ImageSearch again(results, cameras, later);
    EXPECT_EQ(again.qzSearchImages(), 1);
    EXPECT_EQ(results.at(2).fileNumber, 1);
}

TEST(ImageSearch, DamagedFilesAddNothingAndTheSearchGoesOn)
{
    TempDir dir;
    const auto good = imagesEvery(at(kYear, kMonth, kDay, 10), 3, 1);
    auto writeWithCount = [&](uint32_t number, int16_t count) {
        writeImageFile(dir.path() / fileName(number), good);
        std::vector<uint8_t> bytes;
        std::ifstream in(dir.path() / fileName(number), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        in.close();
        ImageFileHead h { 2, count, {} };
        h.encode(bytes);
        test::writeBytes(dir.path() / fileName(number), bytes);
        std::filesystem::last_write_time(
            dir.path() / fileName(number), test::localFileTime(at(kYear, kMonth, kDay, 10, 0, 2)));
    };
    writeWithCount(1, 0);
    writeWithCount(2, 501);
    writeWithCount(3, -3);
    // a head without a whole entry, and a file cut inside its second entry (count says 3)
    test::writeBytes(dir.path() / fileName(4), { 2, 0, 1, 0 });
    {
        writeImageFile(dir.path() / fileName(5), good);
        std::filesystem::resize_file(dir.path() / fileName(5), 16 + 20 + 10);
    }
    // cameras 0 and 33 match no camera
    std::vector<FixtureImage> odd = good;
    odd[0].camera = 0;
    odd[1].camera = 33;
    writeImageFile(dir.path() / fileName(6), odd);
    for (uint32_t n : { 4u, 5u })
        std::filesystem::last_write_time(
            dir.path() / fileName(n), test::localFileTime(at(kYear, kMonth, kDay, 10, 0, 2)));

    ResultBlock results(100);
    const auto cameras = allCameras();
    const auto range = rangeOf(dir.path(), 0, 0, 0, 23, 59, 59);
    ImageSearch search(results, cameras, range);
    EXPECT_EQ(search.qzSearchImages(), 2);
    EXPECT_EQ(results.at(1), (ResultRecord { 5, 1, 1, KindHrr, test::oleOf(good[0].time) }));
    EXPECT_EQ(results.at(2), (ResultRecord { 6, 3, 1, KindHrr, test::oleOf(good[2].time) }));
}

// A pipe given an image file's name holds no one up: the search and the playback pass it over as
// they pass over a file that cannot be read, without waiting for a writer.
TEST(ImageSearch, APipeNamedLikeAnImageFileIsPassedOver)
{
    TempDir dir;
    const auto images = imagesEvery(at(kYear, kMonth, kDay, 10), 2, 1);
    writeImageFile(dir.path() / fileName(1), images);
    writeImageFile(dir.path() / fileName(3), images);
    const auto pipe = dir.path() / fileName(2);
    ASSERT_TRUE(test::makeFifo(pipe));

    ResultBlock results(100);
    const auto cameras = allCameras();
    const auto range = rangeOf(dir.path(), 0, 0, 0, 23, 59, 59);
    int32_t found = -1;
    EXPECT_TRUE(test::returnsWithoutAWriter(pipe, [&] {
        ImageSearch search(results, cameras, range);
        found = search.qzSearchImages();
    }));
    ASSERT_EQ(found, 4);
    EXPECT_EQ(results.at(2).fileNumber, 1);
    EXPECT_EQ(results.at(3).fileNumber, 3);

    std::vector<uint8_t> buffer(1000);
    std::optional<RecordedImage> image;
    EXPECT_TRUE(test::returnsWithoutAWriter(pipe, [&] { image = readRecordedImage(pipe, 1, 1, buffer); }));
    EXPECT_FALSE(image);
    EXPECT_TRUE(readRecordedImage(dir.path() / fileName(3), 1, 1, buffer));
}

TEST(ImageSearch, FileKindsFromTheName)
{
    EXPECT_EQ(fileKindOfName("IMG_000000001_40242.HRR"), KindHrr);
    EXPECT_EQ(fileKindOfName("IMG_000000001_40242.HRR_"), KindHrrMark);
    EXPECT_EQ(fileKindOfName("IMG_000000001_40242.SNS"), KindSns);
    EXPECT_EQ(fileKindOfName("IMG_000000001_40242.SNS_"), KindSnsMark);
    EXPECT_STREQ(fileKindExtension(KindHrrMark), ".HRR");
    EXPECT_STREQ(fileKindExtension(KindSnsMark), ".SNS");
}

} // namespace
} // namespace qz::viewer

namespace qz::viewer {
namespace {

TEST(ImageSearch, TimesRoundToTheNearestSecondAtBothEnds)
{
    // Offsets in seconds from 10:00:00 for a range of exactly 10:00:00, and whether they match.
    const std::pair<double, bool> cases[] = {
        { -0.6, false },
        { -0.5001, false },
        { -0.4999, true },
        { 0.0, true },
        { 0.4999, true },
        { 0.5001, false },
        { 0.6, false },
    };
    TempDir dir;
    std::vector<FixtureImage> images(std::size(cases));
    writeImageFile(dir.path() / fileName(1), images, at(kYear, kMonth, kDay, 10, 0, 1));
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(dir.path() / fileName(1), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const double ten = test::oleOf(at(kYear, kMonth, kDay, 10));
    for (size_t n = 0; n < std::size(cases); ++n) {
        ImageEntry e { 1, {}, ten + cases[n].first / 86400, 4, static_cast<uint32_t>(kImageIndexSize) };
        e.encode(std::span(bytes).subspan(imageEntryOffset(static_cast<int>(n))));
    }
    ImageFileHead { 2, static_cast<int16_t>(std::size(cases)), {} }.encode(bytes);
    test::writeBytes(dir.path() / fileName(1), bytes);
    std::filesystem::last_write_time(
        dir.path() / fileName(1), test::localFileTime(at(kYear, kMonth, kDay, 10, 0, 1)));

    ResultBlock results(100);
    const auto cameras = allCameras();
    const auto range = rangeOf(dir.path(), 10, 0, 0, 10, 0, 0);
    ImageSearch search(results, cameras, range);
    search.qzSearchImages();
    std::vector<int> found;
    for (int32_t i = 1; i <= results.count(); ++i)
        found.push_back(results.at(i).entryNumber);
    std::vector<int> expected;
    for (size_t n = 0; n < std::size(cases); ++n)
        if (cases[n].second) expected.push_back(static_cast<int>(n + 1));
    EXPECT_EQ(found, expected);

    // A block with room for two only: the times that round outside leave their room to those after.
    ResultBlock two(2);
    ImageSearch small(two, cameras, range);
    EXPECT_EQ(small.qzSearchImages(), 2);
    EXPECT_EQ(two.at(1).entryNumber, expected[0]);
    EXPECT_EQ(two.at(2).entryNumber, expected[1]);
}

} // namespace
} // namespace qz::viewer

namespace qz::viewer {
namespace {

// Every record of a search as the plain reading of each listed file, entry by entry, gives it.
std::vector<ResultRecord> everyMatchInOrder(
    const std::filesystem::path& folder, const SearchCameras& cameras, const SearchRange& range)
{
    std::vector<ResultRecord> out;
    for (const auto& name : listDayImageFiles(folder, range.dayNumber, range.recordingType)) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        const auto head = ImageFileHead::decode(bytes);
        for (int n = 0; head && n < head->count; ++n) {
            const auto e = *imageEntryAt(bytes, n);
            const auto t = oleDateSeconds(e.time);
            if (e.camera >= 1 && e.camera <= 32 && cameras.searched[e.camera] && t && *t >= range.start
                && *t <= range.end)
                out.push_back({ static_cast<int32_t>(parseImageFileName(name)->number),
                    static_cast<int16_t>(n + 1), e.camera, KindHrr, e.time });
        }
    }
    return out;
}

// What playback draws, in order: the position and the record it read there.
class DrawnRecords : public PlaybackHost {
public:
    explicit DrawnRecords(const ResultBlock& results)
        : results_(results)
    {
    }
    bool drawResult(int32_t position) override
    {
        drawn.emplace_back(position, results_.at(position));
        return true;
    }
    void preparePlaybackBar() override { }
    void showTransportButtons(const TransportButtons&) override { }
    void setPlayTimer(bool, uint32_t) override { }
    void setSpeedCaption(const std::string&) override { }
    void setAccelerationText(const std::string&) override { }
    void setScrollSelection(int32_t) override { }
    void clearCameraSelection() override { }
    bool messageBoxOpen() const override { return false; }
    std::string text(int) const override { return {}; }

    std::vector<std::pair<int32_t, ResultRecord>> drawn;

private:
    const ResultBlock& results_;
};

std::vector<std::pair<int32_t, ResultRecord>> playedThrough(const ResultBlock& results)
{
    DrawnRecords host(results);
    Playback playback(results, host);
    playback.qzStepFrames(StepMode::First, false);
    for (int i = 0; i < 5; ++i)
        playback.qzStepFrames(StepMode::Next, true);
    playback.MbAceleracaoFrame_Click(1);
    for (int i = 0; i < 4; ++i)
        playback.qzStepFrames(StepMode::Next, true);
    playback.qzStepFrames(StepMode::Previous, true);
    playback.qzStepFrames(StepMode::Previous, true);
    for (int32_t value : { 2, 37, 64, 65, 130, results.count() })
        playback.SliderRolagem_Scroll(value);
    playback.SliderRolagem_MouseUp(100);
    playback.MbAceleracaoFrame_Click(0);
    while (playback.resultPosition() < results.count())
        playback.TmPlay_Timer();
    return host.drawn;
}

TEST(ImageSearch, RecordsComeInFileAndEntryOrderWithEveryGapKept)
{
    TempDir dir;
    // Cameras 1, 3 and 4 ticked: files of mixed cameras leave gaps, one file of camera 1 none,
    // one file of camera 2 nothing; the range starts and ends inside files.
    writeImageFile(
        dir.path() / fileName(1), imagesEvery(at(kYear, kMonth, kDay, 9, 59, 0), 100, 1, { 1, 2, 3, 4 }));
    writeImageFile(
        dir.path() / fileName(2), imagesEvery(at(kYear, kMonth, kDay, 10, 0, 40), 200, 1, { 2, 3 }));
    writeImageFile(dir.path() / fileName(3), imagesEvery(at(kYear, kMonth, kDay, 10, 4, 0), 30, 1, { 1 }));
    writeImageFile(dir.path() / fileName(4), imagesEvery(at(kYear, kMonth, kDay, 10, 4, 30), 20, 1, { 2 }));
    writeImageFile(
        dir.path() / fileName(5), imagesEvery(at(kYear, kMonth, kDay, 10, 4, 50), 300, 1, { 4, 1, 3, 2 }));
    writeImageFile(dir.path() / fileName(6), imagesEvery(at(kYear, kMonth, kDay, 10, 10), 10, 1, { 1 }));
    std::array<uint8_t, 32> order {};
    std::array<bool, 32> ticked {};
    for (int i = 0; i < 32; ++i)
        order[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    ticked[0] = ticked[2] = ticked[3] = true;
    const auto cameras = SearchCameras::fromRows(order, ticked);
    const auto range = rangeOf(dir.path(), 9, 59, 30, 10, 5, 0);

    const auto expected = everyMatchInOrder(dir.path(), cameras, range);
    ASSERT_EQ(expected.size(), 53u + 100u + 30u + 9u);
    ResultBlock results(1000);
    ImageSearch search(results, cameras, range);
    ASSERT_EQ(search.qzSearchImages(), static_cast<int32_t>(expected.size()));
    ASSERT_EQ(results.count(), static_cast<int32_t>(expected.size()));
    // In order, and backwards, which reads the files in the other order.
    for (int32_t p = 1; p <= results.count(); ++p)
        ASSERT_EQ(results.at(p), expected[static_cast<size_t>(p - 1)]) << "position " << p;
    for (int32_t p = results.count(); p >= 1; --p)
        ASSERT_EQ(results.at(p), expected[static_cast<size_t>(p - 1)]) << "position " << p;

    // Playback, stepping and the slider meet the same records in the same places as with every
    // record held whole.
    ResultBlock whole(results.count());
    for (const auto& r : expected)
        whole.append(r);
    EXPECT_EQ(playedThrough(results), playedThrough(whole));

    // A file gone since the search leaves its records as the search found them.
    std::filesystem::remove(dir.path() / fileName(3));
    const int32_t ofThirdFile = 53 + 100 + 1;
    results.at(1);
    results.at(results.count());
    EXPECT_EQ(results.at(ofThirdFile), expected[static_cast<size_t>(ofThirdFile - 1)]);
    EXPECT_EQ(results.at(ofThirdFile).camera, 1);
}

} // namespace
} // namespace qz::viewer
