// State of the main window FrmMaster: display, the hook of the transport window procedure, the
// start state, and the flags of the windows it opens.
#pragma once

#include "platform/messaging/MessageLoop.h"

#include <cstdint>

namespace qz::inline station {

constexpr int kTwipsPerPixel = 15;

// Screen size in twips: 1024 x 768 pixels at 15 twips per pixel.
extern int16_t gScreenWidth;
extern int16_t gScreenHeight;
// -1 when this run switched the display to 1024 x 768; the size before, in pixels.
extern int16_t gResolutionChanged;
extern int16_t gOldScreenWidth;
extern int16_t gOldScreenHeight;

// The transports' registered event messages ("Message_qzCNX32", "Message_qzNTW32").
extern uint32_t gModemMessage;
extern uint32_t gNetMessage;
// The main window's procedure before qzTransportWndProc replaced it.
extern WndProc gOldWndProc;

// 0 while loading, 1 while the first activation runs, 2 once it has finished.
extern uint8_t gAppState;

// -1 while the window is open.
extern int16_t gMonitorCommOpen;
extern int16_t gChatOpen;
extern int16_t gCtlPanelDialog;
extern int16_t gPtzWindowOpen;

} // namespace qz::station
