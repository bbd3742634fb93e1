// Fakes for the alert routines: the multimedia control, the main window's indicators and the
// mosaic's return to the default style; and a fixture with the alert routines installed over a
// mosaic whose 32 tiles are all on the page shown.
#pragma once

#include "platform/sound/WaveAudio.h"
#include "station/RemoteFakes.h"
#include "station/core/alerts/MasterAlerts.h"
#include "station/core/alerts/StationSound.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/mosaic/MosaicMouse.h"

#include <string>
#include <vector>

namespace qz::test {

// Records the commands it is given ("Open NORV_SD1.SYS", "Play", "Prev", "Close").
class FakeWaveAudio : public WaveAudio {
public:
    // Logs the file name only, so expectations read "Open NORV_SD1.SYS" whatever folder it came
    // from. openSucceeds decides both the result and isOpen, which lets a test make the file fail
    // to open.
    bool open(const std::filesystem::path& file) override
    {
        commands.push_back("Open " + file.filename().string());
        isOpen = openSucceeds;
        return openSucceeds;
    }
    bool play() override
    {
        commands.push_back("Play");
        // Reports failure after a failed open or a close, because it returns isOpen.
        return isOpen;
    }
    bool prev() override
    {
        // The repeating alert sound issues Prev then Play at each completion; like play, it fails
        // unless a file is open.
        commands.push_back("Prev");
        return isOpen;
    }
    void close() override
    {
        commands.push_back("Close");
        // After a close, play and prev report failure until the next successful open.
        isOpen = false;
    }
    // The control's completion notification.
    void finish(int code = WaveNotifySuccessful)
    {
        // Stands in for the control's completion notification: it calls the installed completion
        // callback, if any, with the code. The default code is the successful one; the sound tests
        // pass another code to check that it is ignored.
        if (onDone) onDone(code);
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        // The swap empties commands, so each take returns only what was issued since the previous
        // take.
        out.swap(commands);
        return out;
    }

    std::vector<std::string> commands;
    bool openSucceeds = true;
    bool isOpen = false;
};

// Counts repaints and main-window restores, so tests can check that a timer tick repaints only the
// indicators that show.
class FakeAlertView : public AlertView {
public:
    void updateIndicator(AlertIndicatorKind, int, const AlertIndicator&) override { ++updates; }
    void restoreMainWindow() override { ++restores; }
    int updates = 0;
    int restores = 0;
};

class FakeMosaicControl : public MosaicControl {
public:
    void setTileEnabled(int, bool) override { }
    void clearTile(int) override { }
    // Reads the global tile table, so a test hides a tile by clearing
    // gMosaic.gMosaicTiles[tile].visible.
    bool tileVisible(int tile) const override
    {
        return gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].visible;
    }
    void returnToDefaultStyle() override { ++returns; }
    void qzShowCameraInputAlarm(int) override { }
    int returns = 0;
};

class AlertsTest : public RemoteTest {
public:
    AlertsTest()
    {
        // Every tile gets the rectangle tileRect(6, tile) gives and starts visible and enabled, so
        // any tile the alerts name is on the page shown.
        for (int tile = 0; tile < kMosaicTiles; ++tile) {
            auto& t = gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)];
            t.rect = *tileRect(6, tile);
            t.visible = true;
            t.enabled = true;
        }
        // -1 switches sound on; the sound tests switch it off with 0.
        gStationConfig.soundEnabled = -1;
        setStationSound(&audio);
        remotePorts().alerts = &master;
        remotePorts().mosaic = &mosaic;
        // Camera numbers are 1-based and the name table is 0-based: camera 7 is stored at index 6
        // as "CAM7".
        for (int camera = 1; camera <= kCameras; ++camera)
            gServer.gServerConfig.camera.cameraName[static_cast<std::size_t>(camera - 1)]
                = "CAM" + std::to_string(camera);
        // Module index 1 and input index 2 are what the tests reach as module 2, input 3, giving
        // "PORTA - Sensor3".
        auto& module = gServer.gIoModuleConfig[1];
        module.head.name = "PORTA";
        module.input.name[2] = "Sensor3";
        qzAccessEventLog(EventLogCreate, "", "");
    }
    ~AlertsTest() override
    {
        // gMosaic is global and outlives the fixture, so the tiles are reset and the sound
        // detached for the next test.
        setStationSound(nullptr);
        for (auto& t : gMosaic.gMosaicTiles)
            t = MosaicTile {};
    }

    // The static_cast assumes every timer the alert routines hold is a FakeTimer.
    static void fire(Timer& timer) { static_cast<FakeTimer&>(timer).fire(); }

    // The acknowledgements sent, as "type/value1".
    std::vector<std::string> acks() const
    {
        std::vector<std::string> out;
        for (const CommandRecord& r : links.records())
            if (r.kind == 15) out.push_back(std::to_string(r.type) + "/" + std::to_string(r.value1));
        return out;
    }

    const AlertIndicator& input(int tile) const
    {
        return master.indicator(AlertIndicatorKind::InputAlarm, tile);
    }
    const AlertIndicator& signal(int tile) const
    {
        return master.indicator(AlertIndicatorKind::VideoLoss, tile);
    }
    const AlertIndicator& banner(AlertIndicatorKind kind) const { return master.indicator(kind); }

    FakeWaveAudio audio;
    FakeAlertView view;
    FakeMosaicControl mosaic;
    // Declared after view, so view is already constructed when master takes its address.
    MasterAlerts master { &view };
};

} // namespace qz::test
