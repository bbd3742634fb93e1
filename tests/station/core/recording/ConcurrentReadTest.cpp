// A viewer reads the recorded files while the station writes them. The kernel copies a write into
// the file from its first byte on, and a read does not wait for a write under way, so a reader
// may see any leading part of a write. Here the recording thread hands each write over in pieces
// and a reader thread reads the whole file after every piece: whatever a head counts must be
// whole at every one of those moments.
#include "RecordingFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qz::test {
namespace {

// The real file handles; every write goes out in pieces (16 bytes within the index, a page
// beyond), and after each piece the writer waits until the reader has read the file once.
class PiecewiseFileIo : public SystemImageFileIo {
public:
    bool writeAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data) override
    {
        const std::size_t piece = offset < kImageIndexSize ? 16 : 4096;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            if (!SystemImageFileIo::writeAt(
                    handle, offset + at, data.subspan(at, std::min(piece, data.size() - at))))
                return false;
            handOver();
        }
        return true;
    }

    // The reader: runs `read` after every piece until the writer has finished.
    void readEachPiece(const std::function<void()>& read)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return pending_ || finished_; });
            if (!pending_) return;
            read();
            pending_ = false;
            changed_.notify_all();
        }
    }
    void finish()
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

private:
    void handOver()
    {
        std::unique_lock lock(mutex_);
        pending_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !pending_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
    bool finished_ = false;
};

// The counted entries of a file as a reader sees it that are not whole: an entry outside the
// file, or one whose picture is not the JPEG it should be.
int countedButNotWhole(const RawImageFile& f)
{
    if (f.bytes.size() < kImageFileHeadSize) return 0;
    const int count = f.count();
    if (count < 0 || count > kImageEntryCount || f.bytes.size() < kImageIndexSize) return count == 0 ? 0 : 1;
    int broken = 0;
    for (int n = 0; n < count; ++n) {
        const RawEntry e = f.entry(n);
        const auto p = f.picture(n);
        const bool whole = e.camera >= 1 && e.camera <= 32 && e.offset >= kImageIndexSize && p.size() >= 4
            && p[0] == 0xFF && p[1] == 0xD8 && p[p.size() - 2] == 0xFF && p[p.size() - 1] == 0xD9;
        if (!whole) ++broken;
    }
    return broken;
}

TEST_F(RecordingTest, AReaderNeverSeesACountedEntryThatIsNotWhole)
{
    PiecewiseFileIo pieces;
    stamper.addComment = false;
    const fs::path recording = folder('C');

    // Past the first page of the index (entry 204 on) and into a second file.
    constexpr int kPictures = 520;
    long reads = 0, counted = 0, broken = 0;
    std::thread reader([&] {
        pieces.readEachPiece([&] {
            ++reads;
            for (const auto& name : listNames(recording)) {
                if (name.rfind("IMG_", 0) != 0) continue;
                const RawImageFile f = readImageFile(recording / name);
                counted += std::max<int>(f.bytes.size() >= 4 ? f.count() : 0, 0);
                broken += countedButNotWhole(f);
            }
        });
    });
    {
        ImageRecorder recorder(
            RecordingPorts { &paths, &source, &meter, &pieces, &stamper, &display, &steady, &sizer });
        recorder.qzScanImageDisks(source.config, recordingSuffix("SRV1"));
        recorder.state().gLocalRecording = 1;
        for (int i = 0; i < kPictures; ++i) {
            const auto picture = pictureBytes(40 + i % 7, static_cast<uint8_t>(i));
            if (recorder.qzRecordImage(static_cast<uint8_t>(i % 32 + 1), picture) != -1) {
                ADD_FAILURE() << "picture " << i << " not stored";
                break;
            }
        }
    }
    pieces.finish();
    reader.join();

    EXPECT_EQ(broken, 0) << "of " << counted << " counted entries seen in " << reads << " reads";
    EXPECT_GT(reads, 2000);
    EXPECT_TRUE(display.banners.empty());
    EXPECT_EQ(readImageFile(file('C', 1)).count(), 500);
    EXPECT_EQ(readImageFile(file('C', 2)).count(), kPictures - 500);
}

} // namespace
} // namespace qz::test
