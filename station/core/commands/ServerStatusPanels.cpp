/*
 * Mirrors the server's service flags onto the left bar's panels and buttons while that bar is
 * loaded. It then decides, on every call, whether the main window's speaker panel shows.
 * showSpeakerPanel keeps gRemote.gSpeakerPanelShown equal to what that panel shows.
 */
#include "station/core/commands/ServerStatusPanels.h"

#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationServices.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/snapshot/ServerTables.h"

#include <array>

namespace qz::inline station {

namespace {

// The left bar's panel of each service flag 1..6.
constexpr std::array<const char*, 6> kServicePanels {
    "Web_Serv",
    "Rec_Serv",
    "Input_Serv",
    "SeqDig_Serv",
    "SeqAnal_Serv",
    "FalanteDm_Serv",
};

// Boards whose analog sequencer the station does not drive.
bool analogSequencerBoard(uint8_t model)
{
    return model != 13 && model != 21 && model != 25;
}

} // namespace

void qzUpdateServerStatusPanels()
{
    const auto& flags = gServer.gServerState.serviceFlags;
    // The bar is touched only while it is loaded; the speaker panel below is updated either way.
    if (gMaster.gToolBarVerticalLoaded == -1 && remotePorts().leftBar) {
        LeftBarPanels& bar = *remotePorts().leftBar;
        for (std::size_t i = 0; i < kServicePanels.size(); ++i)
            bar.setPanelVisible(kServicePanels[i], flags[i] == 1);
        const ServerCameraConfig& cameras = gServer.gServerConfig.camera;
        // Only the first board's model is checked. The button is pressed while the fifth flag, the
        // one behind "SeqAnal_Serv", is 1.
        if (cameras.seqAnalogEnabled == 1 && analogSequencerBoard(gServer.gServerState.boardModel[0])
            && cameras.seqAnalogOption != 0)
            bar.setButton("SeqAnl", true, flags[4] == 1);
        if (gStationConfig.soundEnabled == -1)
            bar.setButton("AvisoSonoroDeteccao", true, gMosaic.gMotionSoundOn == -1);
    }

    // Shown when motion sound is on and either the modem is connected, or a network connection
    // exists with sound enabled.
    showSpeakerPanel(gMosaic.gMotionSoundOn == -1
        && (gLink.gModemConnected == -1 || (gLink.gNetConnection > 0 && gStationConfig.soundEnabled == -1)));
}

void showSpeakerPanel(bool shown)
{
    gRemote.gSpeakerPanelShown = shown;
    if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelVisible("FalanteDm", shown);
}

} // namespace qz::station
