// The viewer's command line: the station starts it with one fixed word, and any other command
// line ends the program before a window opens.
#pragma once

#include <string>
#include <string_view>

namespace qz::viewer {

constexpr std::string_view kViewerCommandLine = "Hjcr_dl_O";

// The program's arguments joined with single blanks, blanks at both ends removed.
std::string joinCommandLine(int argc, const char* const* argv);

// Exactly the word, case and all, once the blanks at both ends are removed.
bool isViewerCommandLine(std::string_view commandLine);

} // namespace qz::viewer
