/*
 * Shared helpers for the link engine's parts: status lines and event texts chosen by link,
 * status-panel updates that do nothing when no panels exist, trimmed UTF-8 names, a clock-style
 * duration and two configuration reads.
 */
#include "station/core/link/LinkLog.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/CommLog.h"
#include "station/core/CommandLine.h"
#include "station/core/StationConfig.h"
#include "station/core/StationServices.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/TransportPorts.h"

#include <cstdio>

namespace qz::inline station {

std::string linkEventText(StationLink link, int32_t code)
{
    // The text comes from whichever transport owns the link, and it is trimmed before the
    // CP1252-to-UTF-8 conversion.
    const std::string text
        = link == StationLink::Modem ? modemPort().message(code) : networkPort().message(code);
    return cp1252ToUtf8(trimField(text));
}

std::string linkFailLine(StationLink link, const std::string& what)
{
    return std::string(link == StationLink::Modem ? "Communication" : "Network") + ": fail #" + what + ".";
}

void logLinkLine(StationLink link, const std::string& lineUtf8, int16_t replace, int16_t toStatus)
{
    // The status text is stored first, so qzLogComm is handed the stored string.
    std::string& status = link == StationLink::Modem ? gLink.gModemStatusText : gLink.gNetStatusText;
    status = lineUtf8;
    qzLogComm(status, replace, toStatus);
}

void setStatusPanelText(const std::string& key, const std::string& textUtf8)
{
    // When stationServices has no status panels, the call does nothing.
    if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelText(key, textUtf8);
}

void setStatusPanelVisible(const std::string& key, bool visible)
{
    if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelVisible(key, visible);
}

std::string loggedOnUser()
{
    return cp1252ToUtf8(trimField(gUserAccount.name));
}

std::string connectionName(int index)
{
    return cp1252ToUtf8(trimField(connectionSlot(index).name));
}

std::string durationText(int32_t seconds)
{
    // Negative durations show as 00:00:00; hours are not wrapped, so 360000 gives 100:00:00.
    if (seconds < 0) seconds = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

bool debugMode()
{
    return gCommandLine.gDebugComm == -1;
}

int32_t modemDevice()
{
    // Widened to int32_t before the subtraction, so a modem of 0 gives -1.
    return int32_t { gStationConfig.comm.modem } - 1;
}

} // namespace qz::station
