/*
 * Plays one wave file at a time through a single WaveAudio control, tracking in gSound whether a
 * sound plays and whether it loops. setStationSound installs the control and routes its completion
 * to MMCISound_Done, which plays a looping sound again; qzPlaySound decides whether a new sound
 * replaces the current one.
 */
#include "station/core/alerts/StationSound.h"

#include "platform/paths/Paths.h"
#include "station/core/StationConfig.h"

namespace qz::inline station {

SoundState gSound;

namespace {

// Null means no control is installed and nothing plays.
WaveAudio* gAudio = nullptr;

void stopSound()
{
    // With nothing playing, the control is not closed and the flags are left as they are.
    if (gSound.gSoundPlaying == 0) return;
    if (gAudio) gAudio->close();
    gSound.gSoundLoop = 0;
    gSound.gSoundPlaying = 0;
}

} // namespace

void setStationSound(WaveAudio* audio)
{
    // Swapping controls stops the old one and detaches its callback, so a late completion from it
    // no longer arrives here.
    if (gAudio && gAudio != audio) {
        stopSound();
        gAudio->onDone = nullptr;
    }
    gAudio = audio;
    gSound.gSoundPlaying = 0;
    gSound.gSoundLoop = 0;
    if (gAudio) gAudio->onDone = [](int code) { MMCISound_Done(code); };
}

WaveAudio* stationSound()
{
    return gAudio;
}

void qzPlaySound(uint8_t mode, int16_t repeat, const std::string& path)
{
    if (mode == 0) {
        // Stopping is let through even with the sound disabled: what plays must be stoppable.
        stopSound();
        return;
    }
    if (mode != 1 || gStationConfig.soundEnabled == 0 || !gAudio) return;
    // Any nonzero repeat means loop.
    const int16_t loop = repeat != 0 ? -1 : 0;
    if (gSound.gSoundPlaying != 0) {
        // A looping sound already playing wins; a one-shot request never interrupts; only a loop
        // replaces a one-shot.
        if (gSound.gSoundLoop != 0 || loop == 0) return;
        stopSound();
    }
    const auto file = processPaths()->inProgramDir(path);
    // A missing file or a failed open leaves the flags idle.
    if (!file || !gAudio->open(*file)) return;
    if (!gAudio->play()) {
        gAudio->close();
        return;
    }
    gSound.gSoundLoop = loop;
    gSound.gSoundPlaying = -1;
}

void MMCISound_Done(int notifyCode)
{
    if (notifyCode != WaveNotifySuccessful || gSound.gSoundPlaying == 0) return;
    if (gSound.gSoundLoop != 0 && gAudio) {
        // Looping is asked for explicitly at each end; nothing relies on the control repeating.
        gAudio->prev();
        // If playing again fails, the sound is stopped and the flags are cleared.
        if (gAudio->play()) return;
    }
    stopSound();
}

} // namespace qz::station
