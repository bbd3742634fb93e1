#include "station/windows/toolbars/ViewerStart.h"

#include "platform/paths/Paths.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"

namespace qz::inline station {

int64_t gViewerTaskId = 0;

std::filesystem::path viewerProgram()
{
    return executableDir() / "norvplay";
}

bool qzStartViewer(ViewerProcess& viewer)
{
    const int64_t id = viewer.start(viewerProgram(), { kViewerArgument });
    if (id == 0) {
        stationMsgBoxText(621, MsgExclamation);
        return false;
    }
    // A viewer just started opens its window in front by itself; its socket is not up yet.
    gViewerTaskId = id;
    return true;
}

void openViewer(ViewerProcess& viewer)
{
    logStationEvent(1642);
    if (viewer.bringToFront()) return;
    qzStartViewer(viewer);
}

} // namespace qz::station
