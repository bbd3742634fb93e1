// The station's windows that work on one camera, over the main window, and what opens, refreshes
// and closes them: the PTZ window (the left bar's "OperPTZ", a middle click on a tile), the
// picture adjustment (the left bar's "AdjustImage", then the server's answer) and the control
// panel (the top bar's "CtlPanel"); the link engine closes them when a link ends. The composition
// root joins them to the station.
#pragma once

#include "station/windows/adjust/FrmSourceWindow.h"
#include "station/windows/ctlpanel/FrmCtlPanelWindow.h"
#include "station/windows/ptz/FrmPTZOperWindow.h"

namespace qz::inline station {

struct CameraWindows {
    CameraWindows(QWidget* owner, LocalSettingsDialogs dialogs)
        : ptz(owner)
        , adjust(owner)
        , panel(owner, std::move(dialogs))
    {
    }

    PtzWindowSlot ptz;
    PictureAdjustSlot adjust;
    ControlPanelSlot panel;
};

} // namespace qz::station
