/*
 * Maps each drive letter of the path table to a drive kind and volume label by reading the mount
 * table, the by-label links and the block devices' removable flags. driveList canonicalises each
 * drive's folder and picks the mount that holds it with mountOf. driveKindOf decides by
 * file-system type, or by the removable flag for devices under /dev/. labelOf matches the device
 * against the label links. Every source path comes from MountSources, so tests can point each one
 * at their own files.
 */
#include "platform/sysutil/DriveList.h"

#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace qz {

namespace {

struct Mount {
    std::string device;
    fs::path point;
    std::string type;
};

// The mount table escapes blanks and a few others as \ooo.
std::string unescape(std::string_view field)
{
    // Each \ooo is three octal digits, so "\040" gives 0*64 + 4*8 + 0 = 32, a blank. Any other
    // backslash is kept as it is.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out.push_back(static_cast<char>(
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<Mount> readMounts(const fs::path& table)
{
    std::vector<Mount> mounts;
    std::ifstream in(table);
    std::string line;
    // A missing or unreadable table gives no mounts. Lines with fewer than three fields are
    // skipped.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (fields >> device >> point >> type) mounts.push_back({ unescape(device), unescape(point), type });
    }
    return mounts;
}

// The last mount whose point holds the folder: it is the one in effect.
const Mount* mountOf(const std::vector<Mount>& mounts, const fs::path& folder)
{
    const Mount* found = nullptr;
    std::size_t best = 0;
    for (const Mount& m : mounts) {
        const std::string point = m.point.string();
        const std::string path = folder.string();
        // The character after the prefix must be '/', so "/media/usbx" does not hold
        // "/media/usb/cam". "/" holds every folder.
        const bool holds
            = point == "/" || path == point || (path.rfind(point, 0) == 0 && path[point.size()] == '/');
        // The longest point wins: for "/media/usb/cam", "/media/usb" (10 characters) beats "/"
        // (1). With ">=", a later mount on the same point replaces an earlier one.
        if (holds && point.size() >= best) {
            best = point.size();
            found = &m;
        }
    }
    return found;
}

std::string labelOf(const fs::path& labels, const std::string& device)
{
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(device, ec);
    // Devices that are not absolute paths, such as "tmpfs" or a remote share, have no label.
    if (ec || device.empty() || device[0] != '/') return {};
    for (fs::directory_iterator it(labels, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code link;
        fs::path to = fs::read_symlink(it->path(), link);
        if (link) continue;
        // Label links are usually relative (for example "../../sdb1"), so they are resolved
        // against the labels folder before they are compared.
        if (to.is_relative()) to = (labels / to).lexically_normal();
        if (fs::weakly_canonical(to, link) == target && !link)
            return unescape(it->path().filename().string());
    }
    return {};
}

bool removable(const fs::path& blockDevices, std::string_view device)
{
    const std::string name = fs::path(std::string(device)).filename().string();
    if (name.empty()) return false;
    std::error_code ec;
    // A partition's flag is its disk's: /sys/class/block/sdb1 -> .../sdb/sdb1.
    fs::path dir = fs::canonical(blockDevices / name, ec);
    // The first pass reads the device's own folder. A partition's folder has no flag, so the
    // second pass reads its parent, the disk. A flag file that is missing or unreadable moves on
    // to the parent, and after two tries the answer is not removable.
    for (int up = 0; !ec && up < 2; ++up, dir = dir.parent_path()) {
        std::ifstream flag(dir / "removable");
        int value = 0;
        if (flag >> value) return value == 1;
    }
    return false;
}

} // namespace

DriveKind driveKindOf(std::string_view fsType, std::string_view device, const fs::path& blockDevices)
{
    static const std::set<std::string_view> remote { "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs",
        "9p", "afs", "ceph", "glusterfs", "davfs", "fuse.davfs2" };
    static const std::set<std::string_view> ram { "tmpfs", "ramfs" };
    static const std::set<std::string_view> optical { "iso9660", "udf" };
    // The type sets are tested before the device, so a tmpfs or an NFS mount never reads a
    // removable flag.
    if (remote.count(fsType)) return DriveKind::Remote;
    if (ram.count(fsType)) return DriveKind::RamDisk;
    if (optical.count(fsType)) return DriveKind::CdRom;
    if (device.rfind("/dev/", 0) == 0 && removable(blockDevices, device)) return DriveKind::Removable;
    return DriveKind::Fixed;
}

std::vector<DriveEntry> driveList(const Paths& paths, const MountSources& sources)
{
    const std::vector<Mount> mounts = readMounts(sources.mountTable);
    std::vector<DriveEntry> drives;
    for (char letter : paths.driveLetters()) {
        // A letter stays NoRootDir unless it has a root and that root is an existing folder.
        DriveEntry entry { letter, DriveKind::NoRootDir, {} };
        std::error_code ec;
        const auto root = paths.driveRoot(letter);
        // Canonicalising resolves links, so the folder is compared with mount points by its real
        // location.
        const fs::path folder = root ? fs::canonical(*root, ec) : fs::path {};
        if (root && !ec && fs::is_directory(folder, ec)) {
            const Mount* mount = mountOf(mounts, folder);
            entry.kind
                = mount ? driveKindOf(mount->type, mount->device, sources.blockDevices) : DriveKind::Unknown;
            if (mount) entry.label = labelOf(sources.labels, mount->device);
        }
        drives.push_back(entry);
    }
    return drives;
}

} // namespace qz
