// The link engine's own resources: the redial timer and the window the transports post their
// events to. The composition root joins the engine to the rest of the station.
#pragma once

#include "platform/messaging/qzmsg.h"

namespace qz::inline station {

// While enabled, TmRedial() is a station timer made at its first use; disabling drops it, and a
// stray call then finds a timer that does nothing.
void enableRedialTimer(bool enabled);

// The window the transports post their events to: the one given, else FrmMaster's.
void setLinkWindow(QZ_HWND window);
QZ_HWND linkWindow();

} // namespace qz::station
