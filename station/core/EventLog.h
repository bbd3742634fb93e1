// The event log: one text file a day, SYSTEM\RUDAV_1.LOG .. RUDAV_10.LOG in rotation, the
// current one named by StationConfig.logIndex. Lines are Windows-1252 ended by CR LF:
// "[dd/mm/yyyy hh:mm:ss] text" or "[dd/mm/yyyy hh:mm:ss] 'user' text".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qz::inline station {

enum EventLogOp : uint8_t {
    EventLogCreate = 0, // create (or empty) the ten files
    EventLogDateOf = 3, // text = file number 1..10; returns the file's date, "" when empty
    EventLogAppend = 4, // one line with the text and the user ("" or blank: no user)
};

constexpr int kEventLogFiles = 10;
// The most of a day's log the log window shows. A day's log has no bound of its own (an alarm
// that chatters all day writes one line at every report): its date is read from its head, and
// it is kept, rotated and backed up whatever its size.
constexpr uint64_t kEventLogShownMax = uint64_t { 64 } << 20;
// A day's log is copied to and from the backup up to this size: far more than the events of any
// day write, so a longer file is no log the station wrote (a sparse file planted in its place).
constexpr uint64_t kEventLogCopyMax = uint64_t { 4 } << 30;

// text and user are UTF-8; they are written in Windows-1252 with every control character
// replaced, so a name or a chat text cannot break a line or forge one. Reports nothing.
std::string qzAccessEventLog(uint8_t operation, const std::string& text, const std::string& user);

// The date ("dd/mm/yyyy") of the current log file as last known; "01/01/1900" at start.
extern std::string gCurrentLogDate;

// SYSTEM\RUDAV_<index>.LOG of the process's program folder; index 1..10.
std::filesystem::path eventLogPath(int index);

} // namespace qz::station
