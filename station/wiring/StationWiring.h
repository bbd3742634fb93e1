// norvmon's composition root: the one place where the station's parts are created and joined.
// Each part declares what it reaches outside itself as a connection table (a struct of
// std::function hooks or interface pointers: gStationHooks, gLinkHooks, gPostConnectHooks,
// gAddressBookLinks, remotePorts(), mosaicPorts(), keyboardPtzPorts(), stationServices()); only
// this root fills them. The install functions below each join one part; StationWiring joins them
// all around the main window in order. Tests join the parts they exercise through the same
// functions.
#pragma once

#include "station/core/recording/wiring/StationRecorder.h"
#include "station/windows/ctlpanel/FrmCtlPanel.h"

#include <memory>

class QWidget;

namespace qz {
class MessageBoxes; // shared by both programs
}

namespace qz::inline station {

struct CameraWindows;
struct ChatPorts;
class MonitorLinks;
class SlideBars;
class FrmMasterWindow;
class MosaicTiles;
class ProgramStarter;
class StationAlertsWindow;
class TimerFactory;

// The services every part may use: message boxes, timers and started programs. norvmon sets
// them before start-up, and the message boxes again once the application exists.
void installStationServices(MessageBoxes* boxes, TimerFactory* timers, ProgramStarter* programs);

// The link engine: the main window's starts and ends of the modem and network links, the link
// tick and the transports' events, the sender of qzSendCommand, the address book's connection
// attempts, the post-connect sequence on the server's identification and what it takes from
// the link, and the redial timer.
void installLinkEngine();
void uninstallLinkEngine();

// The mosaic with its view attached (attachMosaicView): the main window's clear and layout, the
// drawing step of the image reception, the tiles' reset at a link's end, the slide bars, the
// caption and the post-connect sequence's default style.
void installMosaic();
void uninstallMosaic();

// The server's command records and the state they drive: the record handler, the server status
// panels, the stream quality and camera streams the post-connect sequence starts, local
// recording's flag and the alert banners the server reported.
void installServerCommands();
void uninstallServerCommands();

// Local recording on the drives of the process's drive table (or the parts given): what the
// drawing step records through, what the post-connect sequence prepares for the server's
// folder, what shut-down and disconnection stop and what the "Disk" panel measures.
void installRecorder(RecorderParts parts = {});
void uninstallRecorder();
// The installed recorder; nullptr while none is.
ImageRecorder* stationRecorder();

// The windows the station's logic opens: the address book at the main window's first
// activation, the logon window of the post-connect sequence, and the timed message window of the
// account checks; each over `owner`. The account checks also take the station's clock there.
void installAddressBookWindow(QWidget* owner);
void installLoginWindow(QWidget* owner);
void installAccountMessages(QWidget* owner);

// The alert routines with their indicators, the station's sound and the tiles' keyboard camera
// control, on the main window.
void installStationAlerts(StationAlertsWindow& alerts, FrmMasterWindow& window);
void uninstallStationAlerts(StationAlertsWindow& alerts);

// The windows that work on one camera (PTZ, picture adjustment, control panel): opened from the
// mosaic, the keyboard camera control and the command records, refreshed by the image reception
// and closed by the link engine.
void installCameraWindows(CameraWindows& windows);
void uninstallCameraWindows();

// The chat: shown over `owner` with each message received, its destinations refreshed and closed
// by the link engine.
void installChatWindow(QWidget* owner, const ChatPorts& ports);
void uninstallChatWindow();

// The connection monitor: opened by the station over `owner`; closed, and its redial lines
// written, by the link engine.
void installMonitorWindow(QWidget* owner, MonitorLinks& links);
void uninstallMonitorWindow();

// The control panel's local settings dialogs as the running station joined them; nullptr while
// no StationWiring exists.
const LocalSettingsDialogs* controlPanelDialogs();

// norvmon's parts around its main window, joined in order; taken apart in reverse when destroyed
// (before the window, which owns the Qt parts).
class StationWiring {
public:
    explicit StationWiring(FrmMasterWindow& window);
    ~StationWiring();
    StationWiring(const StationWiring&) = delete;
    StationWiring& operator=(const StationWiring&) = delete;

    MosaicTiles& tiles() { return *tiles_; }

    struct Parts;

private:
    FrmMasterWindow& window_;
    MosaicTiles* tiles_; // owned by the window
    StationAlertsWindow* alerts_; // owned by the window
    SlideBars* bars_ = nullptr; // owned by the window
    std::unique_ptr<Parts> parts_;
};

} // namespace qz::station
