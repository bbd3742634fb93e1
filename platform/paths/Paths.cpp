/*
 * Maps Windows-1252, Windows-style paths onto Linux folders: splitNormalised splits and normalises
 * a path, then resolveUnder walks it from a drive root or the program folder, taking each existing
 * component in the case it has on disk. Settings come from environment variables through
 * pathSettingsFromEnvironment, and the Paths constructor normalises them once, so lookups see
 * upper-case letters and folders without trailing separators. toDriveForm goes the other way, and
 * one process-wide Paths is shared behind a mutex.
 */
#include "platform/paths/Paths.h"

#include "platform/files/File.h"
#include "platform/paths/Cp1252.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace qz {

namespace {

// lexically_normal keeps a trailing separator as an empty filename ("/a/b/" stays "/a/b/"), so the
// parent is taken to give "/a/b"; the root "/" has no relative path and stays as it is.
fs::path normalDir(const fs::path& p)
{
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upperLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A component the file system can hold; wildcards pass, since callers translate name patterns.
bool isStorableComponent(std::string_view name)
{
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == ':') return false;
    }
    return true;
}

std::optional<std::vector<std::string_view>> splitNormalised(std::string_view windowsPath)
{
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    // The bound is <= so the text after the last separator is read too; a trailing separator
    // yields an empty part that is skipped, and empty input gives an empty list.
    while (i <= windowsPath.size()) {
        std::size_t j = i;
        while (j < windowsPath.size() && !isSeparator(windowsPath[j]))
            ++j;
        std::string_view part = windowsPath.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." at the top is dropped, so "\A\..\..\B" gives just "B" and a path never climbs
            // above the folder it is resolved under.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        // This check comes after "." and ".." are handled; any other part with a control character
        // or colon rejects the whole path.
        if (!isStorableComponent(part)) return std::nullopt;
        parts.push_back(part);
    }
    return parts;
}

bool entryExists(const fs::path& p)
{
    std::error_code ec;
    // symlink_status counts a dangling link as an entry; an error leaves the status unknown, which
    // reads as missing.
    return fs::exists(fs::symlink_status(p, ec));
}

std::optional<fs::path> findNoCase(const fs::path& dir, std::string_view name)
{
    fs::path exact = dir / cp1252::toUtf8(name);
    if (entryExists(exact)) return exact;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().filename().string();
        // An entry whose UTF-8 name has no Windows-1252 form can never match and is skipped.
        auto asCp = cp1252::fromUtf8(entry);
        if (!asCp || !cp1252::equalsNoCase(*asCp, name)) continue;
        if (!best || entry < *best) best = entry; // the same answer whatever the listing order
    }
    if (!best) return std::nullopt;
    return dir / *best;
}

fs::path resolveUnder(const fs::path& root, const std::vector<std::string_view>& parts)
{
    fs::path cur = root;
    bool existing = true;
    for (std::string_view part : parts) {
        // Once one component is missing, nothing below it can exist, so the rest are appended in
        // UTF-8 without scanning; "Sys\new\x" with only "SYS" on disk gives "SYS/new/x".
        if (existing) {
            if (auto found = findNoCase(cur, part)) {
                cur = *found;
                continue;
            }
            existing = false;
        }
        cur /= cp1252::toUtf8(part);
    }
    return cur;
}

fs::path dataHome(const EnvLookup& env)
{
    const char* xdg = env("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when absolute; then HOME, then the password database, and the
    // temporary folder last.
    if (xdg && *xdg == '/') return fs::path(xdg);
    const char* home = env("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share";
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return fs::path(pw->pw_dir) / ".local" / "share";
    return fs::temp_directory_path();
}

fs::path absoluteFolder(const char* text)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(text), ec);
    return normalDir(ec ? fs::path(text) : p);
}

// Guards gProcessPaths, which stays null until processPaths builds it or setProcessPaths fills it.
std::mutex gProcessMutex;
std::shared_ptr<const Paths> gProcessPaths;

} // namespace

DriveTable parseDriveTable(std::string_view text)
{
    DriveTable table;
    std::size_t i = 0;
    // "c: = /mnt/x/ ; D=rel" maps only C, to "/mnt/x": the colon and blanks are dropped, and D is
    // skipped as its folder is not absolute. A trailing ';' leaves an empty item, skipped for lack
    // of '='.
    while (i <= text.size()) {
        std::size_t j = text.find(';', i);
        if (j == std::string_view::npos) j = text.size();
        std::string_view item = trimBlanks(text.substr(i, j - i));
        i = j + 1;
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view letter = trimBlanks(item.substr(0, eq));
        std::string_view dir = trimBlanks(item.substr(eq + 1));
        if (letter.size() == 2 && letter[1] == ':') letter.remove_suffix(1);
        if (letter.size() != 1 || !isAsciiLetter(letter[0])) continue;
        if (dir.empty() || dir.front() != '/') continue;
        table[upperLetter(letter[0])] = normalDir(fs::path(dir));
    }
    return table;
}

PathSettings pathSettingsFromEnvironment(const EnvLookup& env)
{
    PathSettings s;
    const fs::path data = dataHome(env);
    const fs::path norv = data / "norv";
    const char* home = env("NORV_HOME");
    s.programDir = (home && *home) ? absoluteFolder(home) : norv;
    // A program folder given alone holds everything, so that a fresh NORV_HOME is a sandbox.
    const fs::path& base = s.programDir;
    const char* windir = env("NORV_WINDIR");
    s.windowsDir = (windir && *windir) ? absoluteFolder(windir) : base / "WINDOWS";
    const char* drives = env("NORV_DRIVES");
    if (drives && *drives)
        s.drives = parseDriveTable(drives);
    else
        s.drives['C'] = base / "drives" / "C";
    return s;
}

fs::path executableDir()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc/self/exe the current folder is used; if that fails too the path is empty.
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

bool isSafeComponent(std::string_view name)
{
    if (name.empty()) return false;
    bool onlyDotsAndBlanks = true;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
        switch (c) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            break;
        }
        if (c != '.' && c != ' ') onlyDotsAndBlanks = false;
    }
    // Names made only of dots and blanks, such as ".", ".." or "  ", are refused here; "a.b"
    // passes.
    return !onlyDotsAndBlanks;
}

std::optional<fs::path> safeJoin(const fs::path& dir, std::string_view name)
{
    if (!isSafeComponent(name)) return std::nullopt;
    return dir / cp1252::toUtf8(name);
}

std::optional<fs::path> findEntryNoCase(const fs::path& dir, std::string_view name)
{
    if (!isSafeComponent(name)) return std::nullopt;
    return findNoCase(dir, name);
}

Paths::Paths(PathSettings settings)
    : settings_(std::move(settings))
{
    DriveTable normal;
    for (const auto& [letter, dir] : settings_.drives)
        if (isAsciiLetter(letter)) normal[upperLetter(letter)] = normalDir(dir);
    settings_.drives = std::move(normal);
    settings_.programDir = normalDir(settings_.programDir);
    settings_.windowsDir = normalDir(settings_.windowsDir);
}

Paths Paths::fromEnvironment(const EnvLookup& env)
{
    PathSettings s = pathSettingsFromEnvironment(env);
    // NORV_DRIVES is read again only to tell whether the drive table is the default one, since
    // only default drive folders are created.
    const char* drives = env("NORV_DRIVES");
    const bool defaultDrives = !(drives && *drives);
    // Made for the owner alone: what the station keeps there decides where it connects.
    createFolders(s.programDir / "SYSTEM");
    createFolders(s.windowsDir);
    if (defaultDrives)
        for (const auto& [letter, dir] : s.drives)
            createFolders(dir);
    return Paths(std::move(s));
}

std::vector<char> Paths::driveLetters() const
{
    std::vector<char> letters;
    for (const auto& entry : settings_.drives)
        letters.push_back(entry.first);
    return letters;
}

std::optional<fs::path> Paths::driveRoot(char letter) const
{
    auto it = settings_.drives.find(upperLetter(letter));
    if (it == settings_.drives.end()) return std::nullopt;
    return it->second;
}

std::optional<fs::path> Paths::driveRoot(std::string_view driveText) const
{
    driveText = trimBlanks(driveText);
    if (driveText.empty() || !isAsciiLetter(driveText[0])) return std::nullopt;
    std::string_view rest = driveText.substr(1);
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    if (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
    // Only a letter with an optional colon and one optional separator passes; "C:\X" or "CD" give
    // nullopt.
    if (!rest.empty()) return std::nullopt;
    return driveRoot(driveText[0]);
}

std::optional<fs::path> Paths::translate(std::string_view windowsPath) const
{
    // Empty parts are skipped when splitting, so "C:X" and "C:\X" both resolve from C's root.
    if (windowsPath.size() >= 2 && isAsciiLetter(windowsPath[0]) && windowsPath[1] == ':')
        return onDrive(windowsPath[0], windowsPath.substr(2));
    // A leading "\\" or "//" is refused; anything else without a drive letter goes to the program
    // folder, where a colon left in a component fails the split.
    if (windowsPath.size() >= 2 && isSeparator(windowsPath[0]) && isSeparator(windowsPath[1]))
        return std::nullopt; // a network share
    return inProgramDir(windowsPath);
}

std::optional<fs::path> Paths::onDrive(char letter, std::string_view windowsPath) const
{
    auto root = driveRoot(letter);
    if (!root) return std::nullopt;
    auto parts = splitNormalised(windowsPath);
    if (!parts) return std::nullopt;
    return resolveUnder(*root, *parts);
}

std::optional<fs::path> Paths::inProgramDir(std::string_view windowsPath) const
{
    auto parts = splitNormalised(windowsPath);
    if (!parts) return std::nullopt;
    return resolveUnder(settings_.programDir, *parts);
}

std::optional<std::string> Paths::toDriveForm(const fs::path& linuxPath) const
{
    if (!linuxPath.is_absolute()) return std::nullopt;
    const fs::path normal = linuxPath.lexically_normal();
    std::optional<char> bestLetter;
    fs::path bestRelative;
    std::size_t bestDepth = 0;
    for (const auto& [letter, root] : settings_.drives) {
        fs::path rel = normal.lexically_relative(root);
        // A path equal to the root gives "." here, which passes and later yields "C:\"; a path
        // outside the root starts with "..".
        if (rel.empty() || *rel.begin() == "..") continue;
        std::size_t depth = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
        // Depth counts components, "/" included: with C at "/data" and D at "/data/d", "/data/d/x"
        // falls under both and D wins at depth 3 over 2, giving "D:\x". On a tie the first letter
        // in map order is kept.
        if (!bestLetter || depth > bestDepth) {
            bestLetter = letter;
            bestRelative = rel;
            bestDepth = depth;
        }
    }
    if (!bestLetter) return std::nullopt;
    std::string out { *bestLetter, ':' };
    bool any = false;
    for (const fs::path& part : bestRelative) {
        std::string name = part.string();
        if (name.empty() || name == ".") continue;
        auto cp = cp1252::fromUtf8(name);
        if (!cp) return std::nullopt;
        out += '\\';
        out += *cp;
        any = true;
    }
    if (!any) out += '\\';
    return out;
}

std::shared_ptr<const Paths> processPaths()
{
    std::lock_guard lock(gProcessMutex);
    // Built once under the lock; holders keep their own shared_ptr, so a later setProcessPaths
    // does not free a table still in use.
    if (!gProcessPaths)
        gProcessPaths = std::make_shared<const Paths>(
            Paths::fromEnvironment([](const char* n) { return std::getenv(n); }));
    return gProcessPaths;
}

std::shared_ptr<const Paths> setProcessPaths(std::shared_ptr<const Paths> paths)
{
    std::lock_guard lock(gProcessMutex);
    // Passing null makes the next processPaths build a fresh table from the environment.
    std::swap(gProcessPaths, paths);
    return paths;
}

} // namespace qz
