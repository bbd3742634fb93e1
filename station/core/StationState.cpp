/*
 * Holds the single definitions of the shared main-window, link and mosaic state and the hook
 * table.
 */
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationHooks.h"

namespace qz::inline station {

MasterState gMaster;
LinkState gLink;
MosaicState gMosaic;
StationHooks gStationHooks;

} // namespace qz::station
