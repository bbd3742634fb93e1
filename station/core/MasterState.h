// State of the main window FrmMaster: display, the hook of the transport window procedure, the
// start state, and the flags of the windows it opens, in one object, gMaster.
#pragma once

#include "platform/messaging/MessageLoop.h"
#include "shared/Twips.h"

#include <cstdint>

namespace qz::inline station {

// The main window FrmMaster's state; the windows it opens set their own flags.
struct MasterState {
    // Screen size in twips: 1024 x 768 pixels at 15 twips per pixel.
    int16_t gScreenWidth = pixelsToTwips(1024);
    int16_t gScreenHeight = pixelsToTwips(768);
    // -1 when this run switched the display to 1024 x 768; the size before, in pixels.
    int16_t gResolutionChanged = 0;
    int16_t gOldScreenWidth = 0;
    int16_t gOldScreenHeight = 0;

    // The transports' registered event messages ("Message_qzCNX32", "Message_qzNTW32").
    uint32_t gModemMessage = 0;
    uint32_t gNetMessage = 0;
    // The main window's procedure before qzTransportWndProc replaced it.
    WndProc gOldWndProc;

    // 0 while loading, 1 while the first activation runs, 2 once it has finished.
    uint8_t gAppState = 0;

    // -1 while the window is open (gCtlPanelDialog: 1, plus 1792 while the system dialog is).
    int16_t gMonitorCommOpen = 0;
    int16_t gChatOpen = 0;
    int16_t gCtlPanelDialog = 0;
    int16_t gPtzWindowOpen = 0;
    int16_t gToolBarVerticalLoaded = 0; // the left tool bar FrmToolBarVertical
};

extern MasterState gMaster;

} // namespace qz::station
