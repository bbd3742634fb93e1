#include "station/windows/alerts/StationAlertsWindow.h"

#include "platform/sound/QtWaveAudio.h"
#include "shared/Cp1252.h"
#include "station/core/alerts/MasterAlerts.h"
#include "station/core/alerts/StationSound.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/keys/KeyboardPtz.h"
#include "station/core/postconnect/PostConnect.h"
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
        PostConnectHooks& hooks = gPostConnectHooks;
        hooks.playSound
            = [](int sound) { qzPlaySound(1, 0, "\\SYSTEM\\NORV_SD" + std::to_string(sound) + ".SYS"); };
        hooks.raiseAlarmBanner
            = [alerts](int16_t device, int16_t input) { alerts->qzAlertAlarm(AlertRaise, device, input); };
        hooks.raisePanicBanner
            = [alerts](int16_t device, int16_t input) { alerts->qzAlertPanic(AlertRaise, device, input); };
        hooks.raiseMessageBanner = [alerts](const std::string& message1252) {
            alerts->qzAlertError(cp1252ToUtf8(message1252), 0);
        };
    }

    ~AlertsOfTheStation() override
    {
        PostConnectHooks& hooks = gPostConnectHooks;
        hooks.playSound = nullptr;
        hooks.raiseAlarmBanner = nullptr;
        hooks.raisePanicBanner = nullptr;
        hooks.raiseMessageBanner = nullptr;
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
