// norvmon, the monitoring station.
#include "platform/net/Net.h"
#include "platform/sysutil/DriveList.h"
#include "platform/sysutil/qzMSC32.h"
#include "station/core/CommandLine.h"
#include "station/core/StationHooks.h"
#include "station/core/StationMain.h"
#include "station/core/StationServices.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/alerts/StationSound.h"
#include "station/core/link/Connecting.h"
#include "station/core/link/LinkEngine.h"
#include "station/core/link/TransportPorts.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "station/core/recording/wiring/StationRecorder.h"
#include "station/windows/FrmAboutN.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/windows/QtServices.h"
#include "station/windows/addressbook/FrmCatEndWindow.h"
#include "station/windows/alerts/StationAlertsWindow.h"
#include "station/windows/camerawindows/CameraWindows.h"
#include "station/windows/chat/FrmChatWindow.h"
#include "station/windows/commsettings/FrmSetCommEstacaoWindow.h"
#include "station/windows/disk/FrmCfgDiskWindow.h"
#include "station/windows/log/FrmLogWindow.h"
#include "station/windows/login/FrmLoginWindow.h"
#include "station/windows/monitor/FrmMonitorCommWindow.h"
#include "station/windows/mosaic/MosaicTiles.h"
#include "station/windows/system/FrmSystemWindow.h"
#include "station/windows/toolbars/QtViewerProcess.h"
#include "station/windows/toolbars/SlideBars.h"
#include "platform/messaging/StopSignals.h"
#include "shared/DisplayCheck.h"

#include <QApplication>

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

// The monitor's Disconnect ends the link through the connection engine.
class EngineMonitorLinks final : public qz::MonitorLinks {
public:
    void hangupModem() override { qz::qzHangupModem(); }
    void disconnectNetwork() override { qz::qzDisconnectNetwork(); }
};

} // namespace

int main(int argc, char** argv)
{
    // The command line as the station received it, before Qt takes its own options out.
    const std::string commandLine = qz::commandLineOf(argc, argv);

    StartMessageBoxes startBoxes(argc, argv);
    qz::QtTimers timers;
    qz::QtProgramStarter programs;
    qz::StationServices& services = qz::stationServices();
    services.msgBoxes = &startBoxes;
    services.timers = &timers;
    services.programs = &programs;

    if (qz::parseStationSwitch(commandLine) == qz::StationSwitch::CreateSys) {
        qz::Main(commandLine);
        return 0;
    }

    if (!qz::displayAvailable([](const char* name) { return std::getenv(name); }))
        return qz::reportNoDisplay("norvmon");
    QApplication app(argc, argv);
    qz::QtMessageBoxes boxes;
    services.msgBoxes = &boxes;

    // Ctrl+C, kill and the end of the desktop session end the station as closing its main window
    // does. Taken from the start, so that a signal during start-up is not a crash either. A
    // signal is only seen from an event loop: before the main window that is a start-up
    // question waiting for its answer, with nothing begun yet, so the station ends there.
    QWidget* mainWindow = nullptr;
    qz::StopSignals stopSignals([&mainWindow](int) {
        if (!mainWindow) std::exit(0);
        mainWindow->close();
    });

    if (qz::Main(commandLine) == qz::MainResult::End) return 0;

    // The connection engine takes the transports' events and the main window's link hooks.
    qz::installLinkEngine();
    // Local recording on the drives of the process's drive table.
    qz::installRecorder();
    qz::FrmMasterWindow window;
    new qz::MosaicTiles(window); // owned by the window
    qz::installAddressBookWindow(&window);
    qz::installLoginWindow(&window);
    qz::installStationAlerts(&window);
    EngineMonitorLinks monitorLinks;
    qz::installMonitorWindow(&window, monitorLinks);
    const qz::ChatPorts chatPorts { .sender = &qz::transportLinks(),
        .mayChat =
            [] {
                return qz::qzCheckUserAccount(
                           qz::AccountRightMode, qz::AccountMessageNone, qz::RightChat, {}, {})
                    == qz::AccountAllowed;
            },
        .playChatSound = [] { qz::qzPlaySound(1, 0, qz::kChatSound); } };
    qz::installChatWindow(&window, chatPorts);
    // The station's own settings, offered by the control panel while no link is up.
    const std::unique_ptr<qz::ModemLineList> modemLines = qz::modemLinesLibrary();
    qz::LocalSettingsDialogs settings {
        .disks =
            [&window] {
                qz::showDiskWindow(&window,
                    { .drives = [] { return qz::driveList(*qz::processPaths()); },
                        .capacity
                        = [](const std::string& drive) { return _qzGetDiskSpace_Msc(drive.c_str(), 0); },
                        .usage = qz::gStationHooks.diskUsagePercent,
                        .setDiskPanel =
                            [](const std::string& text) {
                                if (auto* panels = qz::stationServices().statusPanels)
                                    panels->setPanelText("Disk", text);
                            } });
            },
        .communication =
            [&window, &modemLines] {
                qz::showCommWindow(&window,
                    { .lines = modemLines.get(),
                        .computerName = []() -> std::optional<std::string> {
                            std::array<char, 65> name {};
                            if (_qzGetNameComputer_Msc(name.data()) != 1) return std::nullopt;
                            return std::string(name.data());
                        },
                        .ownIp = [] { return qz::net::localIpv4Address(); } });
            },
        .addressBook = [&window] { qz::showAddressBook(&window); },
        .system =
            [&window] {
                qz::showSystemWindow(&window, { .shell = &qz::qzMsc32Shell(), .stopApplication = [&window] {
                                                   window.master().qzStopApplication();
                                               } });
            },
    };
    qz::CameraWindows cameraWindows(&window, settings);
    qz::joinCameraWindows(cameraWindows);
    // The slide-in bars at the screen's edges, and what their buttons open.
    qz::QtViewerProcess viewer;
    qz::SlideBarLinks bars;
    bars.left.closeBar = [] { qz::Form_MouseMove(0, 0, 1, 1); };
    bars.left.recordButton = [](bool pressed) { qz::recordButtonClicked(pressed); };
    bars.left.showPtzWindow = [&cameraWindows](int) { cameraWindows.ptz.open(); };
    bars.left.unloadPtzWindow = [&cameraWindows] { cameraWindows.ptz.close(); };
    bars.left.showConnectionMonitor
        = [&window, &monitorLinks] { qz::showMonitorWindow(&window, monitorLinks); };
    bars.left.unloadConnectionMonitor = [] { qz::closeMonitorWindow(); };
    bars.top.showEventLog = [&window] {
        qz::showLogWindow(&window,
            [] { return qz::gStationHooks.userName ? qz::gStationHooks.userName() : std::string(); });
    };
    bars.top.showChat = [&window, &chatPorts] { qz::showChatWindow(&window, chatPorts); };
    bars.top.closeBar = bars.left.closeBar;
    bars.top.showControlPanel = [&cameraWindows](bool linked) { cameraWindows.panel.open(linked); };
    bars.top.showAbout = [&window] {
        qz::FrmAboutN about(&window);
        about.exec();
    };
    bars.top.minimizeMain = [&window] { window.showMinimized(); };
    bars.top.endStation = [&window] { window.close(); };
    bars.top.viewer = &viewer;
    qz::mosaicPorts().toolBars = new qz::SlideBars(window, std::move(bars)); // owned by the window
    if (!window.initialize()) return 0;
    mainWindow = &window;
    window.show();
    return app.exec();
}
