#include "station/core/StationFile.h"

#include "platform/files/StateFile.h"
#include "platform/paths/Paths.h"
#include "station/core/StationConfig.h"

#include <algorithm>
#include <array>
#include <map>
#include <system_error>
#include <vector>

namespace qz::inline station {

namespace fs = std::filesystem;

namespace {

struct OpenFile {
    fs::path path;
    std::uintmax_t position = 0;
    bool writeFailed = false;
};

// The file numbers in use, as the open statement of the original kept them.
std::map<int16_t, OpenFile>& openFiles()
{
    static std::map<int16_t, OpenFile> files;
    return files;
}

// A file that is not a regular one, or longer than a record file can be, is damaged and opens as
// a file that cannot be opened.
constexpr FileOptions kRecordFile = [] {
    FileOptions options = stateFileOptions(kStationFileMaxSize);
    options.createMode = kOwnerOnlyFileMode;
    return options;
}();

bool touch(const fs::path& path)
{
    if (isStateFile(path, { 0, kStationFileMaxSize })) return true;
    return File::open(path, FileOpen::Append, kRecordFile).isOpen();
}

void readRecord(OpenFile& file)
{
    std::array<uint8_t, StationConfig::kSize> raw {};
    const File in = File::open(file.path, FileOpen::Read, kRecordFile);
    if (!in.isOpen()) return;
    // A record cut short reads as zeros where its bytes are missing.
    in.readSomeAt(file.position, raw);
    gStationConfig = decodeStationConfig(raw);
    file.position += StationConfig::kSize;
}

// The whole file anew: the bytes before the position, the record, and whatever followed the
// record, written to a temporary file and renamed over the old one.
bool writeRecord(const OpenFile& file)
{
    std::array<uint8_t, StationConfig::kSize> record {};
    encodeStationConfig(gStationConfig, record);

    fs::path tmp = file.path;
    tmp += ".tmp";
    std::vector<uint8_t> old;
    std::error_code ec;
    if (auto read = readWholeFile(file.path, kRecordFile))
        old = std::move(*read);
    else if (fs::symlink_status(file.path, ec).type() != fs::file_type::not_found)
        return false; // damaged: left as it is

    const auto position = static_cast<std::size_t>(file.position);
    std::vector<uint8_t> bytes(
        old.begin(), old.begin() + static_cast<std::ptrdiff_t>(std::min(old.size(), position)));
    bytes.resize(position, 0);
    bytes.insert(bytes.end(), record.begin(), record.end());
    if (old.size() > position + record.size())
        bytes.insert(
            bytes.end(), old.begin() + static_cast<std::ptrdiff_t>(position + record.size()), old.end());
    if (!writeWholeFile(tmp, FileOpen::Replace, bytes, { .createMode = kOwnerOnlyFileMode })) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, file.path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

void qzAccessStationFile(uint8_t operation, int16_t fileNumber, const fs::path& path)
{
    auto& files = openFiles();
    const auto it = files.find(fileNumber);
    switch (operation) {
    case StationFileTouch:
        touch(path);
        break;
    case StationFileOpen:
        if (it == files.end() && touch(path)) files[fileNumber] = OpenFile { path, 0 };
        break;
    case StationFileClose:
        if (it != files.end()) files.erase(it);
        break;
    case StationFileRead:
        if (fileNumber == 1 && it != files.end()) readRecord(it->second);
        break;
    case StationFileWrite:
        if (fileNumber == 1 && it != files.end()) {
            it->second.writeFailed = !writeRecord(it->second);
            it->second.position = 0;
        }
        break;
    default:
        break;
    }
}

fs::path stationConfigPath()
{
    return processPaths()->systemDir() / "RUDAV.SYS";
}

void loadStationConfig()
{
    const fs::path path = stationConfigPath();
    qzAccessStationFile(StationFileOpen, 1, path);
    qzAccessStationFile(StationFileRead, 1, path);
    qzAccessStationFile(StationFileClose, 1, path);
}

void saveStationConfig()
{
    const fs::path path = stationConfigPath();
    qzAccessStationFile(StationFileOpen, 1, path);
    qzAccessStationFile(StationFileWrite, 1, path);
    qzAccessStationFile(StationFileClose, 1, path);
}

void saveAndReloadStationConfig()
{
    const fs::path path = stationConfigPath();
    qzAccessStationFile(StationFileOpen, 1, path);
    qzAccessStationFile(StationFileWrite, 1, path);
    qzAccessStationFile(StationFileRead, 1, path);
    qzAccessStationFile(StationFileClose, 1, path);
}

bool saveSettingsRecord(const StationConfig& previous)
{
    const fs::path path = stationConfigPath();
    qzAccessStationFile(StationFileOpen, 1, path);
    const auto it = openFiles().find(1);
    if (it == openFiles().end() || it->second.path != path) {
        gStationConfig = previous;
        return false;
    }
    qzAccessStationFile(StationFileWrite, 1, path);
    const bool saved = !it->second.writeFailed;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // After a failed write this reads back the record that is still on disk, when there is one.
    if (saved || (!ec && size >= StationConfig::kSize))
        qzAccessStationFile(StationFileRead, 1, path);
    else
        gStationConfig = previous;
    qzAccessStationFile(StationFileClose, 1, path);
    return saved;
}

} // namespace qz::station
