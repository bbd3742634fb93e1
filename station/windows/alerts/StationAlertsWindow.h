// The alerts and sounds of the running station on the main window: the alert routines with their
// indicators, and the multimedia control on the default sound device. Lives as long as the window
// (its child); the composition root joins it to the station.
#pragma once

#include <QObject>

#include <memory>

namespace qz {
class QtWaveAudio;
}

namespace qz::inline station {

class AlertIndicatorsView;
class FrmMasterWindow;
class MasterAlerts;

class StationAlertsWindow final : public QObject {
    Q_OBJECT
public:
    explicit StationAlertsWindow(FrmMasterWindow& window);
    ~StationAlertsWindow() override;

    MasterAlerts& alerts() { return *alerts_; }
    QtWaveAudio& audio() { return *audio_; }

private:
    QtWaveAudio* audio_;
    std::unique_ptr<MasterAlerts> alerts_;
    AlertIndicatorsView* view_;
};

} // namespace qz::station
