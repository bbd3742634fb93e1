// The files of a recording server's configuration snapshot, built in code from a small setup:
// the ten server files (state, I/O module states, configuration, I/O module configurations, PTZ
// presets, four files of server data, the tile order) and the account file NORV_CTA.SYS. Each
// record is written field by field at its byte offsets.
#pragma once

#include "platform/sysutil/SystemUtility.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::peers {

using Bytes = std::vector<uint8_t>;

constexpr size_t kServerStateSize = 1136;
constexpr size_t kIoModuleStateSize = 832;
constexpr size_t kServerConfigSize = 20585;
constexpr size_t kIoModuleConfigSize = 8582;
constexpr size_t kPtzPresetTableSize = 2048;
constexpr size_t kTileOrderFileSize = 64;
constexpr size_t kAccountHeadSize = 34;
constexpr size_t kUserAccountSize = 646;
constexpr size_t kIoModules = 16;
constexpr size_t kCameras = 32;
constexpr size_t kRights = 98;

// The archive's names, by file number 1..10 (index 0 unused), and the account file.
inline constexpr std::array<const char*, 11> kSnapshotFileNames
    = { "", "qzTemp1.TMP", "qzTemp2.TMP", "NORV.SYS", "NORV_MOD.SYS", "NORV_PRE.SYS", "NORV_MDT.SYS",
          "NORV_CRA.SYS", "NORV_MO1.SYS", "NORV_MD1.SYS", "NORV_MOS.SYS" };
inline constexpr const char* kAccountFileName = "NORV_CTA.SYS";

struct ServerCamera {
    bool enabled = false;
    std::string name;
    bool ptz = false;
    bool movable = false;
    uint8_t ptzKind = 0; // 50: 16 presets and three speeds
    uint8_t ptzSpeed = 1;
    bool inputAlarm = false; // an input alarm is pending for the camera
};

struct PtzPreset {
    uint8_t camera = 1; // 1..32
    uint8_t preset = 1; // 1..32
    std::string name;
};

struct IoModule {
    bool present = false;
    bool enabled = false;
    uint8_t kind = 1;
    std::string shortName; // 6 characters in the state file
    std::string name; // 60 characters in the configuration
    std::array<std::string, 8> inputNames;
    std::array<std::string, 8> outputNames;
    uint8_t inputsEnabled = 0; // bit n-1: input n
    uint8_t outputsEnabled = 0;
    uint8_t inputsActive = 0;
    std::array<uint8_t, 8> outputState {}; // 0 off, 1 on, 2 on by schedule
    uint8_t armMask = 0;
};

// Times of day and dates as OLE Automation values.
constexpr double timeOfDay(int hours, int minutes, int seconds = 0)
{
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

struct LogonPeriod {
    uint8_t day = 1; // 1 Sunday .. 7 Saturday; with anyDay only day 1 counts
    uint8_t period = 1; // 1..3
    double start = timeOfDay(0, 0);
    double end = timeOfDay(23, 59);
};

struct ServerAccount {
    std::string name;
    std::string password; // hashed with the setup's salt
    std::optional<std::string> passwordHash; // written as it stands instead
    std::string longName;
    bool active = true;
    bool blocked = false;
    bool expires = false;
    std::string expiryDate = "00/00/0000"; // "dd/mm/yyyy"
    bool anyDay = true;
    std::vector<LogonPeriod> periods { LogonPeriod {} };
    std::vector<int> cameras; // cameras 1..32 the user may see
    std::vector<int> rights; // rights 1..98
};

std::vector<int> allCameras();
std::vector<int> allRights();

struct ServerSetup {
    std::string computerName = "SERVIDOR";
    std::array<ServerCamera, kCameras> cameras {}; // camera n at n - 1
    std::optional<uint8_t> cameraCount; // otherwise the number of enabled cameras
    std::array<uint8_t, kCameras> tileOrder = defaultTileOrder();
    uint8_t boardModel = 0;
    uint8_t callReason = 0;
    uint8_t adjustLock = 9;
    uint8_t panelState = 1;
    bool panic = false;
    int16_t panicDevice = 0;
    int16_t panicInput = 0;
    bool alarm = false;
    int16_t alarmDevice = 0;
    int16_t alarmInput = 0;
    std::string message; // a pending message when not empty
    std::array<uint8_t, 7> serviceFlags {};
    bool onScreenKeyboard = false;
    bool dualScreen = false;
    bool seqAnalog = false;
    bool ioModulesInUse = false;
    std::array<IoModule, kIoModules> modules {};
    std::vector<PtzPreset> presets;
    std::vector<ServerAccount> accounts;
    std::string passwordSalt = std::string(kDefaultPasswordSalt);
    std::vector<std::string> omittedFiles; // archive names left out

    static std::array<uint8_t, kCameras> defaultTileOrder();
    // Cameras 1..count enabled and named "Camera n".
    static ServerSetup withCameras(int count);
    uint8_t enabledCameras() const;
};

// One account with every right and every camera, any day from 00:00 to 23:59.
ServerAccount fullAccount(std::string name, std::string password);

Bytes serverStateFile(const ServerSetup& s, uint8_t mark = 0);
Bytes ioModuleStateFile(const ServerSetup& s);
Bytes serverConfigFile(const ServerSetup& s);
Bytes ioModuleConfigFile(const ServerSetup& s);
Bytes ptzPresetFile(const ServerSetup& s);
Bytes serverDataFile(int number);
Bytes tileOrderFile(const ServerSetup& s);
Bytes accountFile(const ServerSetup& s);
// The hash the account file holds for a password (cached: the hash is slow on purpose).
std::string accountPasswordHash(const std::string& password, const std::string& salt);

struct NamedFile {
    std::string name;
    Bytes bytes;
    bool symlink = false; // an archive entry that is a link to the path in bytes
};

// Every file of the snapshot except the omitted ones. mark goes into a reserved byte of the
// server state, so that one setup packs into different archives.
std::vector<NamedFile> snapshotFiles(const ServerSetup& s, uint8_t mark = 0);

} // namespace qz::peers
