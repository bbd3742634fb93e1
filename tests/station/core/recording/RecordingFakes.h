// Fakes for the recorder's ports, temporary folders standing for drives, and a reader of the
// recorded files at their byte offsets that shares no code with the recorder.
#pragma once

#include "platform/TempDir.h"
#include "platform/paths/Paths.h"
#include "platform/sysutil/SystemUtility.h"
#include "station/core/recording/ImageRecorder.h"
#include "station/core/recording/SystemRecordingPorts.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qz::test {

namespace fs = std::filesystem;

class FakeSource : public RecordingSource {
public:
    DiskUnitConfig config;
    std::array<std::string, 32> names;
    std::array<uint8_t, 32> order {};
    uint8_t quality = 20;
    DateTime time { 2010, 3, 5, 10, 0, 0 };

    FakeSource()
    {
        for (int c = 1; c <= 32; ++c) {
            names[static_cast<std::size_t>(c - 1)] = "CAM " + std::to_string(c);
            order[static_cast<std::size_t>(c - 1)] = static_cast<uint8_t>(c);
        }
    }
    DiskUnitConfig diskUnits() const override { return config; }
    std::string cameraName(int camera) const override
    {
        return names.at(static_cast<std::size_t>(camera - 1));
    }
    std::array<uint8_t, 32> tileOrder() const override { return order; }
    uint8_t imageQuality() const override { return quality; }
    DateTime now() const override { return time; }
};

// Drive sizes are given by the test. Free space is either a fixed figure or, for a drive that
// stands for a real disk, its size less other data less the files under its folder.
class FakeDiskMeter : public DiskMeter {
public:
    struct Drive {
        int64_t total = 0;
        int64_t free = 3'000'000'000;
        bool freeFollowsFiles = false;
        int64_t otherData = 0; // bytes outside the folder when free follows the files
    };

    explicit FakeDiskMeter(const Paths& paths)
        : paths_(paths)
    {
    }
    std::map<char, Drive> drives;
    int dirWalks = 0;
    int freeMeasures = 0;

    int64_t diskSpace(std::string_view drive, DriveMeasure kind) override
    {
        if (kind == DriveMeasure::Free) ++freeMeasures;
        if (drive.size() < 2) return 0;
        auto it = drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0]))));
        if (it == drives.end()) return 0;
        const Drive& d = it->second;
        if (kind == DriveMeasure::Total) return d.total;
        if (!d.freeFollowsFiles) return d.free;
        auto root = paths_.driveRoot(drive);
        return d.total - d.otherData - (root ? qz::dirSpace(*root) : 0);
    }
    int64_t dirSpace(const fs::path& folder) override
    {
        ++dirWalks;
        return qz::dirSpace(folder);
    }
    // The drive's folder as it is, unless the test stands in for the filesystem it is on
    // (nothing: not there).
    std::map<char, std::optional<uint64_t>> devices;
    std::optional<uint64_t> device(std::string_view drive) override
    {
        const auto it = drive.empty() ? devices.end() : devices.find(drive[0]);
        return it != devices.end() ? it->second : driveDevice(paths_, drive);
    }

private:
    const Paths& paths_;
};

class FakeDisplay : public RecordingDisplay {
public:
    struct Banner {
        std::string text;
        bool stop;
        bool operator==(const Banner&) const = default;
    };
    std::vector<Banner> banners;
    std::vector<std::string> diskPanel;
    std::vector<std::string> logLines;
    bool blinking = false;
    bool recPanelHidden = false;
    std::set<int> indicatorsHidden;
    std::function<void()> onStop; // what the banner does when asked to stop recording

    void alertError(const std::string& text, bool stopRecording) override
    {
        banners.push_back({ text, stopRecording });
        if (stopRecording && onStop) onStop();
    }
    bool errorBannerBlinking() const override { return blinking; }
    void setDiskPanelText(const std::string& text) override { diskPanel.push_back(text); }
    void hideRecPanel() override { recPanelHidden = true; }
    void hideCameraIndicators(int camera) override { indicatorsHidden.insert(camera); }
    void logEvent(const std::string& text) override { logLines.push_back(text); }
};

// Keeps the picture and puts the two texts in a comment segment behind its start marker, so the
// result is still a JPEG and shows what it was stamped with.
class FakeStamper : public ImageStamper {
public:
    bool fail = false;
    std::set<std::string> failTops; // the pictures of these cameras (by name) are damaged
    bool addComment = true;
    std::size_t lastSourceSize = 0;
    std::size_t lastCapacity = 0;
    uint8_t lastQuality = 0;
    std::string lastTop, lastBottom;

    std::optional<std::span<const uint8_t>> stamp(std::span<const uint8_t> jpeg, std::span<uint8_t> out,
        uint8_t quality, std::string_view top, std::string_view bottom) override
    {
        lastSourceSize = jpeg.size();
        lastCapacity = out.size();
        lastQuality = quality;
        lastTop = top;
        lastBottom = bottom;
        if (fail || failTops.count(std::string(top)) || jpeg.size() < 2) return std::nullopt;
        std::vector<uint8_t> result(jpeg.begin(), jpeg.begin() + 2);
        if (addComment) {
            const std::string text = std::string(top) + "|" + std::string(bottom);
            const std::size_t len = text.size() + 2;
            result.insert(
                result.end(), { 0xFF, 0xFE, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len) });
            result.insert(result.end(), text.begin(), text.end());
        }
        result.insert(result.end(), jpeg.begin() + 2, jpeg.end());
        if (result.size() > out.size()) return std::nullopt;
        std::memcpy(out.data(), result.data(), result.size());
        return out.first(result.size());
    }
};

// The real file handles, with writes that fail on request: by region of the image file (the
// head, the index, the pictures) or every write of a new file's empty index. A write of the head
// together with entries fails when either is asked to and leaves the failure armed, so the write
// of that region alone fails next. Picture writes fail for as long as failPictures is set.
class FailingFileIo : public SystemImageFileIo {
public:
    enum class Region { None, Head, Entry, Picture, NewIndex };
    Region failNext = Region::None;
    bool failCreate = false;
    bool failPictures = false;
    // Names (the last part of the path) whose deletion fails, as for a file of another owner.
    std::set<std::string> undeletable;
    int deletions = 0; // attempts
    // Closes of image files, in order: "close <name>", or "synced <name> in <folder>".
    std::vector<std::string> handled;

    static std::string nameOf(int32_t handle)
    {
        std::error_code ec;
        const auto target = fs::read_symlink("/proc/self/fd/" + std::to_string(handle), ec);
        return ec ? std::string("?") : target.filename().string();
    }
    void closeSynced(int32_t handle, const fs::path& folder) override
    {
        handled.push_back("synced " + nameOf(handle) + " in " + folder.filename().string());
        SystemImageFileIo::closeSynced(handle, folder);
    }
    void closeHandle(int32_t handle) override
    {
        const std::string name = nameOf(handle);
        if (name.starts_with("IMG_")) handled.push_back("close " + name);
        SystemImageFileIo::closeHandle(handle);
    }

    bool removeFile(const std::string& path, std::error_code& ec) override
    {
        ++deletions;
        if (undeletable.count(fs::path(path).filename().string())) {
            ec = std::make_error_code(std::errc::operation_not_permitted);
            return false;
        }
        return SystemImageFileIo::removeFile(path, ec);
    }

    int32_t createFile(const fs::path& file, int32_t disposition, int32_t& error) override
    {
        if (failCreate && disposition == kCreateAlways) {
            error = winerr::AccessDenied;
            return -1;
        }
        return SystemImageFileIo::createFile(file, disposition, error);
    }
    bool writeAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data) override
    {
        const Region r = data.size() == kImageIndexSize ? Region::NewIndex
            : offset == 0                               ? Region::Head
            : offset < kImageIndexSize                  ? Region::Entry
                                                        : Region::Picture;
        const bool headWithEntries = r == Region::Head && data.size() > kImageFileHeadSize;
        if (headWithEntries && (failNext == Region::Head || failNext == Region::Entry)) return false;
        if (failPictures && r == Region::Picture) return false;
        if (failNext != Region::None && r == failNext) {
            failNext = Region::None;
            return false;
        }
        return SystemImageFileIo::writeAt(handle, offset, data);
    }
};

// Measures at once, on the caller's thread; or, while `holding`, keeps the measure running until
// `release`, so a test can change the folders meanwhile.
class SyncFolderSizer : public FolderSizer {
public:
    int measures = 0;
    bool holding = false;

    bool begin(const fs::path& folder, const fs::path& leaveOut) override
    {
        if (running_) return false;
        ++measures;
        running_ = true;
        folder_ = folder;
        leaveOut_ = leaveOut;
        if (!holding) figure_ = folderBytes(folder, { leaveOut, {}, nullptr, true });
        ready_ = !holding;
        return true;
    }
    std::optional<FolderBytes> done() override
    {
        if (!running_ || !ready_) return std::nullopt;
        running_ = false;
        return figure_;
    }
    // The held measure walks now and is done.
    void release()
    {
        if (!running_ || ready_) return;
        figure_ = folderBytes(folder_, { leaveOut_, {}, nullptr, true });
        ready_ = true;
    }

private:
    bool running_ = false, ready_ = false;
    fs::path folder_, leaveOut_;
    FolderBytes figure_;
};

// A small JPEG-shaped picture: start marker, `size` bytes in all, end marker.
inline std::vector<uint8_t> pictureBytes(std::size_t size, uint8_t fill = 0x55)
{
    std::vector<uint8_t> p(std::max<std::size_t>(size, 4), fill);
    p[0] = 0xFF;
    p[1] = 0xD8;
    p[p.size() - 2] = 0xFF;
    p[p.size() - 1] = 0xD9;
    return p;
}

inline std::vector<uint8_t> readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A recorded-image file read at the byte offsets of its layout, independently of the codecs.
struct RawEntry {
    uint8_t camera;
    std::array<uint8_t, 3> reserved;
    double time;
    uint32_t size;
    uint32_t offset;
};
struct RawImageFile {
    std::vector<uint8_t> bytes;
    uint16_t mark() const { return le<uint16_t>(0); }
    int16_t count() const { return static_cast<int16_t>(le<uint16_t>(2)); }
    RawEntry entry(int n) const // from 0
    {
        const std::size_t at = 16 + 20 * static_cast<std::size_t>(n);
        RawEntry e;
        e.camera = bytes.at(at);
        e.reserved = { bytes.at(at + 1), bytes.at(at + 2), bytes.at(at + 3) };
        const uint64_t bits = le<uint64_t>(at + 4);
        std::memcpy(&e.time, &bits, 8);
        e.size = le<uint32_t>(at + 12);
        e.offset = le<uint32_t>(at + 16);
        return e;
    }
    std::vector<uint8_t> picture(int n) const
    {
        const RawEntry e = entry(n);
        if (uint64_t { e.offset } + e.size > bytes.size()) return {};
        return { bytes.begin() + e.offset, bytes.begin() + e.offset + e.size };
    }
    template <typename T> T le(std::size_t at) const
    {
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<T>(static_cast<T>(bytes.at(at + i)) << (8 * i));
        return v;
    }
};
inline RawImageFile readImageFile(const fs::path& file)
{
    return { readAll(file) };
}

// The entries of a folder, sorted by name.
inline std::vector<std::string> listNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qz::test
