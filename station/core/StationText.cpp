/*
 * Turns numbers of the station's string table into text for message boxes, event-log lines and the
 * disk panel. A number the table lacks becomes "", so its box or log line is still produced, only
 * empty.
 */
#include "station/core/StationText.h"

#include "shared/Cp1252.h"
#include "shared/Format.h"
#include "station/core/EventLog.h"
#include "station/core/StationServices.h"

namespace qz::inline station {

std::string stationText(int number, std::initializer_list<ResPair> pairs)
{
    return qzLoadResText(Program::Station, number, pairs).value_or(std::string());
}

int stationMsgBoxText(int number, uint32_t style, std::initializer_list<ResPair> pairs)
{
    return stationMsgBox(stationText(number, pairs), style);
}

void logStationEvent(int number, const std::string& user, std::initializer_list<ResPair> pairs)
{
    qzAccessEventLog(EventLogAppend, stationText(number, pairs), user);
}

std::string diskPanelText(std::string_view drive, double percent)
{
    // The drive is converted from Windows-1252 to UTF-8 before it fills |1.
    return stationText(75, { { "|1", cp1252ToUtf8(drive) }, { "|2", oneDecimalText(percent) } });
}

} // namespace qz::station
