#include "platform/sound/QtWaveAudio.h"
#include "platform/TempDir.h"
#include "platform/sound/WaveBytes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>

namespace qz::test {
namespace {

class QtWaveAudioTest : public ::testing::Test {
protected:
    QtWaveAudioTest()
    {
        audio.onDone = [this](int code) { done.push_back(code); };
    }

    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Lets queued notifications through; never waits for time to pass.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    TempDir dir;
    QtWaveAudio audio;
    std::vector<int> done;
};

// The station's sound files are wave data under another name. A sound with no samples left ends
// at once, with or without a sound device.
TEST_F(QtWaveAudioTest, PlaysASysFileToItsEndAndAgainAfterRewinding)
{
    ASSERT_TRUE(audio.open(write("NORV_SD1.SYS", pcm16Wave(0))));
    ASSERT_TRUE(audio.play());
    EXPECT_TRUE(done.empty()) << "the end is told from the event loop, not from inside Play";
    settle();
    EXPECT_EQ(done, std::vector<int>({ WaveNotifySuccessful }));

    ASSERT_TRUE(audio.prev());
    ASSERT_TRUE(audio.play());
    settle();
    EXPECT_EQ(done, std::vector<int>({ WaveNotifySuccessful, WaveNotifySuccessful }));
}

TEST_F(QtWaveAudioTest, CloseAndReopenDropAPendingEnd)
{
    const auto file = write("NORV_SD2.SYS", pcm16Wave(0));
    ASSERT_TRUE(audio.open(file));
    audio.play();
    audio.close();
    settle();
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(audio.play()) << "nothing is open after Close";

    ASSERT_TRUE(audio.open(file));
    audio.play();
    ASSERT_TRUE(audio.open(file)); // a second Open closes the first file
    settle();
    EXPECT_TRUE(done.empty());
}

TEST_F(QtWaveAudioTest, FilesThatAreNotWaveDataDoNotOpen)
{
    EXPECT_FALSE(audio.open(dir / "missing.SYS"));
    EXPECT_FALSE(audio.open(write("NORV_SD3.SYS", std::vector<uint8_t>(100, 'x'))));
    EXPECT_FALSE(audio.play());
    EXPECT_FALSE(audio.prev());
}

} // namespace
} // namespace qz::test

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
