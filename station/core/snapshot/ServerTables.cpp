/*
 * Resets the snapshot tables in gServer to their no-server values, one file number at a time or
 * all ten in turn; numbers outside 1..10 change nothing.
 */
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

ServerTables gServer;

void resetServerFileTables(int fileNumber)
{
    switch (fileNumber) {
    case 1:
        gServer.gServerState = ServerState::idle();
        break;
    case 2:
        gServer.gIoModuleState.fill(IoModuleState {});
        break;
    case 3:
        gServer.gServerConfig = ServerConfig {};
        break;
    case 4:
        gServer.gIoModuleConfig.fill(IoModuleConfig {});
        break;
    case 5:
        gServer.gPtzPresets.fill(PtzPresetTable {});
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        // Files 6..9 map to gServerDataFiles indices 0..3, so file 7, for example, clears index 1.
        gServer.gServerDataFiles[static_cast<std::size_t>(fileNumber - 6)].clear();
        break;
    case 10:
        gServer.gTileOrder = TileOrderFile::identityOrder();
        gServer.gTileOrderSpare.fill(0);
        break;
    default:
        break;
    }
}

void resetServerTables()
{
    for (int n = 1; n <= 10; ++n)
        resetServerFileTables(n);
}

} // namespace qz::station
