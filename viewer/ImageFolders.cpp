/*
 * Finds the recording sub-folders under ZARUZUDU on each drive and reads a folder's camera order
 * and names from its VIEW.SYS. Each folder gets an upper-case display form and is sorted
 * case-insensitively within its drive. loadCameraList passes the bytes it could read to
 * cameraListFromViewFile, which keeps valid order bytes, fills the gaps and lays names over the
 * defaults.
 */
#include "viewer/ImageFolders.h"

#include "platform/files/StateFile.h"
#include "platform/paths/Cp1252.h"
#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "shared/recfiles/ViewFile.h"

#include <algorithm>

namespace qz::viewer {

namespace fs = std::filesystem;

std::string upperText(const std::string& utf8)
{
    // Text that converts to cp1252 is upper-cased there, so accented letters change too; otherwise
    // only ASCII a..z are raised.
    if (const auto text1252 = cp1252::fromUtf8(utf8)) return cp1252::toUtf8(cp1252::toUpper(*text1252));
    std::string up = utf8;
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return up;
}

std::vector<ImageFolder> qzFillImageFolders(const Paths& paths)
{
    std::vector<ImageFolder> folders;
    for (const char letter : paths.driveLetters()) {
        const auto root = paths.driveRoot(letter);
        if (!root) continue;
        const auto images = findEntryNoCase(*root, "ZARUZUDU");
        if (!images) continue;
        std::error_code ec;
        fs::directory_iterator it(*images, ec);
        if (ec) continue;
        std::vector<fs::path> subfolders;
        // A folder that cannot be read on (a disk failing, a share gone) lists what was read.
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code dirEc;
            // An entry whose type cannot be read counts as not a folder.
            if (it->is_directory(dirEc)) subfolders.push_back(it->path());
        }
        std::sort(subfolders.begin(), subfolders.end(), [](const fs::path& a, const fs::path& b) {
            const std::string ua = upperText(a.filename().string()), ub = upperText(b.filename().string());
            // Names that are equal once upper-cased fall back to the exact name, so "Loja" and
            // "LOJA" still get a fixed order, with "LOJA" first.
            return ua != ub ? ua < ub : a.filename() < b.filename();
        });
        const std::string prefix = std::string(1, letter) + ":\\ZARUZUDU\\";
        for (const auto& sub : subfolders)
            folders.push_back({ prefix + upperText(sub.filename().string()), sub });
    }
    return folders;
}

ImageFolder imageFolderEntry(const Paths& paths, const fs::path& folder)
{
    // A folder with a drive form shows that form, converted from cp1252 and upper-cased; any other
    // folder shows its path upper-cased.
    if (const auto drive = paths.toDriveForm(folder)) return { upperText(cp1252ToUtf8(*drive)), folder };
    return { upperText(folder.string()), folder };
}

CameraList defaultCameraList()
{
    CameraList list;
    for (int n = 1; n <= 32; ++n) {
        list.order[static_cast<size_t>(n - 1)] = static_cast<uint8_t>(n);
        list.names[static_cast<size_t>(n - 1)] = "CÂMERA " + std::to_string(n);
    }
    return list;
}

CameraList loadCameraList(const fs::path& folder)
{
    const auto file = findEntryNoCase(folder, "VIEW.SYS");
    if (!file) return defaultCameraList();
    // A pipe, device or folder in its place, or a file longer than the record, is damaged: the
    // folder gets the defaults, as without the file.
    const File in = File::open(*file, FileOpen::Read, stateFileOptions(kViewFileSize));
    if (!in.isOpen()) return defaultCameraList();
    std::array<uint8_t, kViewFileSize> bytes {};
    return cameraListFromViewFile(std::span<const uint8_t>(bytes.data(), in.readSomeAt(0, bytes).bytes));
}

CameraList cameraListFromViewFile(std::span<const uint8_t> bytes)
{
    CameraList list = defaultCameraList();
    const size_t got = std::min(bytes.size(), kViewFileSize);
    std::array<bool, 33> shown {};
    std::array<bool, 32> rowValid {};
    for (size_t r = 0; r < 32 && r < got; ++r) {
        const uint8_t camera = bytes[r];
        // An order byte outside 1..32, or one repeating a camera already placed, leaves its row
        // for the fill below. For example, bytes 3, 3 give row 1 camera 3 and row 2 camera 1.
        if (camera < 1 || camera > 32 || shown[camera]) continue;
        list.order[r] = camera;
        shown[camera] = true;
        rowValid[r] = true;
    }
    uint8_t next = 1;
    // The unfilled rows are exactly as many as the cameras not yet shown, so each row takes the
    // lowest one left and next never passes 32.
    for (size_t r = 0; r < 32; ++r) {
        if (rowValid[r]) continue;
        while (shown[next])
            ++next;
        list.order[r] = next;
        shown[next] = true;
    }
    for (int n = 1; n <= 32; ++n) {
        const size_t at = viewFileNameOffset(n);
        // Names are read in camera order until one would run past the bytes read, so a cut-off
        // name keeps its default, as do all names after it.
        if (at + kViewFileNameWidth > got) break;
        if (const auto name = readTextFieldUtf8(bytes, at, kViewFileNameWidth))
            list.names[static_cast<size_t>(n - 1)] = *name;
    }
    return list;
}

} // namespace qz::viewer
