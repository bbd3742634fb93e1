// The station's sounds: one wave file at a time through the multimedia control MMCISound, an alert
// sound repeating until it is stopped.
#pragma once

#include "platform/sound/WaveAudio.h"

#include <cstdint>
#include <string>

namespace qz::inline station {

// The alert sound (errors, panic, alarms, input alarms, video loss), repeated until stopped.
constexpr const char* kAlertSound = "\\SYSTEM\\NORV_SD1.SYS";
constexpr const char* kChatSound = "\\SYSTEM\\NORV_SD2.SYS";
constexpr const char* kConnectSound = "\\SYSTEM\\NORV_SD3.SYS";
constexpr const char* kDisconnectSound = "\\SYSTEM\\NORV_SD4.SYS";
constexpr const char* kSpeakerSound = "\\SYSTEM\\NORV_SD5.SYS";

struct SoundState {
    int16_t gSoundPlaying = 0; // -1 while a wave file is open and playing
    int16_t gSoundLoop = 0; // -1 when it plays again at its end
};

extern SoundState gSound;

// The control the sounds play through (nullptr: none, nothing plays). Its completion
// notification is routed to MMCISound_Done.
void setStationSound(WaveAudio* audio);
WaveAudio* stationSound();

// mode 1 plays the wave file at `path` (relative to the program folder), repeating when repeat is
// set; mode 0 stops the sound playing. Nothing plays while the station's sound is disabled. A
// sound that plays goes on and the new one is dropped, except that a repeating sound takes over
// from one that plays once, so an alert is never left silent behind a short notice.
void qzPlaySound(uint8_t mode, int16_t repeat, const std::string& path);

// The control's completion notification: played to the end (1) starts a repeating sound again
// from its start, else the sound is stopped. Other codes are ignored.
void MMCISound_Done(int notifyCode);

} // namespace qz::station
