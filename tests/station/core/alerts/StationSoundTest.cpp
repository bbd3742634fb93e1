// The station's sound rules with a fake multimedia control: one sound at a time, a repeating
// alert taking over from a one-shot notice, explicit looping, and the configuration's switch.
#include "station/core/alerts/AlertFakes.h"

namespace qz::test {
namespace {

using Commands = std::vector<std::string>;

TEST_F(AlertsTest, RepeatingSoundLoopsAtEachEndUntilStopped)
{
    qzPlaySound(1, -1, kAlertSound);
    EXPECT_EQ(audio.take(), Commands({ "Open NORV_SD1.SYS", "Play" }));
    audio.finish();
    audio.finish();
    EXPECT_EQ(audio.take(), Commands({ "Prev", "Play", "Prev", "Play" }));
    audio.finish(WaveNotifyAborted);
    EXPECT_TRUE(audio.take().empty()) << "other notify codes are ignored";

    qzPlaySound(1, -1, kAlertSound); // a raise while it plays changes nothing
    qzPlaySound(1, 0, kChatSound);
    EXPECT_TRUE(audio.take().empty());

    qzPlaySound(0, 0, {});
    EXPECT_EQ(audio.take(), Commands({ "Close" }));
    EXPECT_EQ(gSound.gSoundPlaying, 0);
    EXPECT_EQ(gSound.gSoundLoop, 0);
    audio.finish();
    qzPlaySound(0, 0, {});
    EXPECT_TRUE(audio.take().empty()) << "nothing plays: no command";
}

TEST_F(AlertsTest, OneShotSoundEndsByItselfAndGivesWayToARepeatingOne)
{
    qzPlaySound(1, 0, kConnectSound);
    qzPlaySound(1, 0, kChatSound); // dropped, not queued
    EXPECT_EQ(audio.take(), Commands({ "Open NORV_SD3.SYS", "Play" }));

    qzPlaySound(1, -1, kAlertSound);
    EXPECT_EQ(audio.take(), Commands({ "Close", "Open NORV_SD1.SYS", "Play" }));
    EXPECT_EQ(gSound.gSoundLoop, -1);

    qzPlaySound(0, 0, {});
    qzPlaySound(1, 0, kDisconnectSound);
    audio.take();
    audio.finish();
    EXPECT_EQ(audio.take(), Commands({ "Close" }));
    EXPECT_EQ(gSound.gSoundPlaying, 0);
}

TEST_F(AlertsTest, SoundDisabledOrUnreadablePlaysNothing)
{
    gStationConfig.soundEnabled = 0;
    master.qzAlertError("x", 0);
    EXPECT_TRUE(audio.take().empty());
    EXPECT_EQ(gSound.gSoundPlaying, 0);

    gStationConfig.soundEnabled = -1;
    audio.openSucceeds = false;
    qzPlaySound(1, -1, kAlertSound);
    EXPECT_EQ(gSound.gSoundPlaying, 0) << "a file that does not open leaves nothing playing";
    audio.openSucceeds = true;
    audio.take();
    qzPlaySound(1, -1, kAlertSound);
    EXPECT_EQ(audio.take(), Commands({ "Open NORV_SD1.SYS", "Play" }));

    // Switched off while a sound plays: it can still be stopped.
    gStationConfig.soundEnabled = 0;
    qzPlaySound(0, 0, {});
    EXPECT_EQ(audio.take(), Commands({ "Close" }));
}

TEST_F(AlertsTest, SoundFileIsFoundInTheProgramFolder)
{
    struct PathRecorder : FakeWaveAudio {
        bool open(const std::filesystem::path& file) override
        {
            path = file;
            return FakeWaveAudio::open(file);
        }
        std::filesystem::path path;
    } recorder;
    setStationSound(&recorder);
    qzPlaySound(1, 0, kSpeakerSound);
    EXPECT_EQ(recorder.path, programDir() / "SYSTEM" / "NORV_SD5.SYS");
    setStationSound(&audio);
}

} // namespace
} // namespace qz::test
