// What the station's logic reaches outside itself: message boxes, timers, the wall clock and
// starting other programs. The program installs the real ones; tests install fakes that answer
// message boxes, fire timers and set the date.
#pragma once

#include "shared/OleDate.h"
#include "station/core/SystemCalls.h"
#include "station/core/Timer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::inline station {

// Message box styles and answers, as the original's constants number them.
enum MsgBoxStyle : uint32_t {
    MsgOkOnly = 0,
    MsgYesNo = 4,
    MsgCritical = 16,
    MsgQuestion = 32,
    MsgExclamation = 48,
    MsgInformation = 64,
    MsgDefaultButton2 = 256,
};
enum MsgBoxAnswer : int { MsgAnswerOk = 1, MsgAnswerYes = 6, MsgAnswerNo = 7 };

// Every message box of the station has the title "Norv".
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // text is UTF-8; style is a sum of MsgBoxStyle values; returns a MsgBoxAnswer.
    virtual int msgBox(const std::string& text, uint32_t style) = 0;
    // The few boxes titled otherwise; without a form of its own a box keeps its usual title.
    virtual int msgBoxTitled(const std::string& text, uint32_t style, const std::string& /*titleUtf8*/)
    {
        return msgBox(text, style);
    }
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual DateTime now() const = 0; // local time, whole seconds
};

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the program at an absolute path, detached; false when it could not be started.
    virtual bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args)
        = 0;
};

// The status bar of the main window, its panels named by key ("Mensagem", "User", "Connect",
// "Rec", "Disk", "FalanteDm", "Empresa").
class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    virtual void setPanelText(const std::string& key, const std::string& text) = 0;
    virtual void setPanelVisible(const std::string& key, bool visible) = 0;
};

// The list of the connection monitor window while it is loaded.
class MonitorList {
public:
    virtual ~MonitorList() = default;
    virtual int count() const = 0;
    virtual void clear() = 0;
    virtual void add(const std::string& line) = 0;
    virtual void replaceLast(const std::string& line) = 0; // adds when the list is empty
    virtual void selectLast() = 0;
    virtual void showWindow() = 0;
};

struct StationServices {
    MessageBoxes* msgBoxes = nullptr;
    TimerFactory* timers = nullptr;
    const WallClock* clock = nullptr;
    ProgramStarter* programs = nullptr;
    StatusPanels* statusPanels = nullptr; // set while the main window exists
    MonitorList* monitorList = nullptr; // set while the connection monitor is loaded
    SystemCalls* system = nullptr; // qzMSC32; the real library when none is set
};

// The services in use. The wall clock defaults to the system's; the others must be installed.
StationServices& stationServices();

// Shows a message box through the installed service; answers No/OK when none is installed.
int stationMsgBox(const std::string& text, uint32_t style);
// The same with a title of its own.
int stationMsgBoxTitled(const std::string& text, uint32_t style, const std::string& titleUtf8);
// The current local date and time.
DateTime stationNow();
std::unique_ptr<Timer> createStationTimer();
SystemCalls& stationSystem();

const WallClock& systemWallClock();

} // namespace qz::station
