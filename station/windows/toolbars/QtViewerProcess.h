// The viewer program as the station reaches it on Qt: started detached by its path, brought to
// the front through the local socket it owns.
#pragma once

#include "station/windows/toolbars/ViewerStart.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace qz::inline station {

class QtViewerProcess final : public ViewerProcess {
public:
    // The viewer's socket of the station's program folder.
    QtViewerProcess();
    explicit QtViewerProcess(QString socketName);

    bool bringToFront() override;
    int64_t start(const std::filesystem::path& program, const std::vector<std::string>& args) override;
    // What the viewer started is told besides the station's environment: the name of the
    // station's screen, where it opens ("Monitor_2": the second screen).
    std::vector<std::pair<std::string, std::string>> environment() const;

private:
    QString socketName_;
};

} // namespace qz::station
