/*
 * Puts the station's alert pieces together as a child of the main window: a wave audio object, a
 * MasterAlerts it owns, and an indicators view on the window. The view is attached at construction
 * and detached in the destructor, before MasterAlerts is destroyed.
 */
#include "station/windows/alerts/StationAlertsWindow.h"

#include "platform/sound/QtWaveAudio.h"
#include "station/core/alerts/MasterAlerts.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/windows/alerts/AlertIndicatorsView.h"

namespace qz::inline station {

StationAlertsWindow::StationAlertsWindow(FrmMasterWindow& window)
    : QObject(&window)
    , audio_(new QtWaveAudio(this))
    , alerts_(std::make_unique<MasterAlerts>())
    , view_(new AlertIndicatorsView(&window, *alerts_))
{
    alerts_->setView(view_);
}

StationAlertsWindow::~StationAlertsWindow()
{
    alerts_->setView(nullptr);
}

} // namespace qz::station
