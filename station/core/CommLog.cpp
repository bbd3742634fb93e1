/*
 * Sends one status line of the connection engine to up to three places: the debug log file, the
 * "Mensagem" status panel and the connection monitor's list.
 */
#include "station/core/CommLog.h"

#include "platform/files/File.h"
#include "platform/paths/Paths.h"
#include "shared/Cp1252.h"
#include "shared/LogText.h"
#include "shared/OleDate.h"
#include "shared/TextField.h"
#include "station/core/CommandLine.h"
#include "station/core/MasterState.h"
#include "station/core/StationServices.h"

#include <span>

namespace qz::inline station {

int32_t gMonitorLineCount = 0;

std::filesystem::path commLogPath()
{
    return processPaths()->programDir() / "VOVAZUR.LOG";
}

void qzLogComm(std::string& statusText, int16_t replace, int16_t toStatus)
{
    if (gCommandLine.gDebugComm != 0) {
        // A trailing NUL becomes a blank so that trimming drops it. In debug mode statusText
        // itself is rewritten to the file form.
        if (!statusText.empty() && statusText.back() == '\0') statusText.back() = ' ';
        statusText = trimField(statusText) + " >> " + timeText(stationNow()) + " <<";
        // Text is made log-safe and then converted to Windows-1252, with CR LF added for the file
        // only.
        const std::string line = utf8ToCp1252(logSafeText(statusText)) + "\r\n";
        writeWholeFile(commLogPath(), FileOpen::Append,
            std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
            { .createMode = kOwnerOnlyFileMode });
    }
    const std::string text = trimField(statusText);
    StationServices& services = stationServices();
    // FrmMaster sets gAppState to 2 only at the end of its first activation.
    if (toStatus != 0 && gMaster.gAppState == 2 && services.statusPanels)
        services.statusPanels->setPanelText("Mensagem", text);

    MonitorList* list = services.monitorList;
    if (gMaster.gMonitorCommOpen == 0 || !list) return;
    // The count caps the list: at 1,000 the list is cleared and the count restarts at 0, so the
    // next line is the first shown.
    if (gMonitorLineCount < 1000) {
        ++gMonitorLineCount;
    } else {
        list->clear();
        gMonitorLineCount = 0;
    }
    list->showWindow();
    if (replace != 0)
        list->replaceLast(text);
    else
        list->add(text);
    list->selectLast();
}

} // namespace qz::station
