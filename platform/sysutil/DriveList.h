// The system's list of drives and the kind of each: the drive letters of the process's path
// table, each with the kind of the file system that holds its folder (from the mount table) and
// that file system's volume label when it has one.
#pragma once

#include "platform/paths/Paths.h"

#include <string>
#include <string_view>
#include <vector>

namespace qz {

// As the drive-type query numbers them.
enum class DriveKind : int {
    Unknown = 0,
    NoRootDir = 1, // the drive's folder does not exist
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

struct DriveEntry {
    char letter = 'C';
    DriveKind kind = DriveKind::Unknown;
    std::string label; // UTF-8, empty when none
};

// Where the kinds come from; tests give their own.
struct MountSources {
    fs::path mountTable = "/proc/self/mounts";
    fs::path labels = "/dev/disk/by-label"; // links named by label to the devices
    fs::path blockDevices = "/sys/class/block"; // <device>/removable, of the device or its disk
};

// The mapped drives in letter order.
std::vector<DriveEntry> driveList(const Paths& paths, const MountSources& sources = {});

// The kind of a file system by its type and device as the mount table names them; the removable
// test reads the device's flag under blockDevices.
DriveKind driveKindOf(std::string_view fsType, std::string_view device, const fs::path& blockDevices);

} // namespace qz
