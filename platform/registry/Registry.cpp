#include "platform/registry/Registry.h"

#include "platform/files/StateFile.h"
#include "platform/paths/Cp1252.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace qz {

namespace {

// A value is a setting of a few hundred bytes: a value file longer than this, or one that is not
// a regular file, is damaged and reads as no value, without waiting on it.
constexpr FileOptions kValueFile = stateFileOptions(uint64_t { 1 } << 20);

// Past this an encoded name is cut and told apart by a hash of the whole name, so that it still
// fits a file-system name.
constexpr std::size_t kMaxEncoded = 200;

bool plain(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

uint64_t fnv1a(std::string_view s)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

bool writeAll(int fd, std::span<const uint8_t> data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

Registry::Registry(fs::path folder)
    : folder_(std::move(folder))
{
}

fs::path Registry::folderFromEnvironment(const EnvLookup& env, const Paths& paths)
{
    const char* dir = env ? env("NORV_SETTINGS") : nullptr;
    if (dir && *dir) return fs::path(dir);
    return paths.programDir() / "settings";
}

std::string Registry::encodeName(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string folded = cp1252::toUpper(name);
    std::string out;
    std::size_t cut = std::string::npos; // where a long name is cut: never inside an escape
    for (char c : folded) {
        auto b = static_cast<unsigned char>(c);
        const std::size_t unit = plain(b) ? 1 : 3;
        if (cut == std::string::npos && out.size() + unit > kMaxEncoded) cut = out.size();
        if (unit == 1) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    if (out.size() > kMaxEncoded) {
        char tail[18];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(fnv1a(folded)));
        out = out.substr(0, cut) + tail;
    }
    return out;
}

fs::path Registry::keyFolder(std::string_view key) const
{
    fs::path dir = folder_;
    std::size_t i = 0;
    while (i <= key.size()) {
        std::size_t j = key.find('\\', i);
        if (j == std::string_view::npos) j = key.size();
        std::string_view part = key.substr(i, j - i);
        if (!part.empty()) dir /= encodeName(part);
        i = j + 1;
    }
    return dir;
}

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
fs::path Registry::valueFile(std::string_view key, std::string_view name) const
{
    // "@" is always escaped in a name, so a value never meets a subkey's folder.
    return keyFolder(key) / ("@" + encodeName(name));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool Registry::keyExists(std::string_view key) const
{
    std::error_code ec;
    return fs::is_directory(keyFolder(key), ec);
}

bool Registry::createKey(std::string_view key)
{
    return createFolders(keyFolder(key));
}

std::optional<std::vector<uint8_t>> Registry::read(std::string_view key, std::string_view name) const
{
    return readWholeFile(valueFile(key, name), kValueFile);
}

bool Registry::write(std::string_view key, std::string_view name, std::span<const uint8_t> data)
{
    if (!createKey(key)) return false;
    const fs::path target = valueFile(key, name);
    std::string tmp = (target.parent_path() / "~XXXXXX").string();
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

std::vector<std::vector<uint8_t>> Registry::values(std::string_view key) const
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(keyFolder(key), ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 1 && n[0] == '@' && e.is_regular_file(ec)) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> out;
    for (const auto& f : files)
        if (auto data = readWholeFile(f, kValueFile)) out.push_back(std::move(*data));
    return out;
}

bool Registry::remove(std::string_view key, std::string_view name)
{
    std::error_code ec;
    return fs::remove(valueFile(key, name), ec);
}

Registry processRegistry()
{
    auto paths = processPaths();
    return Registry(Registry::folderFromEnvironment([](const char* n) { return std::getenv(n); }, *paths));
}

} // namespace qz
