// qzUpdateServerStatusPanels: the left tool bar's panels of the server's services, its analog
// sequencer and motion-sound buttons, and the main window's speaker panel "FalanteDm".
#pragma once

namespace qz::inline station {

void qzUpdateServerStatusPanels();

} // namespace qz::station
