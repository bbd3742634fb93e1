// The post-connect sequence: what the station does when a server has accepted its identification
// and sent its configuration snapshot (event 7063 of either transport): load the snapshot, log the
// operator on, identify the station, record the connection, prepare recording and the mosaic,
// request the cameras the user may see and raise the alerts the server reported.
//
// The parts of the station it drives that other parts own are reached through gPostConnectHooks
// (an empty hook does nothing) and the main window's gStationHooks (layoutMosaic,
// disconnectNetwork).
#pragma once

#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qz::inline station {

struct PostConnectHooks {
    // gLinkPhase of the connection engine: 3 once the station has sent its identification.
    std::function<uint8_t()> linkPhase;
    // The transport's text of an event code (link 1 modem, 2 network), as the status lines use it.
    std::function<std::string(uint8_t link, int code)> eventText;
    // qzPlaySound of NORV_SD<n>.SYS.
    std::function<void(int sound)> playSound;
    // Closes FrmMonitorComm when it is open.
    std::function<void()> closeConnectionMonitor;
    // FrmLogin, modal, after the logon globals are set; gLoginOk tells the outcome.
    std::function<void()> showLogin;
    // qzAccessConnectionSlot operation 1 (take): the entry's index, 0 when none was free.
    std::function<int16_t(const std::string& name1252, int32_t socket)> takeConnectionSlot;
    // The main window's caption (UTF-8).
    std::function<void(const std::string& caption)> setMasterCaption;
    // qzScanImageDisks with StationConfig.disk and the sub-path "\ZARUZUDU\<server>", then
    // gUnitUsed and gUnitQuota 0.
    std::function<void(const std::string& subPath1252)> prepareRecording;
    // gRecordingAtDrop = 1: local recording was on when the link dropped.
    std::function<bool()> recordingAtDrop;
    // gLocalRecording = 1.
    std::function<void()> startLocalRecording;
    std::function<void(uint8_t style)> setDefaultStyle; // gDefaultStyle
    std::function<void(uint8_t quality)> setImageQuality; // gImageQuality
    // qzSetCameraStream (camera 1..32, on).
    std::function<void(int camera)> startCameraStream;
    // The alert banners (device and input of the server's state; the message text in
    // Windows-1252).
    std::function<void(int16_t device, int16_t input)> raiseAlarmBanner;
    std::function<void(int16_t device, int16_t input)> raisePanicBanner;
    std::function<void(const std::string& message1252)> raiseMessageBanner;
    // qzUpdateServerStatusPanels.
    std::function<void()> updateServerStatusPanels;
    // _qzGetNameComputer_Msc: the system's computer name (Windows-1252); the system library's
    // when empty.
    std::function<std::optional<std::string>()> systemComputerName;
};

extern PostConnectHooks gPostConnectHooks;

constexpr uint8_t kNetworkImageQuality = 50;
constexpr uint8_t kModemImageQuality = 20;

// gDefaultStyle by the server's camera count: 1 for one camera, 2 up to 4, 3 up to 8, 5 up to 16,
// 6 above.
uint8_t defaultStyleFor(int cameraCount);

// The sequence on event 7063 of a link (1 modem, 2 network; socket: the network event's socket,
// 0 on the modem). The snapshot is fetched through `receiver`, the station's identity sent
// through `sender`. Ends the link itself when the snapshot cannot be loaded or the logon is
// refused; stops without a word when the link ends while the logon window is open. A snapshot that
// comes again on a link whose sequence runs or has run does nothing: one logon a link.
void qzPostConnect(uint8_t link, int32_t socket, LinkReceiver& receiver, LinkSender& sender);

} // namespace qz::station
