// What the windows that work on one camera (the PTZ window, the picture adjustment and the
// linked control panel) do to the streams: while one is open the link carries at most the
// camera it works on, and when it closes the operator's cameras receive again.
#pragma once

#include "station/core/MosaicState.h"
#include "station/core/postconnect/LinkWatch.h"

#include <cstdint>

namespace qz::inline station {

class MosaicControl;

struct SoloCameraRules {
    enum class Selected : uint8_t {
        Untouched, // no camera is started (the control panel)
        Started, // started and its tile enabled (the PTZ window)
        StartedCleared, // started and its tile cleared, for a preview elsewhere (the adjustment)
    };
    Selected selected = Selected::Untouched;
    bool disableStoppedTiles = false;
    // On a modem link the image quality is 25 ("+ Rápido") while open and 20 ("Rápido") after.
    bool modemQuality = false;
};

class SoloCameraSession {
public:
    // tiles: the mosaic, or nullptr when none is shown.
    SoloCameraSession(SoloCameraRules rules, MosaicControl* tiles);

    // Saves every camera's receive flag of the current link and stops the receiving cameras.
    void stopCameras();
    // The quality of the rules, then the camera started as the rules say (nothing for Untouched).
    void startCamera(int camera);
    // The quality after, the saved flags put back and the cameras marked receiving started again.
    // When the link that was up at stopCameras has ended meanwhile, no flag is put back and
    // nothing is sent: the link engine resets the streams of a finished link.
    void restoreCameras();

    // The link the session started on has not ended (nor, on the modem, failed).
    bool linkUp() const;
    bool active() const { return active_; }

private:
    SoloCameraRules rules_;
    MosaicControl* tiles_;
    uint8_t linkKind_ = 0;
    LinkTicket ticket_;
    PerCamera<int16_t> savedCameraOn_ {}; // gSavedCameraOn
    bool active_ = false;
};

} // namespace qz::station
