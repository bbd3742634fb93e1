// Binary values under keys, kept as files under a settings folder: the stand-in for the registry
// keys the capture and modem libraries keep their settings under.
//
// A key is a path of names separated by "\" ("TRQ-508", "qzVespra\Lines"); key and value names
// are Windows-1252 and, as in the registry, found without regard to case. Each name is written
// into one file-system name of its own, so no key or value can reach outside the folder.
#pragma once

#include "platform/paths/Paths.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qz {

class Registry {
public:
    explicit Registry(fs::path folder);

    // NORV_SETTINGS when set, else the folder "settings" in the program folder.
    static fs::path folderFromEnvironment(const EnvLookup& env, const Paths& paths);

    const fs::path& folder() const { return folder_; }

    bool keyExists(std::string_view key) const;
    // Creates the key when it is missing; false when it cannot.
    bool createKey(std::string_view key);

    // nullopt for a missing key or value.
    std::optional<std::vector<uint8_t>> read(std::string_view key, std::string_view name) const;
    // Creates the key when missing; the value is replaced whole (a temporary file renamed over
    // it), so a reader never sees half of it.
    bool write(std::string_view key, std::string_view name, std::span<const uint8_t> data);
    // The contents of every value of the key, in the order of their stored names; none for a
    // missing key.
    std::vector<std::vector<uint8_t>> values(std::string_view key) const;
    // false when there was no such value.
    bool remove(std::string_view key, std::string_view name);

    // The file-system name that stands for one key or value name.
    static std::string encodeName(std::string_view name);

private:
    fs::path keyFolder(std::string_view key) const;
    fs::path valueFile(std::string_view key, std::string_view name) const;

    fs::path folder_;
};

// The process's settings, at the folder the environment names.
Registry processRegistry();

} // namespace qz
