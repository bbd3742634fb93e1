// The recording folders of every drive, and the camera order and names of one folder from its
// VIEW.SYS (or the defaults).
#pragma once

#include "platform/paths/Paths.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qz::viewer {

struct ImageFolder {
    std::string display; // "C:\ZARUZUDU\ESTACAO1": the drive form in upper case (UTF-8)
    std::filesystem::path path; // the folder as it stands on disk, in its real case
};

// The sub-folders of "\ZARUZUDU" on every drive in the drive list's order, each drive's folders
// in alphabetical order. A drive that cannot be read is skipped.
std::vector<ImageFolder> qzFillImageFolders(const Paths& paths);

// The entry for a folder chosen through the folder dialog.
ImageFolder imageFolderEntry(const Paths& paths, const std::filesystem::path& folder);

// Upper case of a UTF-8 text as the system shows names.
std::string upperText(const std::string& utf8);

struct CameraList {
    std::array<uint8_t, 32> order {}; // camera shown in row 1..32
    std::array<std::string, 32> names; // name of camera n at n - 1, trimmed, UTF-8
};

// Camera n in row n, named "CÂMERA n".
CameraList defaultCameraList();

// The folder's VIEW.SYS, or the defaults where it has nothing usable: a short file keeps the
// defaults for the rows and names it does not hold, an order byte outside 1..32 or one that
// repeats an earlier row gives its row the lowest camera not yet shown, so every camera has one
// row.
CameraList loadCameraList(const std::filesystem::path& folder);
// The same from the bytes of a VIEW.SYS (those beyond 1,952 are not looked at).
CameraList cameraListFromViewFile(std::span<const uint8_t> bytes);

} // namespace qz::viewer
