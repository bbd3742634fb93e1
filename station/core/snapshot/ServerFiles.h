// The ten server files of the configuration snapshot, loaded by number into the server tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace qz::inline station {

// Operations of the station's record-file routines.
enum RecordFileOperation : uint8_t {
    RecordFileCreate = 0, // create when missing (open and close)
    RecordFileOpen = 1, // open under its handle number
    RecordFileClose = 2,
    RecordFileRead = 3, // read the records into their tables
    RecordFileWrite = 4, // write the tables back and go to the start
};

constexpr int kServerFileCount = 10;

// The name of snapshot file 1..10 in TEMP ("qzTemp1.TMP" .. "NORV_MOS.SYS"); empty otherwise.
std::string_view serverFileName(int fileNumber);
// The most bytes the station reads of a snapshot file, from its start: files 1 to 5 and 10 their
// records' size, files 6 to 9 1 MiB; 0 for other numbers.
uint64_t serverFileCap(int fileNumber);

// The operation on snapshot file 1..10 of the folder, the file number being its handle. Every
// failure is ignored: an unknown number or an operation on a file that is not open does
// nothing. Reading takes at most the file's records (the file's cap for files 6 to 9); what a
// short file lacks reads as the idle values of resetServerFileTables.
void qzAccessServerFile(uint8_t operation, int16_t fileNumber, const std::filesystem::path& folder);

} // namespace qz::station
