// The viewer program as the station reaches it on Qt: started detached by its path, brought to
// the front through the local socket it owns.
#pragma once

#include "station/windows/toolbars/ViewerStart.h"

#include <QString>

namespace qz::inline station {

class QtViewerProcess final : public ViewerProcess {
public:
    // The viewer's socket of the station's program folder.
    QtViewerProcess();
    explicit QtViewerProcess(QString socketName);

    bool bringToFront() override;
    int64_t start(const std::filesystem::path& program, const std::vector<std::string>& args) override;

private:
    QString socketName_;
};

} // namespace qz::station
