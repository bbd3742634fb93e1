// The link engine installed into the station: the main window's hooks (the modem and network
// starts and ends, the link tick, the transport events, the reset at load), the link sender of
// qzSendCommand, the address book's connection attempts, the post-connect sequence with what it
// takes from the link (gLinkHooks.postConnect, gPostConnectHooks), and the redial timer.
#pragma once

#include "platform/messaging/qzmsg.h"

namespace qz {

void installLinkEngine();
// Takes every hook back and drops the redial timer.
void uninstallLinkEngine();

// The window the transports post their events to: the one given, else FrmMaster's.
void setLinkWindow(QZ_HWND window);
QZ_HWND linkWindow();

} // namespace qz
