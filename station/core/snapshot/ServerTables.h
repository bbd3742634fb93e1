// The connected server as the station knows it: the records of its configuration snapshot, kept
// up to date by its command records until the link ends, in one object, gServer. Read by the
// station's windows.
#pragma once

#include "station/core/snapshot/ServerRecords.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qz::inline station {

struct ServerTables {
    ServerState gServerState = ServerState::idle(); // qzTemp1.TMP
    std::array<IoModuleState, kIoModuleCount> gIoModuleState; // qzTemp2.TMP, modules 1..16
    ServerConfig gServerConfig; // NORV.SYS
    std::array<IoModuleConfig, kIoModuleCount> gIoModuleConfig; // NORV_MOD.SYS, modules 1..16
    std::array<PtzPresetTable, kServerCameraCount> gPtzPresets; // NORV_PRE.SYS, cameras 1..32
    // NORV_MOS.SYS at 0; VIEW.SYS
    std::array<uint8_t, kServerCameraCount> gTileOrder = TileOrderFile::identityOrder();
    std::array<uint8_t, kServerCameraCount> gTileOrderSpare {}; // NORV_MOS.SYS at 32, not used
    std::array<std::vector<uint8_t>, 4> gServerDataFiles; // snapshot files 6..9, not used
};

extern ServerTables gServer;

// Range-checked access by the numbers that servers and files give (1-based); nullptr outside.
inline IoModuleState* ioModuleState(int module)
{
    return element(gServer.gIoModuleState, module);
}
inline IoModuleConfig* ioModuleConfig(int module)
{
    return element(gServer.gIoModuleConfig, module);
}
inline PtzPresetTable* ptzPresets(int camera)
{
    return element(gServer.gPtzPresets, camera);
}

// The tables of one snapshot file (1..10) set to what they hold with no server: ServerState idle
// (adjustLock 9, panelState 1), the tile order 1..32, every other table zero or blank.
void resetServerFileTables(int fileNumber);
// All ten.
void resetServerTables();

} // namespace qz::station
