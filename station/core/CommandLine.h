// The station's command line: the whole text after the program name, compared with case against
// each switch. Only one switch can be given.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::inline station {

enum class StationSwitch { None, CreateSys, SmallMemory, DebugComm, Slow, SecondMonitor };

// The program's arguments joined by blanks, as the command line the original received.
std::string commandLineOf(int argc, const char* const* argv);
StationSwitch parseStationSwitch(std::string_view commandLine);

// Sets gDebugComm, gDrawPacing and gMonitorNumber from the switch.
void applyStationSwitch(StationSwitch sw);

// What the command line's switch set.
struct CommandLineState {
    // -1 in debug mode ("debugcomm_E"): communication log and extra monitor texts.
    int16_t gDebugComm = 0;
    // Milliseconds between two drawn network images, per mosaic style 1..7 (index 0 = style 1).
    std::array<int32_t, 7> gDrawPacing { 0, 0, 14, 14, 14, 14, 0 };
    // 2 when the windows go on the second screen, to the right of the first.
    uint8_t gMonitorNumber = 1;
};

extern CommandLineState gCommandLine;

// The pacing of a mosaic style; 0 for a style outside 1..7.
int32_t drawPacingOf(int style);

} // namespace qz::station
