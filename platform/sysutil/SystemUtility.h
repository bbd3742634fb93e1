// The C++ side of the system-utility routines (qzMSC32.h): each measurement and file operation
// on its own, testable with an explicit path table.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "platform/paths/Paths.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

enum class DiskSpaceKind : int32_t { Total = 0, Free = 1 };

// Bytes of the drive ("C:") through statvfs of the folder it is mapped to; free is what an
// unprivileged user may still write. 0 for an unmapped drive, a folder that cannot be measured,
// or a kind other than 0 and 1.
int64_t diskSpace(const Paths& paths, std::string_view drive, int32_t kind);

// The filesystem (device) that the drive's folder is on; nothing for an unmapped drive or a
// folder that is not there.
std::optional<uint64_t> driveDevice(const Paths& paths, std::string_view drive);

// The bytes of the files under a folder, and whether the file left out was met there.
struct FolderBytes {
    int64_t bytes = 0;
    bool leftOutSeen = false;
    bool operator==(const FolderBytes&) const = default;
};

// What a walk of a folder leaves out, and when it gives up.
struct FolderWalk {
    fs::path leaveOutFile; // not counted, but its meeting told
    fs::path leaveOutFolder; // when it lies below: nothing under it counted
    const std::atomic<bool>* stop = nullptr; // set: the walk ends with nothing counted
    // The folders linked directly in it are walked too: an image root, whose server folders an
    // operator may have moved to a larger disk.
    bool followLinksInIt = false;
};

// Bytes of the regular files under the folder, which may itself be a link (an image root moved
// to a larger disk); no link deeper down is followed, a link to a file is not counted, and what
// cannot be read is skipped. 0 for a missing folder.
FolderBytes folderBytes(const fs::path& folder, const FolderWalk& walk = {});
inline int64_t dirSpace(const fs::path& folder, const fs::path& leaveOut = {})
{
    return folderBytes(folder, { {}, leaveOut, nullptr, false }).bytes;
}
// The bytes under a drive's image root, less those under leaveOut when it lies below.
inline int64_t imageRootSpace(const fs::path& root, const fs::path& leaveOut = {})
{
    return folderBytes(root, { {}, leaveOut, nullptr, true }).bytes;
}

// Windows error numbers the station can show.
namespace winerr {
constexpr int32_t FileNotFound = 2;
constexpr int32_t PathNotFound = 3;
constexpr int32_t TooManyOpenFiles = 4;
constexpr int32_t AccessDenied = 5;
constexpr int32_t SharingViolation = 32;
constexpr int32_t InvalidParameter = 87;
constexpr int32_t DiskFull = 112;
constexpr int32_t InvalidName = 123;
} // namespace winerr

constexpr int32_t kCreateAlways = 2;
constexpr int32_t kOpenExisting = 3;

// Opens for reading and writing: disposition 2 creates (replacing), 3 opens an existing file.
// The descriptor, or -1 with the Windows error number in error.
int32_t createFile(const fs::path& file, int32_t disposition, int32_t& error);

// A name given to the C routines: "/..." is a Linux path, anything else a Windows-style one.
std::optional<fs::path> nativePath(const Paths& paths, std::string_view name);

// The host name, up to its first dot.
std::string computerName();

// The physical memory in bytes.
int64_t physicalMemory();

// Password hashes of the account files: PBKDF2-HMAC-SHA256 over the password with the
// application's salt, written as 15 characters of [A-Za-z0-9_-].
constexpr std::size_t kPasswordHashSize = 15;
constexpr int kPasswordHashIterations = 100000;
constexpr std::string_view kDefaultPasswordSalt = "Norv/estacao/contas/1";

// NORV_PASSWORD_SALT when set and not empty, else the default.
std::string passwordSaltFromEnvironment(const EnvLookup& env);

std::array<char, kPasswordHashSize> hashPassword(std::string_view password, std::string_view salt);

// The drawing area the station is to use, set by _qzChangeResolution_Msc; nullopt until then.
struct DisplayArea {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const DisplayArea&) const = default;
};
std::optional<DisplayArea> stationDisplayArea();
// false for a size that is not one, and for one larger than the station's screen: no display mode
// is switched, the area is a part of that screen.
bool setStationDisplayArea(int32_t width, int32_t height);
void resetStationDisplayArea();

// The size of the screen the station shows on, in pixels; nullopt when it is not known (no
// provider, or the provider cannot tell), and then any size is taken. Returns the previous provider.
using ScreenSizeProvider = std::function<std::optional<DisplayArea>()>;
ScreenSizeProvider setScreenSizeProvider(ScreenSizeProvider provider);

// The colour depth of the screen that shows a device context. Without a provider: the depth of
// the primary screen when a Qt GUI application runs, else 24. Returns the previous provider.
using ColourDepthProvider = std::function<int(QZ_HWND)>;
ColourDepthProvider setColourDepthProvider(ColourDepthProvider provider);
int colourDepth(QZ_HWND deviceContext);

} // namespace qz
