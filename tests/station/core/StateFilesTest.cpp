// Every state file of the station against what may stand in its place: a FIFO, a folder, a link
// to /dev/zero, a 1 TB sparse file, an empty file. Each is damaged or missing, with the message
// the station has for that, and none is waited on, read past its format's size, or copied by the
// backup.
#include "station/StationFakes.h"
#include "station/core/EventLog.h"
#include "station/core/StationFile.h"
#include "station/core/StationMain.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/addressbook/AddressBook.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

class StateFiles : public StationTest {
protected:
    // A program folder as "createsys" leaves it, used once, with an empty backup folder.
    void prepareFolder()
    {
        makeProgramFolder();
        fs::create_directories(backupDir());
        boxes.shown.clear();
    }

    // What the start-up showed and how it ended.
    std::string startUp()
    {
        boxes.shown.clear();
        std::string seen = Main("") == MainResult::End ? "end" : "runs";
        for (const auto& b : boxes.shown)
            seen += " | " + b.text;
        return seen;
    }

    // The special file is still what it was: nothing replaced or wrote into it.
    static bool unchanged(const fs::path& path, SpecialFile kind)
    {
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0) return false;
        switch (kind) {
        case SpecialFile::Fifo:
            return S_ISFIFO(st.st_mode);
        case SpecialFile::Folder:
            return S_ISDIR(st.st_mode);
        case SpecialFile::LinkToDevice:
            return S_ISLNK(st.st_mode);
        case SpecialFile::Sparse1TB:
            return S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == kSparseSize;
        case SpecialFile::Empty:
            return S_ISREG(st.st_mode);
        }
        return false;
    }
};

// The files of SYSTEM: a damaged one counts as missing at start-up (text 503 with no backup to
// offer), the backup at the orderly end leaves it out while it copies the others, and its reader
// in the running station reads nothing from it. A log of any length is no damage at start-up and
// gives the date of its head; one far longer than a day's events write is left out of the backup.
TEST_F(StateFiles, SystemFilesAreDamagedOrMissing)
{
    const std::string missing = "end | " + stationText(503);
    struct Case {
        const char* name;
        // Reads the file as the running station does; "" when it read nothing from it.
        std::function<std::string()> read;
        bool emptyIsGood; // an empty file is present at start-up (its reader reports it)
    };
    const Case cases[] = {
        { "RUDAV.SYS",
            [] {
                // Loading and saving have no effect on a damaged record file.
                StationConfig marked = defaultStationConfig();
                marked.mosaicStyle = 3;
                gStationConfig = marked;
                loadStationConfig();
                const bool kept = gStationConfig == marked;
                saveStationConfig();
                saveAndReloadStationConfig();
                return kept && gStationConfig == marked ? "" : "read";
            },
            false },
        { "RUDAV_CT.SYS",
            [this] {
                const BookStatus status = loadAddressBook(systemDir() / "RUDAV_CT.SYS").status;
                return status == BookStatus::OpenFailed || status == BookStatus::ReadFailed ? "" : "read";
            },
            true },
        { "NORV_SD1.SYS", [] { return ""; }, true },
        { "RUDAV_1.LOG",
            [] {
                gStationConfig.logIndex = 1;
                return qzAccessEventLog(EventLogDateOf, "1", {});
            },
            true },
    };
    for (const Case& c : cases) {
        for (const SpecialFile kind : kSpecialFiles) {
            SCOPED_TRACE(std::string(c.name) + " as " + specialFileName(kind));
            fs::remove_all(systemDir());
            fs::remove_all(backupDir());
            fs::create_directories(systemDir());
            prepareFolder();
            const fs::path file = systemDir() / c.name;
            ASSERT_TRUE(makeSpecialFile(file, kind));
            const bool good = kind == SpecialFile::Empty && c.emptyIsGood;
            const bool longLog = kind == SpecialFile::Sparse1TB && std::string(c.name) == "RUDAV_1.LOG";

            std::string started;
            EXPECT_TRUE(returnsUnaided(file, kind, [&] { started = startUp(); }));
            EXPECT_EQ(started, good || longLog ? "runs" : missing);

            EXPECT_TRUE(returnsUnaided(file, kind, [&] {
                copyMatchingFiles(systemDir(), backupDir(), ".SYS");
                copyMatchingFiles(systemDir(), backupDir(), ".LOG");
            }));
            EXPECT_EQ(fs::exists(backupDir() / c.name), good);
            for (const char* other : { "RUDAV.SYS", "RUDAV_CT.SYS", "NORV_SD1.SYS", "RUDAV_1.LOG" })
                EXPECT_TRUE(std::string(other) == c.name || fs::is_regular_file(backupDir() / other))
                    << other;

            std::string read;
            EXPECT_TRUE(returnsUnaided(file, kind, [&] { read = c.read(); }));
            if (kind != SpecialFile::Empty) {
                EXPECT_EQ(read, longLog ? std::string(10, '\0') : std::string());
                EXPECT_TRUE(unchanged(file, kind));
            }
        }
    }
}

// The server's account file: a damaged one is an account file that cannot be read (result 1,
// text 594), never a list of users.
TEST_F(StateFiles, AccountFileIsDamaged)
{
    const fs::path file = root / "NORV_CTA.SYS";
    setAccountFile([file] { return file; });
    for (const SpecialFile kind : kSpecialFiles) {
        SCOPED_TRACE(specialFileName(kind));
        ASSERT_TRUE(makeSpecialFile(file, kind));
        int16_t result = -1;
        EXPECT_TRUE(returnsUnaided(file, kind,
            [&] { result = qzCheckUserAccount(AccountLogonMode, AccountMessageNone, 0, "ANA", "senha"); }));
        EXPECT_EQ(result, AccountFileError);
        EXPECT_TRUE(unchanged(file, kind));
    }
    setAccountFile({});
}

} // namespace
} // namespace qz::test
