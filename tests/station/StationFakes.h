// Fakes of the station's services and a fixture that gives each test a fresh program folder,
// Windows folder and station state.
#pragma once

#include "platform/TempDir.h"
#include "platform/paths/Paths.h"
#include "station/core/CommLog.h"
#include "station/core/CommandLine.h"
#include "station/core/EventLog.h"
#include "station/core/FrameBuffers.h"
#include "station/core/MasterState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationFile.h"
#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/SystemFiles.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qz::test {

// One message box as the station asked for it: its text and the style bits passed in, kept so a
// test can compare it with stationText and MsgCritical.
struct ShownBox {
    std::string text;
    uint32_t style;
};

// Answers message boxes from a queue (No / OK when it runs out) and keeps what was shown.
class FakeMsgBoxes : public MessageBoxes {
public:
    // Every box is recorded before it is answered, so a test sees it even when a queued answer is
    // used; queued answers are taken front first, one per box.
    int msgBox(const std::string& text, uint32_t style) override
    {
        shown.push_back({ text, style });
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        // The low four style bits pick the button set: a Yes/No box with no answer queued gets No,
        // and every other box gets OK, so an unprepared test declines each question.
        return (style & 0xF) == MsgYesNo ? MsgAnswerNo : MsgAnswerOk;
    }
    int msgBoxTitled(const std::string& text, uint32_t style, const std::string& title) override
    {
        // The title is recorded and the box is then answered through msgBox, so titled boxes also
        // land in shown and consume the same queue.
        titles.push_back(title);
        return msgBox(text, style);
    }
    std::vector<ShownBox> shown;
    std::deque<int> answers;
    std::vector<std::string> titles; // of the boxes titled otherwise than "Norv"
};

// Every read of the wall clock returns time; tests move it by assigning time, and the default
// makes log lines read 05/03/2010 10:20:30.
class FakeClock : public WallClock {
public:
    DateTime now() const override { return time; }
    DateTime time { 2010, 3, 5, 10, 20, 30 };
};

// Keeps the last interval and whether it runs; nothing ticks by itself, so a test drives each tick
// with fire.
class FakeTimer : public Timer {
public:
    void start(uint32_t intervalMs) override
    {
        interval_ = intervalMs;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool active() const override { return active_; }
    uint32_t interval() const override { return interval_; }
    // One tick, as the window system would deliver it.
    void fire()
    {
        // A stopped timer ignores the tick, which lets a test show that a stop really ended the
        // periodic work.
        if (active_ && onTimeout) onTimeout();
    }

private:
    uint32_t interval_ = 0;
    bool active_ = false;
};

class FakeTimers : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override
    {
        auto timer = std::make_unique<FakeTimer>();
        // The pointer kept here does not own the timer; the caller's unique_ptr does, so an entry
        // dangles once that owner is gone, and created.at(0) is the first timer asked for.
        created.push_back(timer.get());
        return timer;
    }
    std::vector<FakeTimer*> created;
};

// Records each call with an effect as a line and answers queries from its fields: 512 << 20 bytes
// is 512 MiB of memory, a resolution change answers 1, and colour depth is 32 bits.
class FakeSystem : public SystemCalls {
public:
    void initiate() override { calls.push_back("initiate"); }
    void screenSaver(int32_t on) override { calls.push_back("screenSaver " + std::to_string(on)); }
    int64_t physicalMemory() override { return memory; }
    void ctrlAltDel(int32_t lock) override { calls.push_back("ctrlAltDel " + std::to_string(lock)); }
    int16_t changeResolution(int32_t width, int32_t height) override
    {
        calls.push_back("changeResolution " + std::to_string(width) + "x" + std::to_string(height));
        return resolutionResult;
    }
    int16_t bitsColor(QZ_HWND) override { return depth; }
    void exitWindows(int32_t how) override { calls.push_back("exitWindows " + std::to_string(how)); }

    std::vector<std::string> calls;
    int64_t memory = int64_t(512) << 20;
    int16_t resolutionResult = 1;
    int16_t depth = 32;
};

class FakeStarter : public ProgramStarter {
public:
    // Reports success and runs nothing; started keeps each program and its arguments for checks.
    bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args) override
    {
        started.push_back({ program, args });
        return true;
    }
    std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> started;
};

class FakeStatusPanels : public StatusPanels {
public:
    void setPanelText(const std::string& key, const std::string& text) override { texts[key] = text; }
    void setPanelVisible(const std::string& key, bool visible) override { this->visible[key] = visible; }
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> visible;
};

inline std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    // Any old content is dropped; binary mode keeps "\r\n" exactly as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh program folder (with SYSTEM) and Windows folder, fakes installed, station state reset.
class StationTest : public ::testing::Test {
protected:
    StationTest()
    {
        // root is built before this body runs, so both folders go under a fresh temporary
        // directory.
        std::filesystem::create_directories(root / "prog" / "SYSTEM");
        std::filesystem::create_directories(root / "win");
        // The previous paths and services are kept so the destructor can put them back.
        previousPaths_
            = setProcessPaths(std::make_shared<Paths>(PathSettings { root / "prog", root / "win", {} }));
        previousServices_ = stationServices();
        // The services point at this fixture's members, so the destructor must take them out
        // before the members die; the slot left null is filled by fixtures that need it.
        stationServices() = StationServices { &boxes, &timers, &clock, &starter, &panels, nullptr, &system };

        // Station globals outlive a test, so each one is reset here rather than trusted from the
        // last test.
        gStationConfig = StationConfig {};
        // A date before any test clock, so the first event of a test never matches a date held
        // from earlier.
        gCurrentLogDate = "01/01/1900";
        gMonitorLineCount = 0;
        gMaster.gMonitorCommOpen = 0;
        gMaster.gAppState = 0;
        gMaster.gResolutionChanged = 0;
        gMaster.gOldWndProc = nullptr;
        gStationHooks = StationHooks {};
        gAllocMemoryGate = nullptr;
        // Clears any switch, such as debug communication, left on by an earlier test.
        applyStationSwitch(StationSwitch::None);
    }
    ~StationTest() override
    {
        // The buffers are global; releasing them lets the next test check that nothing is
        // allocated before its own start.
        for (auto& frame : gBuffers.gCameraFrameBuffers)
            frame.buffer.release();
        gBuffers.gStampBuffer.release();
        gBuffers.gSnapshotZipBuffer.release();
        gStationHooks = StationHooks {};
        gAllocMemoryGate = nullptr;
        stationServices() = previousServices_;
        setProcessPaths(previousPaths_);
    }

    // A program folder as "createsys" leaves it, with its five sounds, the record marked used or,
    // with emptyFlag, empty.
    void makeProgramFolder(bool emptyFlag = false)
    {
        // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on
        // unless it checks for a fatal failure.
        ASSERT_TRUE(qzCreateSystemFiles(-1));
        for (int i = 1; i <= 5; ++i)
            writeFile(systemDir() / ("NORV_SD" + std::to_string(i) + ".SYS"), "RIFF");
        loadStationConfig();
        // -1 marks the record empty and 0 marks it used, the same -1 for a set flag as the
        // station's other flags here.
        gStationConfig.emptyFlag = emptyFlag ? -1 : 0;
        saveStationConfig();
    }

    std::filesystem::path systemDir() const { return root / "prog" / "SYSTEM"; }
    std::filesystem::path backupDir() const { return root / "win" / "REDUVIVO"; }
    std::filesystem::path programDir() const { return root / "prog"; }

    TempDir root;
    FakeMsgBoxes boxes;
    FakeTimers timers;
    FakeClock clock;
    FakeStarter starter;
    FakeStatusPanels panels;
    FakeSystem system;

private:
    std::shared_ptr<const Paths> previousPaths_;
    StationServices previousServices_;
};

} // namespace qz::test
