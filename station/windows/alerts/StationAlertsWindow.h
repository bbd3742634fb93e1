// The alerts, sounds and keyboard camera control of the running station: the alert routines with
// their indicators on the main window, the multimedia control on the default sound device, and
// the key handlers of the tiles; installed where the link engine and the tiles reach them.
#pragma once

class QWidget;

namespace qz {

class FrmMasterWindow;

// Lives as long as the window; everything it installed is removed with it.
void installStationAlerts(FrmMasterWindow* window);

} // namespace qz
