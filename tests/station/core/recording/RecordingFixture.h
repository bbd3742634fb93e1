// A recorder over temporary folders standing for drives C, D and E, with the server "SRV1".
#pragma once

#include "RecordingFakes.h"
#include "shared/recfiles/ImageFileName.h"

#include <gtest/gtest.h>

#include <memory>

namespace qz::test {

// The ports are fields declared in the order they must be built: `meter` takes a reference to
// `paths`, which is declared above it. `recorder` is declared last, so it is destroyed first,
// before the fakes it points at.
class RecordingTest : public ::testing::Test {
protected:
    static constexpr int32_t kDay = 40242; // 5 March 2010

    TempDir dir;
    // Each drive letter maps to a subfolder of the temporary folder, so the three drives share one
    // real filesystem.
    Paths paths { PathSettings { dir / "prog", dir / "win",
        DriveTable { { 'C', dir / "C" }, { 'D', dir / "D" }, { 'E', dir / "E" } } } };
    FakeSource source;
    FakeDiskMeter meter { paths };
    FailingFileIo files;
    SyncFolderSizer sizer;
    FakeStamper stamper;
    FakeDisplay display;
    ManualClock steady;
    std::unique_ptr<ImageRecorder> recorder;

    RecordingTest()
    {
        // The drive folders must exist before any scan or measure reaches them.
        for (const char* d : { "C", "D", "E" })
            fs::create_directories(dir / d);
        useUnit(1, "C:", 50);
        // Only `total` is given, 1,000,000,000 bytes; `free` keeps its fixed default of
        // 3,000,000,000 and does not follow the files.
        meter.drives['C'] = { 1'000'000'000 };
        meter.drives['D'] = { 1'000'000'000 };
        meter.drives['E'] = { 1'000'000'000 };
        // A banner that asks to stop recording reaches whichever recorder `start()` made last. A
        // test thus sees recording stop the way the display would stop it.
        display.onStop = [this] { recorder->qzStopRecording(); };
    }

    void useUnit(int unit, const std::string& drive, uint8_t reserve)
    {
        // Units count from 1, so unit 1 fills index 0 of each per-unit array; `configured` is set
        // to 1 whichever unit is given.
        const auto i = static_cast<std::size_t>(unit - 1);
        source.config.configured = 1;
        source.config.selected[i] = -1;
        source.config.drive[i] = drive;
        source.config.reservePercent[i] = reserve;
    }

    // A station that has just connected: scan, then recording on.
    ImageRecorder& start()
    {
        // The old recorder is destroyed before the new one is built, so two recorders never work
        // over the same folders at once.
        recorder.reset();
        recorder = std::make_unique<ImageRecorder>(
            RecordingPorts { &paths, &source, &meter, &files, &stamper, &display, &steady, &sizer });
        // The scan runs before recording is switched on, and the flag is set directly on the
        // recorder's state.
        recorder->qzScanImageDisks(source.config, recordingSuffix("SRV1"));
        recorder->state().gLocalRecording = 1;
        return *recorder;
    }

    int16_t record(uint8_t camera, std::size_t size, uint8_t fill = 0x55)
    {
        // `pictureBytes` never makes fewer than 4 bytes, so `record(1, 2)` still sends a 4-byte
        // picture with both markers.
        const auto picture = pictureBytes(size, fill);
        return recorder->qzRecordImage(camera, picture);
    }

    // This path matches the suffix built from "SRV1" that `start()` passes to the scan.
    fs::path folder(char drive) const { return dir / std::string(1, drive) / "ZARUZUDU" / "SRV1"; }
    fs::path file(char drive, uint32_t number, int32_t day = kDay) const
    {
        return folder(drive) / imageFileName(number, day);
    }
    const ImageDiskStats& stats() const { return recorder->state().gImageDiskStats; }
    std::vector<std::string> bannerTexts() const
    {
        std::vector<std::string> t;
        for (const auto& b : display.banners)
            t.push_back(b.text);
        return t;
    }
};

// Writes a recorded-image file as the layout describes it: `count` pictures of `size` bytes.
inline void writeRecordedFile(const fs::path& path, int count, std::size_t size, double time = 40242.5)
{
    fs::create_directories(path.parent_path());
    // The file starts as zeros for the head and index, so the first picture lands at offset 10016.
    std::vector<uint8_t> bytes(10016, 0);
    bytes[0] = 2;
    // The count is little-endian: 300 gives 44 in byte 2 and 1 in byte 3.
    bytes[2] = static_cast<uint8_t>(count);
    bytes[3] = static_cast<uint8_t>(count >> 8);
    for (int n = 0; n < count; ++n) {
        const std::size_t at = 16 + 20 * static_cast<std::size_t>(n);
        // Each picture is appended after the last, so with `size` 100 the offsets run 10016,
        // 10116, 10216.
        const auto offset = static_cast<uint32_t>(bytes.size());
        bytes[at] = 1;
        uint64_t bits;
        std::memcpy(&bits, &time, 8);
        for (int i = 0; i < 8; ++i)
            bytes[at + 4 + i] = static_cast<uint8_t>(bits >> (8 * i));
        for (int i = 0; i < 4; ++i)
            bytes[at + 12 + i] = static_cast<uint8_t>(size >> (8 * i));
        for (int i = 0; i < 4; ++i)
            bytes[at + 16 + i] = static_cast<uint8_t>(offset >> (8 * i));
        // Each picture is filled with its entry number, so pictures can be told apart.
        const auto p = pictureBytes(size, static_cast<uint8_t>(n));
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeBytes(const fs::path& path, std::size_t size)
{
    fs::create_directories(path.parent_path());
    // These are plain bytes without the recorded-file layout, for tests that only need a file's
    // size on disk.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Every entry the head counts points at a whole picture inside the file.
inline void expectWholeIndex(const fs::path& path)
{
    const RawImageFile f = readImageFile(path);
    // A failed ASSERT here returns only from this helper; the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_GE(f.bytes.size(), 10016u) << path;
    ASSERT_GE(f.count(), 0);
    ASSERT_LE(f.count(), 500);
    for (int n = 0; n < f.count(); ++n) {
        const auto e = f.entry(n);
        // An offset below 10016 would put a picture inside the head and index.
        ASSERT_GE(e.offset, 10016u) << path << " entry " << n;
        ASSERT_LE(uint64_t { e.offset } + e.size, f.bytes.size()) << path << " entry " << n;
        const auto p = f.picture(n);
        ASSERT_GE(p.size(), 4u);
        EXPECT_TRUE(p[0] == 0xFF && p[1] == 0xD8 && p[p.size() - 2] == 0xFF && p[p.size() - 1] == 0xD9)
            << path << " entry " << n;
    }
}

} // namespace qz::test
