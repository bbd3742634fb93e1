/*
 * Maps server file numbers 1..10 to their names and caps, and moves each file's contents between a
 * process-wide handle table and the gServer tables. Files 1 to 5 are fixed-size records encoded by
 * ServerRecords, files 6 to 9 are raw bytes and file 10 is the tile order. The file number is also
 * the handle, so Read and Write act only after an Open under the same number. qzAccessServerFile
 * is the entry point for every operation.
 */
#include "station/core/snapshot/ServerFiles.h"

#include "station/core/snapshot/RecordFileTable.h"
#include "station/core/snapshot/ServerTables.h"

#include <array>
#include <vector>

namespace qz::inline station {

namespace {

constexpr uint64_t kDataFileCap = 1024 * 1024;

// Index n-1 holds the name of file n.
constexpr std::array<std::string_view, kServerFileCount> kNames {
    "qzTemp1.TMP",
    "qzTemp2.TMP",
    "NORV.SYS",
    "NORV_MOD.SYS",
    "NORV_PRE.SYS",
    "NORV_MDT.SYS",
    "NORV_CRA.SYS",
    "NORV_MO1.SYS",
    "NORV_MD1.SYS",
    "NORV_MOS.SYS",
};

RecordFileTable& serverFileHandles()
{
    // Shared by every call, and separate from ConfigFile's table.
    static RecordFileTable table;
    return table;
}

template <typename Record, std::size_t N>
void readRecords(const RecordFileTable& files, int handle, std::array<Record, N>& table, const Record& idle)
{
    // The buffer is pre-filled with the idle encoding of every record, so bytes that a short file
    // lacks decode as idle. With N = 3 and a file 1.5 records long, record 0 comes from the file,
    // record 1 is half file and half idle, and record 2 is wholly idle.
    std::vector<uint8_t> bytes(Record::kSize * N);
    for (std::size_t i = 0; i < N; ++i)
        idle.encode(std::span(bytes).subspan(i * Record::kSize).template first<Record::kSize>());
    // Reads at most N records; a longer file's tail is never read, and the result is ignored.
    files.readAt(handle, 0, bytes);
    for (std::size_t i = 0; i < N; ++i)
        table[i] = Record::decode(
            std::span<const uint8_t>(bytes).subspan(i * Record::kSize).template first<Record::kSize>());
}

template <typename Record, std::size_t N>
void writeRecords(RecordFileTable& files, int handle, const std::array<Record, N>& table)
{
    std::vector<uint8_t> bytes(Record::kSize * N);
    for (std::size_t i = 0; i < N; ++i)
        table[i].encode(std::span(bytes).subspan(i * Record::kSize).template first<Record::kSize>());
    // Always writes exactly N records from offset 0. Failure is ignored.
    files.writeAt(handle, 0, bytes);
}

void readFile(RecordFileTable& files, int n)
{
    switch (n) {
    case 1: {
        // A one-element array lets the single record reuse the array template. ServerState alone
        // has a dedicated idle() filler.
        std::array<ServerState, 1> one;
        readRecords(files, n, one, ServerState::idle());
        gServer.gServerState = std::move(one[0]);
        break;
    }
    case 2:
        readRecords(files, n, gServer.gIoModuleState, IoModuleState {});
        break;
    case 3: {
        std::array<ServerConfig, 1> one;
        readRecords(files, n, one, ServerConfig {});
        gServer.gServerConfig = std::move(one[0]);
        break;
    }
    case 4:
        readRecords(files, n, gServer.gIoModuleConfig, IoModuleConfig {});
        break;
    case 5:
        readRecords(files, n, gServer.gPtzPresets, PtzPresetTable {});
        break;
    case 6:
    case 7:
    case 8:
    case 9: {
        std::vector<uint8_t> bytes(kDataFileCap);
        // Shrunk to the bytes actually read. A 300-byte file gives 300 bytes, a 2 MiB file its
        // first 1 MiB and an unopened handle an empty vector.
        bytes.resize(files.readAt(n, 0, bytes));
        // Files 6..9 go to slots 0..3.
        gServer.gServerDataFiles[static_cast<std::size_t>(n - 6)] = std::move(bytes);
        break;
    }
    case 10: {
        // Zero-filled, so bytes that a short file lacks stay 0. Decode turns those tile entries
        // into the tile's own camera, while spare keeps the zeros.
        std::array<uint8_t, TileOrderFile::kSize> bytes {};
        files.readAt(n, 0, bytes);
        const TileOrderFile f = TileOrderFile::decode(bytes);
        gServer.gTileOrder = f.tileOrder;
        gServer.gTileOrderSpare = f.spare;
        break;
    }
    default:
        break;
    }
}

void writeFile(RecordFileTable& files, int n)
{
    switch (n) {
    case 1:
        writeRecords(files, n, std::array<ServerState, 1> { gServer.gServerState });
        break;
    case 2:
        writeRecords(files, n, gServer.gIoModuleState);
        break;
    case 3:
        writeRecords(files, n, std::array<ServerConfig, 1> { gServer.gServerConfig });
        break;
    case 4:
        writeRecords(files, n, gServer.gIoModuleConfig);
        break;
    case 5:
        writeRecords(files, n, gServer.gPtzPresets);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        // Writes the vector at whatever length the last read or update left it.
        files.writeAt(n, 0, gServer.gServerDataFiles[static_cast<std::size_t>(n - 6)]);
        break;
    case 10: {
        std::array<uint8_t, TileOrderFile::kSize> bytes {};
        TileOrderFile { gServer.gTileOrder, gServer.gTileOrderSpare }.encode(bytes);
        files.writeAt(n, 0, bytes);
        break;
    }
    default:
        break;
    }
}

} // namespace

std::string_view serverFileName(int fileNumber)
{
    return (fileNumber >= 1 && fileNumber <= kServerFileCount)
        ? kNames[static_cast<std::size_t>(fileNumber - 1)]
        : std::string_view();
}

uint64_t serverFileCap(int fileNumber)
{
    // These are the same sizes that readFile reads, so the snapshot extraction caps match what
    // loading uses.
    switch (fileNumber) {
    case 1:
        return ServerState::kSize;
    case 2:
        return IoModuleState::kSize * kIoModuleCount;
    case 3:
        return ServerConfig::kSize;
    case 4:
        return IoModuleConfig::kSize * kIoModuleCount;
    case 5:
        return PtzPresetTable::kSize * kServerCameraCount;
    case 6:
    case 7:
    case 8:
    case 9:
        return kDataFileCap;
    case 10:
        return TileOrderFile::kSize;
    default:
        return 0;
    }
}

void qzAccessServerFile(uint8_t operation, int16_t fileNumber, const std::filesystem::path& folder)
{
    const std::string_view name = serverFileName(fileNumber);
    // Rejects every number outside 1..10, negatives included.
    if (name.empty()) return;
    RecordFileTable& files = serverFileHandles();
    switch (operation) {
    case RecordFileCreate:
        // Creates the file without opening it under its handle.
        RecordFileTable::create(folder / name);
        break;
    case RecordFileOpen:
        files.open(fileNumber, folder / name);
        break;
    case RecordFileClose:
        files.close(fileNumber);
        break;
    case RecordFileRead:
        if (files.isOpen(fileNumber)) readFile(files, fileNumber);
        break;
    case RecordFileWrite:
        if (files.isOpen(fileNumber)) writeFile(files, fileNumber);
        break;
    default:
        break;
    }
}

} // namespace qz::station
