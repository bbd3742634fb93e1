#include "station/windows/alerts/StationAlertsWindow.h"

#include "platform/sound/QtWaveAudio.h"
#include "station/core/alerts/MasterAlerts.h"
#include "station/core/alerts/StationSound.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/keys/KeyboardPtz.h"
#include "station/core/link/LinkHooks.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/windows/alerts/AlertIndicatorsView.h"
#include "station/windows/keys/TileKeys.h"

#include <QObject>

#include <memory>

namespace qz {

namespace {

class AlertsOfTheStation final : public QObject {
public:
    explicit AlertsOfTheStation(FrmMasterWindow* window)
        : QObject(window)
        , audio_(new QtWaveAudio(this))
        , alerts_(std::make_unique<MasterAlerts>())
        , view_(new AlertIndicatorsView(window, *alerts_))
    {
        alerts_->setView(view_);
        remotePorts().alerts = alerts_.get();
        setStationSound(audio_);
        resetKeyboardControl();
        for (int tile = 0; tile < 32; ++tile)
            installTileKeys(window->PctImagem(tile), tile);

        MasterAlerts* alerts = alerts_.get();
        // The sounds of the connection and of its end, and the end's clearing of the alerts.
        gLinkHooks.playSound = [](const std::string& file) { qzPlaySound(1, 0, "\\SYSTEM\\" + file); };
        gLinkHooks.clearAlerts = [alerts] { alerts->clearAllAlerts(); };
    }

    ~AlertsOfTheStation() override
    {
        gLinkHooks.playSound = nullptr;
        gLinkHooks.clearAlerts = nullptr;
        setStationSound(nullptr);
        if (remotePorts().alerts == alerts_.get()) remotePorts().alerts = nullptr;
        alerts_->setView(nullptr);
    }

private:
    QtWaveAudio* audio_;
    std::unique_ptr<MasterAlerts> alerts_;
    AlertIndicatorsView* view_;
};

} // namespace

void installStationAlerts(FrmMasterWindow* window)
{
    new AlertsOfTheStation(window);
}

} // namespace qz
