/*
 * Builds a named table of every connection point the station's wiring fills, reading the hook
 * structs, port accessors and setters as they stand at the moment of the call. Each point becomes
 * a name and a flag telling whether it holds something. The table is split into filled and empty
 * names, and empty names leave out points a window fills only while it is open. The empty names
 * are matched against the windows listed as not built yet, which yields a pass/fail report and
 * lines of text for a log.
 */
#include "station/wiring/WiringCheck.h"

#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/windows/addressbook/AddressBookLinks.h"
#include "station/core/alerts/StationSound.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/keys/KeyboardPtz.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/messages/SendCommand.h"
#include "station/core/mosaic/MosaicPorts.h"
#include "station/core/postconnect/PostConnect.h"
#include "station/wiring/StationWiring.h"

#include <algorithm>

namespace qz::inline station {

// Every window is built.
const std::vector<UnbuiltWindow> kWindowsNotBuiltYet = {};

// Points a window fills itself while it is open, and which are empty while it is closed: the
// loaded left bar's panels and the open monitor's list.
const std::vector<std::string> kHeldWhileOpen = { "remotePorts().leftBar", "stationServices().monitorList" };

namespace {

// One row of the table: name is a string literal made by the macros below, and filled is the state
// read when connectionPoints ran, not a live view.
struct ConnectionPoint {
    const char* name;
    bool filled;
};


// Every point the program must fill. Points with a default of their own (the image library's
// drawer, the system's clock, computer name and libraries) are seams for tests and not listed.
std::vector<ConnectionPoint> connectionPoints()
{
    // The table is rebuilt on every call, so the lists below always show the wiring as it is at
    // that moment.
    const StationHooks& s = gStationHooks;
    const LinkHooks& l = gLinkHooks;
    const PostConnectHooks& p = gPostConnectHooks;
    const AddressBookLinks& a = gAddressBookLinks;
    const RemotePorts& r = remotePorts();
    const MosaicPorts& m = mosaicPorts();
    const KeyboardPtzPorts& k = keyboardPtzPorts();
    const StationServices& v = stationServices();
    // controlPanelDialogs() gives something tested and dereferenced like a pointer; when it is
    // empty, the four dialog points are read from a default-constructed value instead.
    const LocalSettingsDialogs none;
    const LocalSettingsDialogs& d = controlPanelDialogs() ? *controlPanelDialogs() : none;
    // Named as a reader finds them in the code.
#define QZ_S(member) ConnectionPoint { "gStationHooks." #member, static_cast<bool>(s.member) }
// #member turns the member's name into a literal joined to the prefix, so QZ_L(playSound) is named
// "gLinkHooks.playSound".
#define QZ_L(member) ConnectionPoint { "gLinkHooks." #member, static_cast<bool>(l.member) }
#define QZ_P(member) ConnectionPoint { "gPostConnectHooks." #member, static_cast<bool>(p.member) }
#define QZ_A(member) ConnectionPoint { "gAddressBookLinks." #member, static_cast<bool>(a.member) }
// remotePorts() and stationServices() members are compared with nullptr rather than converted to
// bool.
#define QZ_R(member) ConnectionPoint { "remotePorts()." #member, r.member != nullptr }
#define QZ_M(member) ConnectionPoint { "mosaicPorts()." #member, static_cast<bool>(m.member) }
#define QZ_K(member) ConnectionPoint { "keyboardPtzPorts()." #member, static_cast<bool>(k.member) }
#define QZ_V(member) ConnectionPoint { "stationServices()." #member, v.member != nullptr }
#define QZ_D(member) ConnectionPoint { "controlPanelDialogs()." #member, static_cast<bool>(d.member) }
    // The order here is the order of every list and report line below; the last four rows are
    // named after the setter that fills them.
    return {
        QZ_S(resetOnLoad),
        QZ_S(clearMosaic),
        QZ_S(layoutMosaic),
        QZ_S(startModem),
        QZ_S(hangupModem),
        QZ_S(disconnectNetwork),
        QZ_S(finishModem),
        QZ_S(stopRecording),
        QZ_S(viewFileDue),
        QZ_S(recordingTick),
        QZ_S(diskUsagePercent),
        QZ_S(showAddressBook),
        QZ_S(showConnectionMonitor),
        QZ_S(linkTick),
        QZ_S(userName),
        QZ_S(transportEvent),

        QZ_L(drawCameraImage),
        QZ_L(repaintTile),
        QZ_L(repaintAdjustPreview),
        QZ_L(resetTile),
        QZ_L(postConnect),
        QZ_L(handleCommandRecord),
        QZ_L(showChat),
        QZ_L(refreshChatDestinations),
        QZ_L(closeConnectionMonitor),
        QZ_L(closeControlPanel),
        QZ_L(closeServerWindows),
        QZ_L(closeSlideBars),
        QZ_L(hideOutputsPanel),
        QZ_L(clearAlerts),
        QZ_L(playSound),
        QZ_L(updateServerStatusPanels),
        QZ_L(setMainCaption),
        QZ_L(localRecording),
        QZ_L(showRedialFrame),
        QZ_L(setRedialAttempts),
        QZ_L(showRedialCountdown),
        QZ_L(hideRedialCountdown),

        QZ_P(linkPhase),
        QZ_P(eventText),
        QZ_P(playSound),
        QZ_P(closeConnectionMonitor),
        QZ_P(showLogin),
        QZ_P(takeConnectionSlot),
        QZ_P(setMasterCaption),
        QZ_P(prepareRecording),
        QZ_P(recordingAtDrop),
        QZ_P(startLocalRecording),
        QZ_P(setDefaultStyle),
        QZ_P(setImageQuality),
        QZ_P(startCameraStream),
        QZ_P(raiseAlarmBanner),
        QZ_P(raisePanicBanner),
        QZ_P(raiseMessageBanner),
        QZ_P(updateServerStatusPanels),

        QZ_A(dialCall),
        QZ_A(startNetwork),

        QZ_R(alerts),
        QZ_R(recording),
        QZ_R(mosaic),
        QZ_R(leftBar),
        QZ_R(showPictureAdjust),
        QZ_R(panelRequestSent),

        QZ_M(view),
        QZ_M(toolBars),
        QZ_M(showPtzWindow),
        QZ_M(adjustPreview),

        QZ_K(showPtzState),

        QZ_V(msgBoxes),
        QZ_V(timers),
        QZ_V(programs),
        QZ_V(statusPanels),
        QZ_V(monitorList),

        QZ_D(disks),
        QZ_D(communication),
        QZ_D(addressBook),
        QZ_D(system),

        { "setLinkSender", linkSender() != nullptr },
        { "setStationSound", stationSound() != nullptr },
        { "setAccountMessageSink", accountMessageSinkSet() },
        { "setAccountClock", accountClockSet() },
    };
#undef QZ_S
#undef QZ_L
#undef QZ_P
#undef QZ_A
#undef QZ_R
#undef QZ_M
#undef QZ_K
#undef QZ_V
#undef QZ_D
}

// Looks through each listed window's points and returns the first window naming the point. While
// kWindowsNotBuiltYet is empty, it returns null for every point.
const UnbuiltWindow* waitingWindow(const std::string& point)
{
    for (const UnbuiltWindow& w : kWindowsNotBuiltYet)
        if (std::find(w.points.begin(), w.points.end(), point) != w.points.end()) return &w;
    return nullptr;
}

bool heldWhileOpen(const char* point)
{
    // The std::string elements compare by content with the const char* name, not by pointer.
    return std::find(kHeldWhileOpen.begin(), kHeldWhileOpen.end(), point) != kHeldWhileOpen.end();
}

std::vector<std::string> pointsWhere(bool filled)
{
    std::vector<std::string> out;
    for (const ConnectionPoint& point : connectionPoints())
        if (point.filled == filled && (filled || !heldWhileOpen(point.name))) out.emplace_back(point.name);
    return out;
}

} // namespace

std::vector<std::string> filledConnectionPoints()
{
    return pointsWhere(true);
}

std::vector<std::string> emptyConnectionPoints()
{
    return pointsWhere(false);
}

WiringReport checkWiring()
{
    WiringReport report;
    // The empty list is taken once, so both loops judge the same snapshot.
    const std::vector<std::string> empty = emptyConnectionPoints();
    // An empty point that no listed window accounts for is reported, for example
    // "stationServices().timers" if the timers were never set.
    for (const std::string& point : empty)
        if (!waitingWindow(point)) report.unexpectedlyEmpty.push_back(point);
    // A point a listed window claims but that is no longer empty means the window was wired
    // without leaving the list.
    for (const UnbuiltWindow& w : kWindowsNotBuiltYet)
        for (const std::string& point : w.points)
            if (std::find(empty.begin(), empty.end(), point) == empty.end()) report.listedButFilled.push_back(point);
    return report;
}

std::string describeWiring()
{
    std::string out;
    for (const std::string& point : emptyConnectionPoints()) {
        const UnbuiltWindow* w = waitingWindow(point);
        // The left operand is a std::string, so the chain concatenates, giving lines such as
        // "gLinkHooks.showChat: not wired".
        out += point + ": " + (w ? std::string("waits for ") + w->window + ", not built yet" : "not wired") + "\n";
    }
    // These points are filled, so they never appear in the loop above and get a line of their own.
    for (const std::string& point : checkWiring().listedButFilled)
        out += point + ": filled, but still listed as waiting for its window\n";
    return out;
}

} // namespace qz::station
