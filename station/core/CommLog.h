// The communication log: status lines of the connection engine, shown in the status panel
// "Mensagem" and the connection monitor's list, and in debug mode appended to VOVAZUR.LOG in
// the program folder as "text >> hh:mm:ss <<".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qz::inline station {

// replace: -1 replaces the monitor's last line instead of adding one; toStatus: -1 also shows
// the line in the status panel (once the first activation has finished). In debug mode the
// status text is rewritten in place to its file form, which is what the panel and the monitor
// show. Text from peers is written to the file with its control characters replaced.
void qzLogComm(std::string& statusText, int16_t replace, int16_t toStatus);

// Status lines handed to the monitor's list in this run, replacements included.
extern int32_t gMonitorLineCount;

std::filesystem::path commLogPath();

} // namespace qz::station
