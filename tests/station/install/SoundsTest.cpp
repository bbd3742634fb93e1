// The five sounds a fresh program folder gets are wave data the station's player accepts.
#include "platform/sound/WaveFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qz {
namespace {

TEST(StationSounds, EveryGeneratedSoundIsPlayableWaveData)
{
    // The build writes them into bin/sounds, beside this test program.
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sounds";
    for (int n = 1; n <= 5; ++n) {
        const std::string path = (folder / ("NORV_SD" + std::to_string(n) + ".SYS")).string();
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto wave = parseWave(bytes);
        ASSERT_TRUE(wave) << path;
        EXPECT_EQ(wave->format.channels, 1);
        EXPECT_EQ(wave->format.sample, WaveSampleKind::Signed16);
        EXPECT_GT(wave->durationMs(wave->samples.size()), 100u) << path;
    }
}

} // namespace
} // namespace qz
