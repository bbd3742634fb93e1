// Where the link engine reaches the parts of the station that come with other windows: the
// mosaic's drawing step, the post-connect sequence, the command records, the tool windows,
// alerts and sounds. Each is empty until its part installs it; an empty hook does nothing (and
// the drawing step then only paces the network images).
#pragma once

#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace qz::inline station {

// Calls a hook of a connection table when it is filled; an empty one does nothing.
template <class F, class... Args> void hook(const F& f, Args&&... args)
{
    if (f) f(std::forward<Args>(args)...);
}

struct LinkHooks {
    // qzDrawCameraImage: draws (and, while recording, records) the image in the camera's frame
    // buffer; 0 when drawn or nothing to draw, else the image library's failure code. The mosaic
    // installs it and calls qzPaceNetworkDrawing() after each attempt, as the default does.
    std::function<int16_t(uint8_t camera)> drawCameraImage;
    std::function<void(int tile)> repaintTile; // tile 0..31 of the mosaic
    std::function<void()> repaintAdjustPreview; // PctControl of FrmSource
    // The tile of a camera whose link ended: cleared, repainted and disabled.
    std::function<void(int tile)> resetTile;

    // The post-connect sequence, on the server's peer identification (7063): the link, and on the
    // network the event's socket (0 on the modem). installLinkEngine() sets qzPostConnect.
    std::function<void(StationLink link, int32_t socket)> postConnect;
    // qzHandleCommandRecord: applies gCommandRecord.
    std::function<void()> handleCommandRecord;

    // FrmChat shown, then FrmChat.qzAddChatRx with the socket (99999 on the modem); the text is in
    // gChatRxText.
    std::function<void(int32_t socket)> showChat;
    std::function<void()> refreshChatDestinations; // FrmChat.qzCmbConnection, while the chat is open
    std::function<void()> closeConnectionMonitor; // FrmMonitorComm
    std::function<void()> closeControlPanel; // FrmCtlPanel, when open
    std::function<void()> closeServerWindows; // the chat, PTZ and picture-adjustment windows
    std::function<void()> closeSlideBars; // FrmMaster.Form_MouseMove with no button at (1, 1)
    std::function<void()> hideOutputsPanel; // the left bar's panel "Output_Serv", when the bar is loaded
    std::function<void()>
        clearAlerts; // error, panic and alarm banners, input-alarm and video-loss indicators
    std::function<void(const std::string& file)> playSound; // qzPlaySound of a file of SYSTEM
    std::function<void()> updateServerStatusPanels; // qzUpdateServerStatusPanels
    std::function<void(const std::string& captionUtf8)> setMainCaption; // FrmMaster's caption
    std::function<uint8_t()> localRecording; // gLocalRecording: 1 while images are recorded

    // FrmRedial of the connection monitor.
    std::function<void(bool visible)> showRedialFrame;
    std::function<void(const std::string& textUtf8)> setRedialAttempts; // its first label
    // Its second label shown with the text, in dark red (&HC0) when givenUp, else in the
    // button-text colour; or hidden.
    std::function<void(const std::string& textUtf8, bool givenUp)> showRedialCountdown;
    std::function<void()> hideRedialCountdown;
};

extern LinkHooks gLinkHooks;

} // namespace qz::station
