#include "station/windows/toolbars/QtViewerProcess.h"

#include "platform/paths/Paths.h"
#include "station/windows/QtServices.h"
#include "viewer/ViewerInstance.h"
#include "viewer/qt/SingleInstance.h"

namespace qz::inline station {

QtViewerProcess::QtViewerProcess()
    : QtViewerProcess(QString::fromStdString(viewer::viewerSocketName(*processPaths())))
{
}

QtViewerProcess::QtViewerProcess(QString socketName)
    : socketName_(std::move(socketName))
{
}

bool QtViewerProcess::bringToFront()
{
    return viewer::SingleInstance::requestRaise(socketName_);
}

int64_t QtViewerProcess::start(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    return startDetachedProgram(program, args);
}

} // namespace qz::station
