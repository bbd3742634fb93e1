/*
 * Installs lambdas that send the station's port and link-hook calls to the PTZ, picture adjustment
 * and control panel windows. Each lambda captures the CameraWindows by reference, so it must
 * outlive these ports.
 */
#include "station/windows/camerawindows/CameraWindows.h"

#include "station/core/commands/RemotePorts.h"
#include "station/core/keys/KeyboardPtz.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/mosaic/MosaicPorts.h"

namespace qz {

void joinCameraWindows(CameraWindows& windows)
{
    mosaicPorts().showPtzWindow = [&windows](int) { windows.ptz.open(); };
    mosaicPorts().adjustPreview = [&windows] { return windows.adjust.preview(); };
    keyboardPtzPorts().showPtzState = [&windows](uint8_t camera) { windows.ptz.showPtzState(camera); };
    remotePorts().showPictureAdjust = [&windows](int camera) { windows.adjust.answer(camera); };
    remotePorts().panelRequestSent = [&windows] { windows.panel.requestSent(); };

    gLinkHooks.repaintAdjustPreview = [&windows] { windows.adjust.repaintPreview(); };
    gLinkHooks.closeControlPanel = [&windows] { windows.panel.close(); };
    // Keeps the hook installed before and runs it first, then closes the PTZ and adjustment
    // windows; a second join would chain these two closes twice.
    gLinkHooks.closeServerWindows = [&windows, others = gLinkHooks.closeServerWindows] {
        if (others) others();
        windows.ptz.close();
        windows.adjust.close();
    };
}

} // namespace qz
