// The unit's measure apart from recording: what a measure that ran while recording went on is
// worth, and the measuring thread of the station.
#include "RecordingFixture.h"

#include "station/core/recording/UnitMeasure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qz::test {
namespace {

class UnitMeasureTest : public ::testing::Test {
protected:
    TempDir dir;
    SyncFolderSizer sizer;
    UnitMeasure measure { sizer };
    fs::path root = dir / "ZARUZUDU";
    fs::path open = root / "SRV" / "IMG_000000002_40242.HRR";

    UnitMeasureTest()
    {
        writeBytes(root / "SRV" / "IMG_000000001_40242.HRR", 5000);
        writeBytes(open, 700);
        writeBytes(root / "OTHER" / "x", 300);
        measure.set(1, 6000);
    }
};

TEST_F(UnitMeasureTest, AMeasureCountsTheOpenFileByItsEndAndDropsWhatRecordingChangedMeanwhile)
{
    // Pictures appended while the measure runs are counted by the open file's end.
    sizer.holding = true;
    measure.request(1, root, open);
    EXPECT_EQ(sizer.measures, 0); // begun by the next collect
    EXPECT_EQ(measure.collect(1, open, 700), 0);
    EXPECT_EQ(sizer.measures, 1);
    writeBytes(root / "OTHER" / "y", 1000); // by hand
    measure.appended(1, 300);
    EXPECT_EQ(measure.collect(1, open, 1000), 0); // still running
    sizer.release();
    EXPECT_EQ(measure.collect(1, open, 1000), 1);
    EXPECT_EQ(measure.bytes(1), 5000 + 300 + 1000 + 1000);

    // A file that recording deleted while the measure ran may or may not be in it: dropped, and
    // the measure asked for meanwhile is begun instead.
    measure.request(1, root, open);
    measure.collect(1, open, 1000);
    fs::remove(root / "SRV" / "IMG_000000001_40242.HRR");
    measure.changed(1, -5000);
    measure.request(1, root, open);
    EXPECT_EQ(sizer.measures, 2);
    sizer.release();
    EXPECT_EQ(measure.collect(1, open, 1000), 0);
    EXPECT_EQ(measure.bytes(1), 1300 + 1000);
    EXPECT_EQ(sizer.measures, 3);
    writeBytes(root / "OTHER" / "z", 50);
    sizer.release();
    EXPECT_EQ(measure.collect(1, open, 1000), 1);
    EXPECT_EQ(measure.bytes(1), 1000 + 300 + 1000 + 50);

    // Another file open now than the one left out: dropped.
    measure.request(1, root, open);
    measure.collect(1, open, 1000);
    sizer.release();
    EXPECT_EQ(measure.collect(1, root / "SRV" / "IMG_000000003_40242.HRR", 10), 0);
    EXPECT_EQ(measure.bytes(1), 2350);

    // Not begun while recording clears the unit; a measure of a unit without its open file, the
    // open file being on another unit.
    measure.request(2, root, {});
    measure.collect(1, open, 1000, false);
    EXPECT_EQ(sizer.measures, 4);
    measure.collect(1, open, 1000);
    EXPECT_EQ(sizer.measures, 5);
    sizer.release();
    EXPECT_EQ(measure.collect(1, open, 1000), 2);
    EXPECT_EQ(measure.bytes(2), 700 + 300 + 1000 + 50);
    EXPECT_EQ(measure.bytes(1), 2350);

    // A sizer that measures at once gives its figure with the collect that begins it.
    sizer.holding = false;
    measure.request(1, root, open);
    EXPECT_EQ(measure.collect(1, open, 999), 1);
    EXPECT_EQ(measure.bytes(1), 300 + 1000 + 50 + 999);

    // The open file, moved away with its folder, is no longer under the root.
    fs::rename(root / "SRV", dir / "SRV");
    measure.request(1, root, open);
    EXPECT_EQ(measure.collect(1, open, 999), 1);
    EXPECT_EQ(measure.bytes(1), 300 + 1000 + 50);
}

// The figure of the measure begun, or nothing once a minute has passed without it: a sizer that
// never finishes fails the test instead of hanging the run.
std::optional<FolderBytes> waitForFigure(ThreadFolderSizer& sizer)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::optional<FolderBytes> figure;
    while (!(figure = sizer.done()) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    return figure;
}

TEST(ThreadFolderSizerTest, MeasuresAwayFromTheCallersThread)
{
    TempDir dir;
    writeBytes(dir / "a" / "x", 1234);
    writeBytes(dir / "a" / "b" / "y", 766);
    writeBytes(dir / "a" / "open", 5000);
    ThreadFolderSizer sizer;
    ASSERT_TRUE(sizer.begin(dir / "a", dir / "a" / "open"));
    EXPECT_EQ(waitForFigure(sizer), (FolderBytes { 2000, true }));
    EXPECT_EQ(sizer.done(), std::nullopt); // taken once
    ASSERT_TRUE(sizer.begin(dir / "a", {}));
    EXPECT_EQ(waitForFigure(sizer), (FolderBytes { 7000, false }));
    EXPECT_TRUE(sizer.begin(dir / "missing", {}));
    EXPECT_EQ(waitForFigure(sizer), FolderBytes {});
}

// Many measures in a row, of two folders in turn, each taken once and each the figure of the
// folder it was begun on (never the one before); a sizer ended while it measures ends at once.
TEST(ThreadFolderSizerTest, EachMeasureIsTheOneBegunOverManyRounds)
{
    TempDir dir;
    writeBytes(dir / "a" / "x", 100);
    writeBytes(dir / "b" / "y", 200);
    writeBytes(dir / "b" / "z", 50);
    ThreadFolderSizer sizer;
    for (int round = 0; round < 2000; ++round) {
        const bool a = round % 2 == 0;
        ASSERT_TRUE(sizer.begin(dir / (a ? "a" : "b"), {}));
        const auto figure = waitForFigure(sizer);
        ASSERT_TRUE(figure) << round;
        ASSERT_EQ(figure->bytes, a ? 100 : 250) << round;
        ASSERT_EQ(sizer.done(), std::nullopt) << round;
    }
    for (int round = 0; round < 200; ++round) {
        ThreadFolderSizer ended;
        ASSERT_TRUE(ended.begin(dir.path(), {}));
    }
}

} // namespace
} // namespace qz::test
