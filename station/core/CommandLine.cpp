/*
 * Joins the arguments into one command line, maps the whole line to at most one switch, and
 * applies it to gCommandLine.
 */
#include "station/core/CommandLine.h"

namespace qz::inline station {

CommandLineState gCommandLine;

std::string commandLineOf(int argc, const char* const* argv)
{
    std::string line;
    // Starts at 1 to skip the program name. {"prog", "Monitor_2"} gives "Monitor_2", while two
    // arguments give "a b", which matches no switch.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

StationSwitch parseStationSwitch(std::string_view commandLine)
{
    // Exact, case-sensitive comparison: "CreateSys" gives None.
    if (commandLine == "createsys") return StationSwitch::CreateSys;
    if (commandLine == "smallmemory") return StationSwitch::SmallMemory;
    if (commandLine == "debugcomm_E") return StationSwitch::DebugComm;
    if (commandLine == "RudaV_Slow") return StationSwitch::Slow;
    if (commandLine == "Monitor_2") return StationSwitch::SecondMonitor;
    return StationSwitch::None;
}

void applyStationSwitch(StationSwitch sw)
{
    // Every field is assigned on each call, so None restores the defaults.
    gCommandLine.gDebugComm = sw == StationSwitch::DebugComm ? -1 : 0;
    if (sw == StationSwitch::Slow)
        gCommandLine.gDrawPacing.fill(200);
    else
        gCommandLine.gDrawPacing = { 0, 0, 14, 14, 14, 14, 0 };
    gCommandLine.gMonitorNumber = sw == StationSwitch::SecondMonitor ? 2 : 1;
}

int32_t drawPacingOf(int style)
{
    // Style 3 reads index 2, which is 14 by default and 200 with RudaV_Slow.
    return style >= 1 && style <= 7 ? gCommandLine.gDrawPacing[static_cast<std::size_t>(style - 1)] : 0;
}

} // namespace qz::station
