// qzUpdateServerStatusPanels: the left tool bar's panels of the server's services, its analog
// sequencer and motion-sound buttons, and the main window's speaker panel "FalanteDm".
#pragma once

namespace qz::inline station {

void qzUpdateServerStatusPanels();

// The main window's speaker panel "FalanteDm" shown or hidden, and gSpeakerPanelShown with it:
// every part that changes the panel goes through here, so that the flag is the panel.
void showSpeakerPanel(bool shown);

} // namespace qz::station
