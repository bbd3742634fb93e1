/*
 * Names the station's system files and creates the address book and default configuration record
 * in SYSTEM. It also supplies the size bounds and folder operations that Main uses to test those
 * files and restore them from the backup folder. Names and extensions are compared with an
 * ASCII-only case fold, so a backup file named rudav.sys matches RUDAV.SYS. systemFileSize serves
 * both the start-up test and copyMatchingFiles, so a file that fails the size test at start is
 * also never copied back from the backup.
 */
#include "station/core/SystemFiles.h"

#include "platform/files/File.h"
#include "platform/paths/Paths.h"
#include "platform/sound/WaveFile.h"
#include "shared/ByteFields.h"
#include "station/core/EventLog.h"
#include "station/core/StationConfig.h"
#include "station/core/StationFile.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/addressbook/AddressBook.h"

#include <algorithm>

namespace qz::inline station {

namespace fs = std::filesystem;

// Main builds its first file set from these in this order, so the first one found missing is the
// one that triggers the restore question.
const std::array<const char*, 7> kSystemFileNames = {
    "RUDAV.SYS",
    "RUDAV_CT.SYS",
    "NORV_SD1.SYS",
    "NORV_SD2.SYS",
    "NORV_SD3.SYS",
    "NORV_SD4.SYS",
    "NORV_SD5.SYS",
};

namespace {

char lower(char c)
{
    // Only A-Z are folded; other bytes, such as Windows-1252 accented letters, must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool endsWithNoCase(std::string_view name, std::string_view ext)
{
    // The name must be longer than the extension: "A.SYS" matches ".SYS", but a name that is just
    // ".SYS" does not.
    return name.size() > ext.size() && sameNoCase(name.substr(name.size() - ext.size()), ext);
}

// The address book's head: version 540, no records.
bool createAddressBook(const fs::path& path)
{
    // Laid out as two, two, four and two bytes: 540 first, then zeros.
    std::array<uint8_t, 10> head {};
    FieldWriter(head).i16(540).i16(0).i32(0).i16(0);
    // CreateNew fails when the file already exists, which is how an existing address book is kept
    // and creation stops with text 547.
    return writeWholeFile(path, FileOpen::CreateNew, head, { .createMode = kOwnerOnlyFileMode });
}

} // namespace

bool qzCreateSystemFiles(int16_t flag)
{
    const fs::path system = processPaths()->systemDir();
    createFolders(system);

    const fs::path book = system / "RUDAV_CT.SYS";
    // The address book comes first, so when it cannot be created, RUDAV.SYS and the logs are left
    // untouched.
    if (!createAddressBook(book)) {
        stationMsgBoxText(547, MsgExclamation, { { "|1", book.string() } });
        return false;
    }
    const fs::path config = system / "RUDAV.SYS";
    // Touch makes sure RUDAV.SYS exists before the open, write, close sequence stores the record.
    qzAccessStationFile(StationFileTouch, 1, config);
    qzAccessStationFile(StationFileOpen, 1, config);
    // The write takes its record from gStationConfig, so the defaults must be placed there first;
    // this replaces any record the process had loaded.
    gStationConfig = defaultStationConfig();
    qzAccessStationFile(StationFileWrite, 1, config);
    qzAccessStationFile(StationFileClose, 1, config);
    if (flag == -1) qzAccessEventLog(EventLogCreate, {}, {});
    return true;
}

StateFileSize systemFileSize(std::string_view name)
{
    // An empty RUDAV.SYS holds no record to start from; the other files are read (or played)
    // later, where an empty one is reported or skipped.
    if (sameNoCase(name, "RUDAV.SYS")) return { 1, kStationFileMaxSize };
    if (sameNoCase(name, "RUDAV_CT.SYS")) return { 0, kCatEndMaxFileSize };
    // The sounds, and any other *.SYS file, are at most a wave file.
    if (endsWithNoCase(name, ".SYS")) return { 0, kWaveFileMaxSize };
    return { 0, kEventLogCopyMax };
}

bool folderHoldsFiles(const fs::path& folder, std::string_view extension)
{
    std::error_code ec;
    // Any error ends the loop quietly, so a missing or unreadable folder reads as holding nothing,
    // and Main then has no backup to offer.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Only regular files count, so a folder named X.SYS does not make a backup look present.
        if (it->is_regular_file(ec) && endsWithNoCase(it->path().filename().string(), extension)) return true;
    }
    return false;
}

void copyMatchingFiles(const fs::path& from, const fs::path& to, std::string_view extension)
{
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!endsWithNoCase(name, extension)) continue;
        // Only plain files: a link in the folder is not followed out of it.
        copyStateFile(it->path(), to / it->path().filename(), systemFileSize(name));
    }
}

void makePlainFile(const fs::path& file)
{
    std::error_code ec;
    // The add option keeps the existing bits and only sets owner read and write; an error, such as
    // a missing file, is ignored.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
}

} // namespace qz::station
