// A recording process killed at arbitrary moments leaves files whose heads count only whole
// pictures: every counted entry decodes as a JPEG, and no image reported stored is missing.
#include "RecordingFixture.h"
#include "TestJpeg.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qz::test {
namespace {

struct CountedImages {
    long entries = 0;
    long undecodable = 0;
};

CountedImages checkFolder(const fs::path& folder)
{
    CountedImages counted;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("IMG_", 0) != 0) continue;
        const RawImageFile f = readImageFile(e.path());
        EXPECT_GE(f.bytes.size(), 10016u) << name;
        EXPECT_GE(f.count(), 0) << name;
        EXPECT_LE(f.count(), 500) << name;
        for (int n = 0; n < f.count(); ++n) {
            ++counted.entries;
            if (!decodesAsJpeg(f.picture(n))) {
                ++counted.undecodable;
                ADD_FAILURE() << name << " entry " << n << " does not decode";
            }
        }
    }
    return counted;
}

// Runs the child until it has reported `stored` images, then kills it. The images it reported.
long runAndKill(const fs::path& drive, long stored, long limit)
{
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string child = QZ_CRASH_CHILD;
    const std::string driveArg = drive.string();
    const std::string limitArg = std::to_string(limit);
    char* argv[] = { const_cast<char*>(child.c_str()), const_cast<char*>(driveArg.c_str()),
        const_cast<char*>(limitArg.c_str()), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return -1;
    }
    long reported = 0;
    char buf[256];
    while (reported < stored) {
        const auto want = static_cast<std::size_t>(std::min<long>(stored - reported, sizeof buf));
        const ssize_t n = ::read(out[0], buf, want);
        if (n <= 0) break;
        reported += n;
    }
    ::kill(pid, SIGKILL);
    // What the child reported before it died counts too.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        reported += n;
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "child failed with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return reported;
}

TEST(RecordingCrash, EveryCountedEntryIsAWholePictureAfterAKillAtAnyMoment)
{
    TempDir dir;
    const fs::path folder = dir / "ZARUZUDU" / "CRASH";
    std::mt19937 random(std::random_device {}());
    long reportedTotal = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const long stored = std::uniform_int_distribution<long>(1, 400)(random);
        const long reported = runAndKill(dir.path(), stored, 100000);
        ASSERT_GE(reported, stored);
        reportedTotal += reported;
        const CountedImages counted = checkFolder(folder);
        ASSERT_EQ(counted.undecodable, 0);
        // Each image reported stored is counted; at most the one being written when the kill
        // came is counted without having been reported.
        EXPECT_GE(counted.entries, reportedTotal);
        EXPECT_LE(counted.entries, reportedTotal + round + 1);
        reportedTotal = counted.entries;
    }
    EXPECT_GT(reportedTotal, 500); // the kills fell in more than one file
}

} // namespace
} // namespace qz::test
