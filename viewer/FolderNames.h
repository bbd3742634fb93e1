// The names in a folder, read straight from its entries: no path is built for a name.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace qz::viewer {

// The folder opened for listing and for opening its files by name; -1 when it cannot be opened.
int openFolder(const std::filesystem::path& folder);

// Calls `take` with the name of every entry of the folder open as `folderFd`, "." and ".." left
// out, in the folder's own order; false when the folder cannot be read.
bool forEachFolderName(int folderFd, const std::function<void(std::string_view)>& take);
bool forEachFolderName(const std::filesystem::path& folder, const std::function<void(std::string_view)>& take);

} // namespace qz::viewer
