// norvmon, the monitoring station.
#include "platform/messaging/StopSignals.h"
#include "platform/sysutil/SystemUtility.h"
#include "shared/DisplayCheck.h"
#include "shared/qt/ProgramEnd.h"
#include "station/core/CommandLine.h"
#include "station/core/StationMain.h"
#include "station/core/StationServices.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/windows/QtServices.h"
#include "station/wiring/StationWiring.h"
#include "station/wiring/WiringCheck.h"
#include "shared/qt/QtTranslation.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// "createsys" runs without a window unless it has a message to show, so that it also prepares a
// program folder where no display is available.
class StartMessageBoxes final : public qz::MessageBoxes {
public:
    StartMessageBoxes(int& argc, char** argv)
        : argc_(argc)
        , argv_(argv)
    {
    }
    int msgBox(const std::string& text, uint32_t style) override
    {
        if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
        return boxes_.msgBox(text, style);
    }

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
    qz::QtMessageBoxes boxes_;
};

} // namespace

int main(int argc, char** argv)
{
    // The command line as the station received it, before Qt takes its own options out.
    const std::string commandLine = qz::commandLineOf(argc, argv);

    StartMessageBoxes startBoxes(argc, argv);
    qz::QtTimers timers;
    qz::QtProgramStarter programs;
    qz::installStationServices(&startBoxes, &timers, &programs);

    if (qz::parseStationSwitch(commandLine) == qz::StationSwitch::CreateSys) {
        qz::Main(commandLine);
        return 0;
    }

    if (!qz::displayAvailable([](const char* name) { return std::getenv(name); }))
        return qz::reportNoDisplay("norvmon");
    QApplication app(argc, argv);
    qz::setColourDepthProvider(qz::windowScreenDepth);
    qz::setScreenSizeProvider(qz::stationScreenSize);
    qz::QtMessageBoxes boxes;
    qz::installStationServices(&boxes, &timers, &programs);

    // Ctrl+C, kill, the end of the desktop session and the loss of the display end the station as
    // closing its main window does, without powering the machine off; the end runs once,
    // whichever asks first. Taken from the start, so that a signal during start-up is not a
    // crash either. A signal is only seen from an event loop: before the main window that is a
    // start-up question waiting for its answer, with nothing begun yet, so the station ends
    // there. Once it has ended, it ends with 0 whatever signal follows.
    qz::ProgramEnd programEnd;
    qz::StopSignals stopSignals([&programEnd](int) { programEnd.end(qz::ProgramEnd::Cause::StopSignal); },
        qz::StopSignals::Afterwards::Ignored);
    qz::installQtTranslation(app);

    if (qz::Main(commandLine) == qz::MainResult::End) return 0;

    qz::FrmMasterWindow window;
    const qz::StationWiring wiring(window);
#ifndef NDEBUG
    // A connection point left empty is a button or an event that silently does nothing.
    if (const std::string empty = qz::describeWiring(); !empty.empty())
        std::fprintf(stderr, "norvmon: connection points left empty:\n%s", empty.c_str());
#endif
    if (!window.initialize()) return 0;
    const qz::ProgramEnd::Scope ending = programEnd.endWith([&window](qz::ProgramEnd::Cause cause) {
        if (cause == qz::ProgramEnd::Cause::Close)
            window.master().Form_Unload();
        else
            window.endOnStopSignal();
    });
    window.show();
    return app.exec();
}
