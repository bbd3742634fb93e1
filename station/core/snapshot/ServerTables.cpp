#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

ServerState gServerState = ServerState::idle();
std::array<IoModuleState, kIoModuleCount> gIoModuleState;
ServerConfig gServerConfig;
std::array<IoModuleConfig, kIoModuleCount> gIoModuleConfig;
std::array<PtzPresetTable, kServerCameraCount> gPtzPresets;
std::array<uint8_t, kServerCameraCount> gTileOrder = TileOrderFile::identityOrder();
std::array<uint8_t, kServerCameraCount> gTileOrderSpare {};
std::array<std::vector<uint8_t>, 4> gServerDataFiles;

void resetServerFileTables(int fileNumber)
{
    switch (fileNumber) {
    case 1:
        gServerState = ServerState::idle();
        break;
    case 2:
        gIoModuleState.fill(IoModuleState {});
        break;
    case 3:
        gServerConfig = ServerConfig {};
        break;
    case 4:
        gIoModuleConfig.fill(IoModuleConfig {});
        break;
    case 5:
        gPtzPresets.fill(PtzPresetTable {});
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        gServerDataFiles[static_cast<std::size_t>(fileNumber - 6)].clear();
        break;
    case 10:
        gTileOrder = TileOrderFile::identityOrder();
        gTileOrderSpare.fill(0);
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
