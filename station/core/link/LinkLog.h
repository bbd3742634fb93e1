// Status lines of the two links and the small helpers the link engine's parts share.
#pragma once

#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <string>

namespace qz::inline station {

// The event's text from the link's transport, in UTF-8, trimmed; empty when it has none.
std::string linkEventText(StationLink link, int32_t code);
// "Network: fail #<what>." or "Communication: fail #<what>."
std::string linkFailLine(StationLink link, const std::string& what);

// One status line of the link: it becomes the link's status text (gNetStatusText,
// gModemStatusText) and goes to qzLogComm with the flags replace and toStatus (-1 / 0).
void logLinkLine(StationLink link, const std::string& lineUtf8, int16_t replace, int16_t toStatus);

void setStatusPanelText(const std::string& key, const std::string& textUtf8);
void setStatusPanelVisible(const std::string& key, bool visible);

// The logged-on user's trimmed name (gUserAccount), UTF-8.
std::string loggedOnUser();
// The trimmed name of a connection-table entry, UTF-8 (blank for entry 0).
std::string connectionName(int index);

// Whole hours, minutes within the hour and seconds within the minute, each with at least two
// digits, joined by ":" (3909 gives 01:05:09).
std::string durationText(int32_t seconds);

bool debugMode();
// The modem's telephony device: CommConfig.modem - 1.
int32_t modemDevice();

} // namespace qz::station
