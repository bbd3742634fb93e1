// The picture adjustment's logic: the sliders from the server's answer, the records each action
// sends and the event-log line of OK.
#include "station/RemoteFakes.h"
#include "station/windows/adjust/FrmSource.h"

#include <gtest/gtest.h>

#include <functional>

namespace qz::test {
namespace {

// Records what FrmSource pushes to its view: the last controls shown and counts of cancel-focus
// and unload calls. canShow sets what bringForward returns, and onUnload lets the fixture forward
// an unload into the window's own Form_Unload.
class FakeAdjustView : public AdjustView {
public:
    void showControls(const AdjustControls& c) override { controls = c; }
    void focusCancel() override { ++cancelFocused; }
    bool bringForward() override { return canShow; }
    void unloadWindow() override
    {
        ++unloads;
        if (onUnload) onUnload();
    }
    AdjustControls controls;
    int cancelFocused = 0;
    int unloads = 0;
    bool canShow = true;
    std::function<void()> onUnload;
};

class AdjustTest : public RemoteTest {
protected:
    AdjustTest()
    {
        // Both cameras are marked on the net so the tests can see the window stop camera 6 while
        // it is open and restore it when it closes.
        remotePorts().mosaic = &tiles;
        gMosaic.gCurrentCamera = 3;
        gLink.gCameraOnNet[3] = NetCameraState { -1, 1 };
        gLink.gCameraOnNet[6] = NetCameraState { -1, 1 };
        gServer.gServerConfig.camera.cameraName[2] = "Entrada";
    }
    ~AdjustTest() override { window.reset(); }

    // The server's answer for camera 3, then the window.
    FrmSource& open(int16_t brightness = 100, int16_t contrast = 200, int16_t saturation = 300, int16_t hue = 400)
    {
        // The window takes its starting values from gCommandRecord as the server's answer: value1
        // is the camera, and value2 to value5 are brightness, contrast, saturation and hue.
        // onUnload is set before Form_Load so that any unload from then on reaches the window.
        gCommandRecord = CommandRecord {};
        gCommandRecord.kind = 3;
        gCommandRecord.type = 2;
        gCommandRecord.value1 = 3;
        gCommandRecord.value2 = brightness;
        gCommandRecord.value3 = contrast;
        gCommandRecord.value4 = saturation;
        gCommandRecord.value5 = hue;
        window = std::make_unique<FrmSource>(view, 3, &tiles, timers);
        view.onUnload = [this] { window->Form_Unload(); };
        window->Form_Load();
        window->Form_Activate();
        return *window;
    }
    // The kind 3 records sent, as "type/value1/value2/value3".
    std::vector<std::string> records() const
    {
        std::vector<std::string> out;
        // Only kind 3 records are kept. A slider release on slider 2 of camera 3 with value 7100
        // reads "0/2/3/7100".
        for (const CommandRecord& r : links.records())
            if (r.kind == 3)
                out.push_back(std::to_string(r.type) + "/" + std::to_string(r.value1) + "/" + std::to_string(r.value2)
                    + "/" + std::to_string(r.value3));
        return out;
    }

    TileLog tiles;
    FakeAdjustView view;
    std::unique_ptr<FrmSource> window;
};

TEST_F(AdjustTest, SlidersTakeTheAnswerWithSaturationAndHueSwapped)
{
    open(100, 200, 300, 400);
    // The caption is camera 3's name from cameraName[2] with a trailing space. The answer's
    // saturation 300 and hue 400 appear in slider order as 400, 300.
    EXPECT_EQ(view.controls.caption, "Entrada ");
    EXPECT_EQ(view.controls.values, (std::array<int, 4> { 100, 200, 400, 300 }));
    EXPECT_EQ(view.cancelFocused, 1);
    window.reset();

    // A server's values out of range are kept to the sliders' 0..10000.
    open(-5, 32767, 10000, 0);
    // Each value is clamped, then swapped: -5 becomes 0 and 32767 becomes 10000. Hue 0 then fills
    // the third slot and saturation 10000 the fourth.
    EXPECT_EQ(view.controls.values, (std::array<int, 4> { 0, 10000, 0, 10000 }));
}

struct SequenceCase {
    const char* name;
    std::function<void(FrmSource&, FakeAdjustView&)> act;
    // Both the name printed by PrintTo and the instantiation's test name come from name.
    std::vector<std::string> records; // after the begin record
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Sequences : public AdjustTest, public ::testing::WithParamInterface<SequenceCase> { };

TEST_P(Sequences, RecordsInOrder)
{
    const SequenceCase& c = GetParam();
    // Opening sends the begin record "10/0/0/0" and sets gAdjustMode to 10. Clearing links.sent
    // leaves only what the action and the final Form_Unload send. Each list ends in a single
    // "3/0/3/0", "9/0/0/0" pair, so a Form_Unload after an action that already closed the window
    // adds nothing.
    open();
    EXPECT_EQ(gMosaic.gAdjustMode, 10);
    EXPECT_EQ(records(), (std::vector<std::string> { "10/0/0/0" }));
    links.sent.clear();
    c.act(*window, view);
    window->Form_Unload();
    EXPECT_EQ(records(), c.records);
    EXPECT_EQ(gMosaic.gAdjustMode, 9);
}

const SequenceCase kSequences[] = {
    { "SlidersSendOnRelease",
        [](FrmSource& w, FakeAdjustView&) {
            // Only a release sends a value; a release of 12000 is sent as 10000.
            w.SldSource_Scroll(2, 7000); // dragging sends nothing
            w.SldSource_Release(2, 7100);
            w.SldSource_Release(3, 12000);
        },
        { "0/2/3/7100", "0/3/3/10000", "3/0/3/0", "9/0/0/0" } },
    { "DefaultIsOneRecord", [](FrmSource& w, FakeAdjustView&) { w.CmdDefault_Click(); },
        { "4/0/3/0", "3/0/3/0", "9/0/0/0" } },
    { "OkKeeps", [](FrmSource& w, FakeAdjustView&) { w.CmdOK_Click(); }, { "1/0/3/0", "3/0/3/0", "9/0/0/0" } },
    { "CancelLeaves", [](FrmSource& w, FakeAdjustView&) { w.CmdCancel_Click(); }, { "3/0/3/0", "9/0/0/0" } },
    { "TimerErrorStillEnds",
        [](FrmSource& w, FakeAdjustView& v) {
            // When bringForward fails as the show timer fires, the window still sends the same end
            // pair as Cancel.
            v.canShow = false;
            static_cast<FakeTimer&>(w.TmShow()).fire();
        },
        { "3/0/3/0", "9/0/0/0" } },
};

INSTANTIATE_TEST_SUITE_P(Actions, Sequences, ::testing::ValuesIn(kSequences),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST_F(AdjustTest, DefaultSetsEverySliderAndOkLogsTheValues)
{
    open();
    window->CmdDefault_Click();
    // Default puts every slider at 5000. The OK log then lists brightness 6000 from slider 0,
    // followed by contrast, hue and saturation in slider order.
    EXPECT_EQ(view.controls.values, (std::array<int, 4> { 5000, 5000, 5000, 5000 }));
    window->SldSource_Release(0, 6000);
    window->CmdOK_Click();
    EXPECT_EQ(view.unloads, 1);
    EXPECT_FALSE(window->loaded());
    EXPECT_EQ(logLines(),
        std::vector<std::string> {
            "'ANA' Configurou brilho(6000) contraste(5000) tonalidade(5000) saturação(5000), Servidor:\"SRV\"" });
}

TEST_F(AdjustTest, TheOtherCamerasReceiveAgainAfterwards)
{
    open();
    EXPECT_EQ(gLink.gCameraOnNet[6].requested, 0);
    // After opening, the show timer is running with a 1000 ms interval.
    EXPECT_TRUE(static_cast<FakeTimer&>(window->TmShow()).active());
    EXPECT_EQ(window->TmShow().interval(), 1000u);
    window->CmdCancel_Click();
    EXPECT_EQ(gLink.gCameraOnNet[6].requested, -1);
    EXPECT_EQ(gLink.gCameraOnNet[3].requested, -1);
}

TEST_F(AdjustTest, AfterTheLinkEndedNothingIsSent)
{
    open();
    links.sent.clear();
    // Once the link has ended, the timer's close sends no records at all, not even the end pair.
    // gAdjustMode still returns to 9.
    qzNoteLinkEnded();
    static_cast<FakeTimer&>(window->TmShow()).fire(); // the timer closes it
    EXPECT_EQ(view.unloads, 1);
    EXPECT_TRUE(links.sent.empty());
    EXPECT_EQ(gMosaic.gAdjustMode, 9);
}

} // namespace
} // namespace qz::test
