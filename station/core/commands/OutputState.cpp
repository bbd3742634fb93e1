/*
 * Keeps each output of a server's I/O module on, off or off-by-schedule, and a shared count of
 * outputs switched on (gOutputsOnCount). The left bar's "Output_Serv" panel shows while the count
 * is above zero. Each state change is logged with the output's and module's names.
 */
#include "station/core/commands/OutputState.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/MasterState.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/messages/StationCommands.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

namespace {

void showOutputPanel(bool visible)
{
    // Only while the left bar is loaded (gToolBarVerticalLoaded -1) and installed.
    if (gMaster.gToolBarVerticalLoaded == -1 && remotePorts().leftBar)
        remotePorts().leftBar->setPanelVisible("Output_Serv", visible);
}

void logOutput(int number, const IoModuleConfig& config, int output)
{
    logServerEvent(number, true,
        { { "|1", cp1252ToUtf8(trimField(config.output.name[static_cast<std::size_t>(output - 1)])) },
            { "|2", cp1252ToUtf8(trimField(config.head.name)) } });
}

void switchedOff(uint8_t& outputState, int logText, const IoModuleConfig& config, int output)
{
    // The count never goes below 0; the panel hides once it reaches 0. For example, with two
    // outputs on the count is 2, the first off leaves 1 and the panel stays, and the second off
    // hides it.
    if (gMosaic.gOutputsOnCount > 0) --gMosaic.gOutputsOnCount;
    if (gMosaic.gOutputsOnCount == 0) showOutputPanel(false);
    outputState = 0;
    logOutput(logText, config, output);
}

} // namespace

void qzSetOutputState(uint8_t state, int16_t module, int16_t output, int16_t noSend)
{
    IoModuleState* moduleState = ioModuleState(module);
    const IoModuleConfig* config = ioModuleConfig(module);
    if (!moduleState || !config || output < 1 || output > kIoPointCount) return;
    uint8_t& outputState = moduleState->outputState[static_cast<std::size_t>(output - 1)];
    if (outputState == state) return;

    // Only these three changes update the state and the count. Others, such as 1 to 3 or 0 to 2,
    // log nothing but still send when noSend is 0.
    if (state == 1 && outputState == 0) {
        if (gMosaic.gOutputsOnCount == 0) showOutputPanel(true);
        ++gMosaic.gOutputsOnCount;
        outputState = 1;
        logOutput(1661, *config, output);
    } else if (state == 0 && outputState == 1) {
        switchedOff(outputState, 1662, *config, output);
    } else if (state == 3 && outputState == 2) {
        switchedOff(outputState, 1706, *config, output);
    }

    if (noSend == 0) sendOutputSwitch(output, state, module);
}

} // namespace qz::station
