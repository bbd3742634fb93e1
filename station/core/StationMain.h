// Main of the station: the command line, the system-utility library, the memory check, the
// system files and logs (with the offer to restore them from the backup folder), the
// configuration record and its version gate, and the kiosk lock. Then the main window follows.
#pragma once

#include <string>

namespace qz::inline station {

enum class MainResult {
    ShowMaster, // go on with the main window FrmMaster
    End, // end the program without a window
};

// The physical memory needed to run, in MB.
constexpr int kRequiredMemoryMb = 28;

// commandLine: the whole text after the program name (commandLineOf).
MainResult Main(const std::string& commandLine);

} // namespace qz::station
