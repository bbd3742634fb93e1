/*
 * Starts the viewer program detached, with one added environment variable naming the station's
 * screen, and asks an already running viewer to come forward over the local socket whose name the
 * object keeps.
 */
#include "station/windows/toolbars/QtViewerProcess.h"

#include "platform/paths/Paths.h"
#include "shared/qt/DesktopWindows.h"
#include "shared/qt/ViewerChannel.h"
#include "station/windows/QtServices.h"
#include "station/windows/StationScreen.h"

#include <QScreen>

namespace qz::inline station {

// Delegates to the other constructor with the socket name taken from the process paths.
QtViewerProcess::QtViewerProcess()
    : QtViewerProcess(QString::fromStdString(viewerSocketName(*processPaths())))
{
}

QtViewerProcess::QtViewerProcess(QString socketName)
    : socketName_(std::move(socketName))
{
}

bool QtViewerProcess::bringToFront()
{
    return requestViewerRaise(socketName_);
}

int64_t QtViewerProcess::start(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    return startDetachedProgram(program, args, environment());
}

std::vector<std::pair<std::string, std::string>> QtViewerProcess::environment() const
{
    // One pair only: the variable named by kViewerScreenVariable carries the screen key of the
    // station's screen.
    return { { kViewerScreenVariable, screenKey(stationScreen()).toStdString() } };
}

} // namespace qz::station
