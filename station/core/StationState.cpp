#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationHooks.h"

namespace qz::inline station {

int16_t gScreenWidth = pixelsToTwips(1024);
int16_t gScreenHeight = pixelsToTwips(768);
int16_t gResolutionChanged = 0;
int16_t gOldScreenWidth = 0;
int16_t gOldScreenHeight = 0;
uint32_t gModemMessage = 0;
uint32_t gNetMessage = 0;
WndProc gOldWndProc;
uint8_t gAppState = 0;
int16_t gMonitorCommOpen = 0;
int16_t gChatOpen = 0;
int16_t gCtlPanelDialog = 0;
int16_t gPtzWindowOpen = 0;

LinkState gLink;

PerCamera<int16_t> gInputAlarmShown {};
PerCamera<int16_t> gCameraAlarmPending {};
PerCamera<int16_t> gCameraImageReady {};
PerCamera<int16_t> gSignalAlertCleared {};
PerCamera<int16_t> gCameraSignalOk {};
uint8_t gCurrentCamera = 1;
uint8_t gZoomSavedStyle = 1;
uint8_t gZoomStep = 0;
int16_t gTileMouseButton = 0;
int16_t gOutputsOnCount = 0;
int16_t gToolBarVerticalLoaded = 0;
int16_t gMotionSoundOn = -1;
uint8_t gAdjustMode = 9;

StationHooks gStationHooks;

} // namespace qz::station
