// The one table of where the system's Windows folders live on Linux: the program folder with its
// SYSTEM and TEMP folders, the folder that stands for the Windows folder (and its backup folder
// REDUVIVO), and the drive letters. Windows-style paths from records and texts are translated
// here and nowhere else.
//
// Windows-style texts are 8-bit Windows-1252, as records hold them; Linux paths are UTF-8.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

namespace fs = std::filesystem;

// Reads one environment variable; nullptr when unset. Tests pass their own.
using EnvLookup = std::function<const char*(const char*)>;

// Drive letter (upper case) to the folder that stands for its root.
using DriveTable = std::map<char, fs::path>;

// Parses "C=/dir;D=/dir". Letters are taken without regard to case; an item that is not a
// letter, "=" and an absolute folder is skipped; a later item for a letter replaces an earlier.
DriveTable parseDriveTable(std::string_view text);

struct PathSettings {
    fs::path programDir;
    fs::path windowsDir;
    DriveTable drives;
};

// The settings the environment gives: NORV_HOME, NORV_WINDIR, NORV_DRIVES, with defaults under
// the user's data folder ($XDG_DATA_HOME, else $HOME/.local/share): the program folder
// <data>/norv, the Windows folder <data>/norv/WINDOWS and drive C at <data>/norv/drives/C.
PathSettings pathSettingsFromEnvironment(const EnvLookup& env);

// The folder of the running executable (where its libraries and sibling programs lie).
fs::path executableDir();

// A name that came from outside (a server's name, a file name in a received list) is safe when
// it names one entry of a folder: not empty, not "." or "..", no separator, drive colon,
// wildcard, control character, and not only dots and blanks.
bool isSafeComponent(std::string_view name);

// dir / name when the name is safe; nullopt otherwise. The name is Windows-1252.
std::optional<fs::path> safeJoin(const fs::path& dir, std::string_view name);

// The entry of dir whose name equals the given Windows-1252 name without regard to case (an
// exact match first). nullopt when there is none or the name is not safe.
std::optional<fs::path> findEntryNoCase(const fs::path& dir, std::string_view name);

class Paths {
public:
    explicit Paths(PathSettings settings);

    // Built from the environment. The program folder, its SYSTEM folder and the Windows folder
    // are created when missing, and so are the default drive folders; a drive folder that
    // NORV_DRIVES names is taken as it is (a missing one is a drive that cannot be measured).
    static Paths fromEnvironment(const EnvLookup& env);

    const fs::path& programDir() const { return settings_.programDir; }
    fs::path systemDir() const { return settings_.programDir / "SYSTEM"; }
    fs::path tempDir() const { return settings_.programDir / "TEMP"; }
    const fs::path& windowsDir() const { return settings_.windowsDir; }
    fs::path backupDir() const { return settings_.windowsDir / "REDUVIVO"; }

    const DriveTable& drives() const { return settings_.drives; }
    // The letters mapped, in order: the system's list of drives.
    std::vector<char> driveLetters() const;
    // nullopt for a letter that is not mapped.
    std::optional<fs::path> driveRoot(char letter) const;
    // "C:", "c:", "C:\" and "C" name drive C.
    std::optional<fs::path> driveRoot(std::string_view driveText) const;

    // A Windows-style path: "C:\ZARUZUDU\X\IMG_1.HRR" on its drive; "SYSTEM\RUDAV.SYS" and
    // "\SYSTEM\NORV_SD1.SYS" in the program folder. Either separator is accepted, "." and ".."
    // never climb above the drive root or the program folder, and each component that exists
    // in another case is found as it exists. nullopt for an unmapped drive, a UNC path, or a
    // component the file system cannot hold.
    std::optional<fs::path> translate(std::string_view windowsPath) const;

    // A rooted or relative Windows-style path ("\ZARUZUDU\X") on the given drive.
    std::optional<fs::path> onDrive(char letter, std::string_view windowsPath) const;

    // A path in the program folder ("SYSTEM\RUDAV.SYS" or "\SYSTEM\RUDAV.SYS").
    std::optional<fs::path> inProgramDir(std::string_view windowsPath) const;

    // The drive form ("C:\ZARUZUDU\X") of a Linux path under a mapped drive root (the deepest
    // root that holds it); nullopt when none does or a name has no Windows-1252 form.
    std::optional<std::string> toDriveForm(const fs::path& linuxPath) const;

private:
    PathSettings settings_;
};

// The process's table, built from the environment at first use.
std::shared_ptr<const Paths> processPaths();

// Replaces the process's table (tests and tools); returns the previous one.
std::shared_ptr<const Paths> setProcessPaths(std::shared_ptr<const Paths> paths);

} // namespace qz
