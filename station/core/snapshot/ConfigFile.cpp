/*
 * Reads and writes the camera-list record file, whose kind doubles as its handle number in one
 * table of open files kept for the process; other kinds are dropped. Reading copies the decoded
 * tile order and camera names into gServer, and writing encodes the same fields back at offset 0.
 * Both need an earlier Open under that number.
 */
#include "station/core/snapshot/ConfigFile.h"

#include "shared/recfiles/ViewFile.h"
#include "station/core/snapshot/RecordFileTable.h"
#include "station/core/snapshot/ServerFiles.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

namespace {

RecordFileTable& configFileHandles()
{
    // Built on first use and shared by every call. It is separate from the server files' table, so
    // handle 8 here never closes server file 8.
    static RecordFileTable table;
    return table;
}

void readViewFile(const RecordFileTable& files)
{
    std::array<uint8_t, kViewFileSize> bytes {};
    // A file shorter than the record, or a handle that is not open, reads short and leaves gServer
    // untouched.
    if (files.readAt(kConfigFileViewList, 0, bytes) != bytes.size()) return;
    const auto view = ViewFileRecord::decode(bytes);
    if (!view) return;
    for (std::size_t i = 0; i < gServer.gTileOrder.size(); ++i) {
        const uint8_t camera = view->tileOrder[i];
        // Tile index 3 holding 0 or 40 shows camera 4; holding 17 keeps 17.
        gServer.gTileOrder[i]
            = (camera >= 1 && camera <= kServerCameraCount) ? camera : static_cast<uint8_t>(i + 1);
    }
    gServer.gServerConfig.camera.cameraName = view->cameraNames;
}

void writeViewFile(RecordFileTable& files)
{
    ViewFileRecord view;
    view.tileOrder = gServer.gTileOrder;
    view.cameraNames = gServer.gServerConfig.camera.cameraName;
    files.writeAt(kConfigFileViewList, 0, view.encode());
}

} // namespace

void qzAccessConfigFile(uint8_t operation, int16_t kind, const std::filesystem::path& path)
{
    if (kind != kConfigFileViewList) return;
    RecordFileTable& files = configFileHandles();
    switch (operation) {
    case RecordFileCreate:
        RecordFileTable::create(path);
        break;
    case RecordFileOpen:
        files.open(kind, path);
        break;
    case RecordFileClose:
        files.close(kind);
        break;
    case RecordFileRead:
        readViewFile(files);
        break;
    case RecordFileWrite:
        writeViewFile(files);
        break;
    default:
        break;
    }
}

} // namespace qz::station
