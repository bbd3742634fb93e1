// The Qt forms of the station's services: message boxes titled "Norv", window timers and
// starting other programs.
#pragma once

#include "station/core/StationServices.h"

namespace qz::inline station {

class QtMessageBoxes final : public MessageBoxes {
public:
    int msgBox(const std::string& text, uint32_t style) override;
    int msgBoxTitled(const std::string& text, uint32_t style, const std::string& titleUtf8) override;
};

class QtTimers final : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override;
};

// Starts the program at an absolute path, detached; its process id, 0 when it did not start.
int64_t startDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& args);

class QtProgramStarter final : public ProgramStarter {
public:
    bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args) override;
};

} // namespace qz::station
