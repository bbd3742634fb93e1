// The Qt forms of the station's services: message boxes titled "Norv", window timers and
// starting other programs.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "platform/sysutil/SystemUtility.h"
#include "shared/qt/QtMessageBox.h"
#include "station/core/StationServices.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::inline station {

// Each box opens over the window that waits for it (the open modal one, else the main window),
// so on the station's screen and above the main window.
class QtMessageBoxes final : public TitledMessageBoxes {
public:
    QtMessageBoxes()
        : TitledMessageBoxes([] { return std::string(kStationBoxTitle); })
    {
    }
    int msgBoxTitled(const std::string& text, uint32_t style, const std::string& titleUtf8) override;
};

class QtTimers final : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override;
};

// Starts the program at an absolute path, detached, with the station's environment and the
// variables given; its process id, 0 when it did not start.
int64_t startDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& environment = {});

// The colour depth of the screen the window of a device context is on (the first screen when no
// window has that handle): what the system library reports as the device context's depth.
int windowScreenDepth(QZ_HWND deviceContext);

// The size of the station's screen (StationScreen.h), in pixels; nullopt without a screen.
std::optional<DisplayArea> stationScreenSize();

class QtProgramStarter final : public ProgramStarter {
public:
    bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args) override;
};

} // namespace qz::station
