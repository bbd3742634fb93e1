// The station with its recorder installed, connected to the test recording server over loopback:
// what the server sends is stamped and appended to the recorded-image file of the server's folder
// on drive C (a temporary folder, its size injected), and read back at the file's byte offsets.
#include "peers/RecordingServer.h"
#include "tests/station/core/link/LinkFixture.h"

#include "platform/imaging/Jpeg.h"
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"
#include "shared/recfiles/ViewFile.h"
#include "station/core/StationText.h"
#include "station/RemoteFakes.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/wiring/StationWiring.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "station/core/recording/RecordingFakes.h"
#include "station/core/recording/RecordingFixture.h"
#include "station/core/recording/TestJpeg.h"
#include "tests/station/core/mosaic/MosaicFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace qz::test {
namespace {

using peers::Received;
using peers::RecordingServer;
using peers::ServerSetup;

constexpr int32_t kDay = 40242; // 5 March 2010, the fake clock's day
constexpr int64_t kDriveBytes = 1'000'000; // drive C, of which 50 % is for images

// A recorded-image file read through the shared codecs.
struct RecordedFile {
    std::vector<uint8_t> bytes;
    ImageFileHead head;
    std::vector<ImageEntry> entries;

    std::span<const uint8_t> picture(int n) const
    {
        const ImageEntry& e = entries.at(static_cast<std::size_t>(n));
        if (!e.dataWithin(bytes.size())) return {};
        return std::span<const uint8_t>(bytes).subspan(e.offset, e.size);
    }
};

RecordedFile readRecorded(const fs::path& file)
{
    RecordedFile f;
    const std::string raw = readFile(file);
    f.bytes.assign(raw.begin(), raw.end());
    if (f.bytes.size() < kImageIndexSize) return f;
    f.head = *ImageFileHead::decode(f.bytes);
    for (int n = 0; n < f.head.count; ++n)
        if (const auto e = imageEntryAt(f.bytes, n)) f.entries.push_back(*e);
    return f;
}

int16_t countIn(const fs::path& file)
{
    return readRecorded(file).head.count;
}

// The log lines holding a text, Windows-1252 as the log keeps them.
std::vector<std::string> logLinesWith(const std::string& text1252)
{
    std::vector<std::string> found;
    std::istringstream in(readFile(eventLogPath(gStationConfig.logIndex)));
    for (std::string line; std::getline(in, line);)
        if (line.find(text1252) != std::string::npos) found.push_back(line);
    return found;
}

class RecorderServerTest : public LinkTest {
protected:
    RecorderServerTest()
        : drives(std::make_shared<Paths>(
            PathSettings { root / "prog", root / "win", DriveTable { { 'C', root / "C" } } }))
        , meter(*drives)
        , server(setup())
    {
        fs::create_directories(root / "C");
        setProcessPaths(drives);
        meter.drives['C'] = { kDriveBytes }; // 3,000,000,000 bytes free
        DiskUnitConfig& disk = gStationConfig.disk;
        disk.configured = 1;
        disk.selected[0] = -1;
        disk.drive[0] = "C:";
        disk.reservePercent[0] = 50;

        typeAtLogin("OPERADOR", "NORV2000");
        gStationConfig.mosaicStyle = 1;
        gStationConfig.selectedCamera = 1;
        gStationConfig.largeCell = { 8, 16, 24, 32 };
        gMosaic.gMosaicTiles.fill(MosaicTile {});
        gMosaic.gCameraSignalOk.fill(-1);
        mosaicPorts() = MosaicPorts {};
        mosaicPorts().drawer = &drawer;
        attachMosaicView(&view);
        resetMosaicMouse();
        installMosaic();
        installServerCommands();
        RecorderParts parts;
        parts.meter = &meter;
        installRecorder(parts);
        gBuffers.gStampBuffer.allocate(kStampBufferSize);
    }
    ~RecorderServerTest() override
    {
        qzDisconnectNetwork();
        pumpWaiting();
        uninstallRecorder();
        uninstallServerCommands();
        uninstallMosaic();
        attachMosaicView(nullptr);
        mosaicPorts() = MosaicPorts {};
        remotePorts().alerts = nullptr;
    }

    static ServerSetup setup()
    {
        ServerSetup s = ServerSetup::withCameras(4);
        s.computerName = "CENTRAL";
        s.cameras[0].name = "Entrada";
        s.cameras[3].name = "Garagem";
        for (std::size_t i = 0; i < s.tileOrder.size(); ++i)
            s.tileOrder[i] = static_cast<uint8_t>(32 - i);
        s.accounts.push_back(peers::fullAccount("OPERADOR", "NORV2000"));
        return s;
    }

    // The operator connects to the server, which gives `callReason` in its state (not 0: the
    // station records from the start), and the four cameras' streams are asked for.
    void connect(uint8_t callReason)
    {
        ServerSetup s = server.setup();
        s.callReason = callReason;
        server.setSetup(s);
        ASSERT_TRUE(connectFromAddressBook(server));
        awaitStreams();
    }
    void awaitStreams()
    {
        for (int camera = 1; camera <= 4; ++camera)
            ASSERT_TRUE(server.next(Received::ImageRequest)) << camera;
    }

    // The server sends a picture of the camera and the station draws it, past the pace of the
    // last one. The JPEG sent.
    std::vector<uint8_t> push(uint8_t camera)
    {
        ticks.advance(10'000);
        const std::size_t draws = drawer.calls.size();
        const auto pushed = server.pushImage(camera);
        EXPECT_EQ(pushed.result, 1);
        EXPECT_TRUE(pumpUntil([&] { return drawer.calls.size() > draws; })) << "camera " << int { camera };
        return { pushed.payload.begin() + kImageHeaderBytes, pushed.payload.end() };
    }

    uint8_t recordingFlag() { return localRecording().recordingFlag(); }
    fs::path folder() const { return root / "C" / "ZARUZUDU" / "CENTRAL"; }
    fs::path imageFile(uint32_t number) const { return folder() / imageFileName(number, kDay); }

    std::shared_ptr<const Paths> drives;
    FakeDiskMeter meter;
    FakeMosaicView view;
    FakeDrawer drawer;
    RecordingServer server;
};

TEST_F(RecorderServerTest, RecordsWhatTheServerSends)
{
    setNetworkPort(nullptr); // libqzNTW32.so, bound by name
    connect(1);
    ASSERT_EQ(recordingFlag(), 1);
    EXPECT_TRUE(panels.visible["Rec"]);

    const std::vector<uint8_t> cameras { 2, 3, 2 };
    std::vector<std::vector<uint8_t>> sent;
    for (uint8_t camera : cameras)
        sent.push_back(push(camera));

    EXPECT_EQ(listNames(folder()), (std::vector<std::string> { imageFileName(1, kDay), "VIEW.SYS" }));
    const RecordedFile f = readRecorded(imageFile(1));
    EXPECT_EQ(f.head.mark, 2);
    ASSERT_EQ(f.head.count, 3);
    ASSERT_EQ(f.entries.size(), 3u);
    uint64_t offset = kImageIndexSize;
    for (int n = 0; n < 3; ++n) {
        const ImageEntry& e = f.entries[static_cast<std::size_t>(n)];
        EXPECT_EQ(e.camera, cameras[static_cast<std::size_t>(n)]) << n;
        EXPECT_EQ(e.offset, offset) << n;
        EXPECT_EQ(e.time, *toOleDate(clock.time)) << n;
        offset += e.size;
        // Stamped: a whole picture of the size sent, other bytes than those sent.
        const auto stored = f.picture(n);
        ASSERT_FALSE(stored.empty()) << n;
        EXPECT_TRUE(decodesAsJpeg(stored)) << n;
        JpegInfo storedInfo, sentInfo;
        ASSERT_TRUE(readJpegInfo(stored, storedInfo));
        ASSERT_TRUE(readJpegInfo(sent[static_cast<std::size_t>(n)], sentInfo));
        EXPECT_EQ(storedInfo.width, sentInfo.width);
        EXPECT_EQ(storedInfo.height, sentInfo.height);
        EXPECT_FALSE(std::ranges::equal(stored, sent[static_cast<std::size_t>(n)])) << n;
    }
    EXPECT_EQ(offset, f.bytes.size());

    // VIEW.SYS: the server's tile order and camera names.
    const std::string viewBytes = readFile(folder() / "VIEW.SYS");
    const auto viewFile = ViewFileRecord::decode(std::vector<uint8_t>(viewBytes.begin(), viewBytes.end()));
    ASSERT_TRUE(viewFile);
    EXPECT_EQ(viewFile->tileOrder, setup().tileOrder);
    EXPECT_EQ(viewFile->cameraNames[0], "Entrada");
    EXPECT_EQ(viewFile->cameraNames[1], "Camera 2");
    EXPECT_EQ(viewFile->cameraNames[3], "Garagem");
    EXPECT_EQ(viewFile->cameraNames[4], "");
    EXPECT_EQ(stationRecorder()->state().gViewFileDue, 0);

    // The "Disk" panel and the disk settings' measure: the bytes under C:\ZARUZUDU of the quota.
    const double percent
        = 100.0 * static_cast<double>(qz::dirSpace(root / "C" / "ZARUZUDU")) / (kDriveBytes / 2);
    EXPECT_GT(percent, 1.0);
    EXPECT_EQ(panels.texts["Disk"], diskPanelText("C:", percent));
    ASSERT_TRUE(gStationHooks.diskUsagePercent);
    EXPECT_NEAR(gStationHooks.diskUsagePercent("C:", 50).value_or(-1), percent, 1e-4);

    // A new layout draws the last pictures again without recording them again.
    const std::size_t draws = drawer.calls.size();
    qzLayoutMosaic(gStationConfig.mosaicStyle, 1);
    EXPECT_GE(drawer.calls.size(), draws + 2);
    EXPECT_EQ(countIn(imageFile(1)), 3);

    // Shut-down stops recording: the file is closed and the next picture is only drawn.
    ASSERT_TRUE(gStationHooks.stopRecording);
    gStationHooks.stopRecording();
    EXPECT_EQ(recordingFlag(), 0);
    EXPECT_FALSE(panels.visible["Rec"]);
    EXPECT_EQ(stationRecorder()->state().gImageFileOpen[0], 0);
    push(2);
    EXPECT_EQ(countIn(imageFile(1)), 3);
}

// An earlier run of today left file 5 with two images: the scan after the logon finds it, and
// recording goes on in it.
TEST_F(RecorderServerTest, AnAlarmStartsRecordingAndTheRecButtonStopsAndStartsIt)
{
    writeRecordedFile(imageFile(5), 2, 1000, kDay + 0.25); // at 06:00
    setNetworkPort(nullptr);
    connect(0);
    EXPECT_EQ(recordingFlag(), 0);
    push(1);
    EXPECT_EQ(countIn(imageFile(5)), 2);

    peers::CommandRecordFields alarm;
    alarm.kind = 7;
    alarm.type = 3;
    alarm.values = { 1, 2 };
    alarm.text = "0";
    ASSERT_TRUE(server.sendCommandRecord(alarm));
    ASSERT_TRUE(pumpUntil([&] { return recordingFlag() == 1; }));
    push(1);
    EXPECT_EQ(countIn(imageFile(5)), 3);

    recordButtonClicked(false);
    EXPECT_EQ(recordingFlag(), 0);
    EXPECT_FALSE(panels.visible["Rec"]);
    push(1);
    EXPECT_EQ(countIn(imageFile(5)), 3);

    recordButtonClicked(true);
    EXPECT_EQ(recordingFlag(), 1);
    EXPECT_TRUE(panels.visible["Rec"]);
    push(4);
    const RecordedFile f = readRecorded(imageFile(5));
    ASSERT_EQ(f.head.count, 4);
    EXPECT_EQ(f.entries[2].camera, 1);
    EXPECT_EQ(f.entries[3].camera, 4);
    EXPECT_EQ(f.entries[3].offset, f.entries[2].offset + f.entries[2].size);
    EXPECT_TRUE(decodesAsJpeg(f.picture(3)));
    EXPECT_EQ(listNames(folder()), (std::vector<std::string> { imageFileName(5, kDay), "VIEW.SYS" }));

    const auto stops = logLinesWith("T\xe9rmino grava\xe7\xe3o por operador");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NE(stops[0].find("OPERADOR"), std::string::npos);
    const auto starts = logLinesWith("Inicio grava\xe7\xe3o por operador Servidor:\"CENTRAL\"");
    ASSERT_EQ(starts.size(), 2u); // the alarm and the button
    EXPECT_NE(starts[1].find("OPERADOR"), std::string::npos);
}

// The keep-alive goes unanswered: the station reconnects by itself, rescans the server's folder
// and goes on recording into the same file, writing VIEW.SYS again.
TEST_F(RecorderServerTest, RecordingGoesOnInTheSameFileAfterAReconnection)
{
    connect(1);
    push(1);
    ASSERT_EQ(countIn(imageFile(1)), 1);
    fs::remove(folder() / "VIEW.SYS");

    TmTimerComm_Timer();
    ASSERT_TRUE(server.silentUntilNextConnection());
    engine.transport.runTicks(1501);
    ASSERT_TRUE(pumpUntil([&] { return gLink.gAutoReconnect == -1; }));
    EXPECT_EQ(recordingFlag(), 0); // stopped with the link
    ASSERT_TRUE(pumpUntil([&] { return gLink.gNetLinkUp == 1; }));
    awaitStreams();
    EXPECT_EQ(recordingFlag(), 1);

    push(2);
    const RecordedFile f = readRecorded(imageFile(1));
    ASSERT_EQ(f.head.count, 2);
    EXPECT_EQ(f.entries[1].camera, 2);
    EXPECT_EQ(f.entries[1].offset, f.entries[0].offset + f.entries[0].size);
    EXPECT_EQ(listNames(folder()), (std::vector<std::string> { imageFileName(1, kDay), "VIEW.SYS" }));
}

// Without a disk unit configured the error banner asks to stop recording, and it stops.
TEST_F(RecorderServerTest, WithoutADiskUnitTheBannerStopsRecording)
{
    gStationConfig.disk.configured = 0;
    LoggingAlerts alerts;
    remotePorts().alerts = &alerts;
    setNetworkPort(nullptr);
    connect(1);
    ASSERT_EQ(recordingFlag(), 1);
    push(3);
    EXPECT_EQ(alerts.calls("error"),
        (std::vector<std::string> {
            "error N\xc3\xa3o h\xc3\xa1 unidade de disco configurada para grava\xc3\xa7\xc3\xa3o. -1" }));
    EXPECT_EQ(recordingFlag(), 0);
    EXPECT_FALSE(panels.visible["Rec"]);
    EXPECT_FALSE(fs::exists(root / "C" / "ZARUZUDU"));
}

} // namespace
} // namespace qz::test
