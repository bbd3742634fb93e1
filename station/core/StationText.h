// The station's texts by number, and the message boxes and event-log lines made of them.
#pragma once

#include "shared/ResText.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qz::inline station {

// The text of the station's string table with its placeholders filled; "" for a number the
// table does not hold.
std::string stationText(int number, std::initializer_list<ResPair> pairs = {});

// A message box titled "Norv" with a text of the table; returns the answer.
int stationMsgBoxText(int number, uint32_t style, std::initializer_list<ResPair> pairs = {});

// Appends an event-log line with a text of the table (user "" for none).
void logStationEvent(int number, const std::string& user = {}, std::initializer_list<ResPair> pairs = {});

// Text 75 of the "Disk" panel for a Windows-1252 drive ("C:") and its use in percent:
// "Disco C: (12,5%)", one decimal with the station's decimal comma.
std::string diskPanelText(std::string_view drive, double percent);

} // namespace qz::station
