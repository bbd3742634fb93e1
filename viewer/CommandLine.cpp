/*
 * Joins the program's arguments into one line and compares it, blanks at both ends removed, with
 * the viewer's one fixed word.
 */
#include "viewer/CommandLine.h"

namespace qz::viewer {

namespace {

std::string_view trimBlanks(std::string_view s)
{
    const auto b = s.find_first_not_of(' ');
    // An empty or all-blank text gives an empty view.
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

} // namespace

std::string joinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    // Copied out because the trimmed view points into the local line.
    return std::string(trimBlanks(line));
}

bool isViewerCommandLine(std::string_view commandLine)
{
    return trimBlanks(commandLine) == kViewerCommandLine;
}

} // namespace qz::viewer
