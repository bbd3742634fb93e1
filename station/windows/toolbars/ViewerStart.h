// Starting the recorded-image viewer norvplay beside the station, or bringing the running one to
// the front. The viewer owns a local socket that answers a request to come to the front; the same
// socket makes a second viewer refuse to start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::inline station {

class ViewerProcess {
public:
    virtual ~ViewerProcess() = default;
    // Asks the running viewer to come to the front; false when no viewer answers.
    virtual bool bringToFront() = 0;
    // Starts the program detached; its process id, 0 when it could not be started.
    virtual int64_t start(const std::filesystem::path& program, const std::vector<std::string>& args) = 0;
};

// The task id of the viewer the station last started; 0 before the first start.
extern int64_t gViewerTaskId;

// The viewer's command line from the station.
constexpr const char* kViewerArgument = "Hjcr_dl_O";

// The viewer program beside the station's.
std::filesystem::path viewerProgram();

// Starts the viewer and keeps its task id; a viewer that cannot be started is reported to the
// operator (text 621) and the station goes on. True when it started.
bool qzStartViewer(ViewerProcess& viewer);

// "CtlView": logs text 1642, then brings the running viewer to the front or starts it.
void openViewer(ViewerProcess& viewer);

} // namespace qz::station
