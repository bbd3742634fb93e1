#include "station/core/EventLog.h"

#include "platform/files/StateFile.h"
#include "platform/paths/Paths.h"
#include "shared/Cp1252.h"
#include "shared/LogText.h"
#include "shared/OleDate.h"
#include "shared/TextField.h"
#include "station/core/StationConfig.h"
#include "station/core/StationFile.h"
#include "station/core/StationServices.h"

#include <array>
#include <charconv>
#include <span>

namespace qz::inline station {

namespace fs = std::filesystem;

std::string gCurrentLogDate = "01/01/1900";

namespace {

int currentIndex()
{
    return std::clamp<int>(gStationConfig.logIndex, 1, kEventLogFiles);
}

// The ten characters after the opening bracket of the first line; "" for an empty file. Only the
// head is read, whatever the file's size.
std::string dateOfFile(const fs::path& path)
{
    const File file = File::open(path, FileOpen::Read, stateFileOptions(UINT64_MAX));
    if (!file.isOpen()) return {};
    std::array<uint8_t, 11> head {};
    std::string line(
        head.begin(), head.begin() + static_cast<std::ptrdiff_t>(file.readSomeAt(0, head).bytes));
    line = line.substr(0, line.find_first_of("\r\n"));
    return line.size() > 1 ? line.substr(1, 10) : std::string();
}

// A log is written only when it is a regular file: a pipe or device in its place is never waited
// on.
constexpr FileOptions kLogWrite = { .regularOnly = true, .createMode = kOwnerOnlyFileMode };

void createEmpty(const fs::path& path)
{
    writeWholeFile(path, FileOpen::Replace, {}, kLogWrite);
}

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
void append(const DateTime& now, const std::string& text, const std::string& user)
{
    std::string line = "[" + logDateTimeText(now) + "] ";
    const std::string name = trimField(logSafeText(user));
    if (!name.empty()) line += "'" + name + "' ";
    line += logSafeText(text);
    line = utf8ToCp1252(line) + "\r\n";

    const std::string today = dateText(now);
    if (gCurrentLogDate != today) {
        const std::string fileDate = dateOfFile(eventLogPath(currentIndex()));
        gCurrentLogDate = fileDate.empty() ? today : fileDate;
    }
    if (gCurrentLogDate != today) {
        // The first event of a new day moves on to the next file of the ring, whose old
        // content, the oldest day kept, is lost.
        gStationConfig.logIndex = static_cast<uint8_t>(currentIndex() % kEventLogFiles + 1);
        saveStationConfig();
        createEmpty(eventLogPath(currentIndex()));
    }
    writeWholeFile(eventLogPath(currentIndex()), FileOpen::Append,
        std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()), kLogWrite);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

fs::path eventLogPath(int index)
{
    return processPaths()->systemDir() / ("RUDAV_" + std::to_string(index) + ".LOG");
}

std::string qzAccessEventLog(uint8_t operation, const std::string& text, const std::string& user)
{
    switch (operation) {
    case EventLogCreate:
        for (int i = 1; i <= kEventLogFiles; ++i)
            createEmpty(eventLogPath(i));
        return {};
    case EventLogDateOf: {
        int index = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
        if (ec != std::errc() || end != text.data() + text.size() || index < 1 || index > kEventLogFiles)
            return {};
        return dateOfFile(eventLogPath(index));
    }
    case EventLogAppend:
        append(stationNow(), text, user);
        return {};
    default:
        return {};
    }
}

} // namespace qz::station
