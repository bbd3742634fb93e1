/*
 * Lets a one-camera window stop every camera the link receives, start only its own camera, and
 * later put the receive flags back. stopCameras records the link kind and a ticket for it and must
 * come first. startCamera and restoreCameras use that recorded kind rather than the current one.
 * restoreCameras acts only once after each stopCameras.
 */
#include "station/windows/solocamera/SoloCameraSession.h"

#include "station/core/LinkState.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/link/LinkGlobals.h"

namespace qz::inline station {

namespace {

constexpr int16_t kOn = -1;
constexpr uint8_t kModemLink = 1;
constexpr uint8_t kOpenQuality = 25;
constexpr uint8_t kClosedQuality = 20;

// On the modem each camera has one flag, and on the network the requested field. kOn (-1) marks a
// receiving camera.
int16_t& receiveFlag(uint8_t linkKind, int camera)
{
    const auto n = static_cast<std::size_t>(camera);
    return linkKind == kModemLink ? gLink.gCameraOnModem[n] : gLink.gCameraOnNet[n].requested;
}

} // namespace

SoloCameraSession::SoloCameraSession(SoloCameraRules rules, MosaicControl* tiles)
    : rules_(rules)
    , tiles_(tiles)
{
}

void SoloCameraSession::stopCameras()
{
    linkKind_ = gLink.gLinkKind;
    // The ticket lets linkUp tell later whether this same link has ended.
    ticket_ = takeLinkTicket(linkKind_);
    active_ = true;
    for (int camera = 1; camera <= kCameras; ++camera) {
        const int16_t flag = receiveFlag(linkKind_, camera);
        savedCameraOn_[static_cast<std::size_t>(camera)] = flag;
        // Only receiving cameras are stopped, but every flag is saved, so the restore writes them
        // all back.
        if (flag != kOn) continue;
        qzSetCameraStream(static_cast<int16_t>(camera), 0, 0, 0);
        if (rules_.disableStoppedTiles && tiles_) tiles_->setTileEnabled(camera - 1, false);
    }
}

void SoloCameraSession::startCamera(int camera)
{
    // The quality is set even when no camera is started afterwards.
    if (rules_.modemQuality && linkKind_ == kModemLink) gRemote.gImageQuality = kOpenQuality;
    if (rules_.selected == SoloCameraRules::Selected::Untouched || !isCameraNumber(camera)) return;
    qzSetCameraStream(static_cast<int16_t>(camera), kOn, 0, 0);
    if (rules_.selected == SoloCameraRules::Selected::StartedCleared && tiles_) tiles_->clearTile(camera - 1);
}

void SoloCameraSession::restoreCameras()
{
    // A second call, or a call without an earlier stopCameras, does nothing.
    if (!active_) return;
    active_ = false;
    // The closing quality is set before the link check, so it applies even when the link has
    // ended.
    if (rules_.modemQuality && linkKind_ == kModemLink) gRemote.gImageQuality = kClosedQuality;
    if (!linkUp()) return;
    for (int camera = 1; camera <= kCameras; ++camera) {
        const int16_t saved = savedCameraOn_[static_cast<std::size_t>(camera)];
        receiveFlag(linkKind_, camera) = saved;
        if (saved == kOn) qzSetCameraStream(static_cast<int16_t>(camera), kOn, 0, 0);
    }
}

bool SoloCameraSession::linkUp() const
{
    // A link of another kind fails at once, before the ticket is checked.
    return linkKind_ == gLink.gLinkKind && linkStillUp(ticket_);
}

} // namespace qz::station
