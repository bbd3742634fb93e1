#include "platform/sysutil/HandleIo.h"
#include "platform/TempDir.h"
#include "platform/sysutil/SystemUtility.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qz {
namespace {

TEST(HandleIo, WritesAndReadsAtTheirOwnOffsetsAndReportsTheSize)
{
    test::TempDir dir;
    int32_t error = 0;
    const int32_t fd = createFile(dir / "f.bin", kCreateAlways, error);
    ASSERT_GE(fd, 0);

    // A write past the end leaves a gap of zeros, and a later write before it does not move it.
    const std::array<uint8_t, 3> tail { 7, 8, 9 };
    const std::array<uint8_t, 2> head { 1, 2 };
    ASSERT_TRUE(writeHandleAt(fd, 10, tail));
    ASSERT_TRUE(writeHandleAt(fd, 0, head));
    EXPECT_EQ(handleSize(fd), 13u);

    std::array<uint8_t, 13> all {};
    ASSERT_TRUE(readHandleAt(fd, 0, all));
    EXPECT_EQ(all, (std::array<uint8_t, 13> { 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9 }));

    // A read that would run past the end fails rather than returning fewer bytes.
    std::array<uint8_t, 4> pastEnd {};
    EXPECT_FALSE(readHandleAt(fd, 11, pastEnd));
    EXPECT_TRUE(closeFileHandle(fd));

    EXPECT_FALSE(writeHandleAt(-1, 0, head));
    EXPECT_FALSE(readHandleAt(-1, 0, pastEnd));
    EXPECT_FALSE(handleSize(-1).has_value());
    EXPECT_FALSE(closeFileHandle(-1));
}

// Handles given to the closer are closed by it, what was written kept; one ended while handles
// wait closes them all first.
TEST(SyncedCloser, ClosesEveryHandleGivenAndKeepsWhatWasWritten)
{
    test::TempDir dir;
    const std::array<uint8_t, 3> bytes { 4, 5, 6 };
    std::vector<int32_t> handles;
    {
        SyncedCloser closer;
        for (int i = 0; i < 6; ++i) {
            int32_t error = 0;
            const int32_t fd = createFile(dir / std::to_string(i), kCreateAlways, error);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(writeHandleAt(fd, 0, bytes));
            handles.push_back(fd);
            closer.close(fd, i % 2 ? dir.path() : std::filesystem::path());
            if (i == 2) {
                closer.drain();
                for (int j = 0; j <= 2; ++j)
                    EXPECT_EQ(::fcntl(handles[static_cast<std::size_t>(j)], F_GETFD), -1) << j;
            }
        }
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(std::filesystem::file_size(dir / std::to_string(i)), 3u);
        EXPECT_EQ(::fcntl(handles[static_cast<std::size_t>(i)], F_GETFD), -1) << i;
    }
}

// Several writers hand their files to one closer at once, some waiting for it meanwhile, round
// after round: every file keeps what was written to it, no writer's handle is closed under it (its
// writes would fail), and every handle given is closed once the closer has ended, none left open.
TEST(SyncedCloser, ManyWritersAtOnceEachHandleClosedOnceAndNoneLeft)
{
    test::TempDir dir;
    const auto openHandles = [] {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)e;
            ++n;
        }
        return n;
    };
    constexpr int kWriters = 4, kRounds = 150;
    std::atomic<int> failures { 0 };
    const size_t before = openHandles();
    {
        SyncedCloser closer;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                for (int r = 0; r < kRounds; ++r) {
                    int32_t error = 0;
                    const std::filesystem::path name = dir / (std::to_string(w) + "-" + std::to_string(r));
                    const int32_t fd = createFile(name, kCreateAlways, error);
                    const std::array<uint8_t, 2> bytes { uint8_t(w), uint8_t(r) };
                    if (fd < 0 || !writeHandleAt(fd, 0, bytes) || !writeHandleAt(fd, 2, bytes)) {
                        failures.fetch_add(1);
                        continue;
                    }
                    closer.close(fd, r % 3 ? std::filesystem::path() : dir.path());
                    if (r % 17 == w) closer.drain();
                }
            });
        }
        for (std::thread& t : writers)
            t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(openHandles(), before);
    for (int w = 0; w < kWriters; ++w)
        for (int r = 0; r < kRounds; ++r)
            EXPECT_EQ(std::filesystem::file_size(dir / (std::to_string(w) + "-" + std::to_string(r))), 4u)
                << w << "-" << r;
}

} // namespace
} // namespace qz
