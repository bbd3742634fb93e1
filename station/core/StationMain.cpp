#include "station/core/StationMain.h"

#include "platform/files/File.h"
#include "platform/paths/Paths.h"
#include "station/core/CommandLine.h"
#include "station/core/EventLog.h"
#include "station/core/StationConfig.h"
#include "station/core/StationFile.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/SystemFiles.h"

#include <cmath>

namespace qz::inline station {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kAskRestore = MsgYesNo | MsgQuestion | MsgDefaultButton2;

enum class FileCheck { Present, Restored, End };

// The first missing file of a set: restore the backup's files of its kind when the operator
// agrees, or end. Restored means the caller tests the set again from its first file.
FileCheck checkFiles(const std::vector<fs::path>& files, std::string_view extension)
{
    const Paths& paths = *processPaths();
    for (const fs::path& file : files) {
        // A damaged file (a pipe, a device, a folder, a file its format cannot be) counts as
        // missing. A log of any length is present: a long day is no damage.
        const StateFileSize size = extension == ".LOG" ? StateFileSize { 0, UINT64_MAX }
                                                       : systemFileSize(file.filename().string());
        if (isStateFile(file, size)) continue;
        const bool backupHas = folderHoldsFiles(paths.backupDir(), extension);
        if (!backupHas) {
            stationMsgBoxText(503, MsgCritical);
            return FileCheck::End;
        }
        if (stationMsgBoxText(523, kAskRestore) != MsgAnswerYes) return FileCheck::End;
        copyMatchingFiles(paths.backupDir(), paths.systemDir(), extension);
        return FileCheck::Restored;
    }
    return FileCheck::Present;
}

bool startConverter()
{
    ProgramStarter* programs = stationServices().programs;
    return programs && programs->startDetached(executableDir() / "qzCnvt", { "update", "estação" });
}

} // namespace

MainResult Main(const std::string& commandLine)
{
    const StationSwitch sw = parseStationSwitch(commandLine);
    if (sw == StationSwitch::CreateSys) {
        qzCreateSystemFiles(-1);
        return MainResult::End;
    }

    SystemCalls& system = stationSystem();
    system.initiate();
    system.screenSaver(0);

    if (sw != StationSwitch::SmallMemory) {
        const double mb = std::nearbyint(static_cast<double>(system.physicalMemory()) / 1024.0 / 1024.0);
        if (mb < kRequiredMemoryMb) {
            stationMsgBoxText(
                551, MsgCritical, { { "|1", kRequiredMemoryMb }, { "|2", static_cast<int64_t>(mb) } });
            return MainResult::End;
        }
    }

    applyStationSwitch(sw);

    const Paths& paths = *processPaths();
    std::error_code ec;
    if (!fs::is_directory(paths.backupDir(), ec)) createFolders(paths.backupDir());

    std::vector<fs::path> systemFiles;
    for (const char* name : kSystemFileNames)
        systemFiles.push_back(paths.systemDir() / name);
    std::vector<fs::path> logs;
    for (int i = 1; i <= kEventLogFiles; ++i)
        logs.push_back(eventLogPath(i));

    for (;;) {
        FileCheck check;
        while ((check = checkFiles(systemFiles, ".SYS")) == FileCheck::Restored) { }
        if (check == FileCheck::End) return MainResult::End;
        while ((check = checkFiles(logs, ".LOG")) == FileCheck::Restored) { }
        if (check == FileCheck::End) return MainResult::End;
        for (const fs::path& log : logs)
            makePlainFile(log);

        loadStationConfig();
        if (gStationConfig.version >= 500 && gStationConfig.version <= 599) {
            startConverter();
            return MainResult::End;
        }
        if (gStationConfig.version < 500) stationMsgBoxText(555, MsgInformation);
        saveAndReloadStationConfig();

        if (gStationConfig.emptyFlag == -1) {
            if (folderHoldsFiles(paths.backupDir(), ".SYS")
                && stationMsgBoxText(541, kAskRestore) == MsgAnswerYes) {
                copyMatchingFiles(paths.backupDir(), paths.systemDir(), ".SYS");
                copyMatchingFiles(paths.backupDir(), paths.systemDir(), ".LOG");
                loadStationConfig();
                gStationConfig.emptyFlag = 0;
                saveAndReloadStationConfig();
                continue; // test the restored files again
            }
            // Answered No, or nothing to offer: the station runs on the new record, which is no
            // longer empty, so that the backup its end makes does not offer defaults over defaults.
            gStationConfig.emptyFlag = 0;
            saveAndReloadStationConfig();
        }
        break;
    }

    if (gStationConfig.dvrMode == -1) system.ctrlAltDel(1);
    return MainResult::ShowMaster;
}

} // namespace qz::station
