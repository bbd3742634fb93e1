// The demo server's cameras: PTZ commands move a movable camera's view, the picture adjustment
// answers the station that asked and keeps only what it kept, and the pictures show both.
#include "peers/CameraControls.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qz::peers {
namespace {

// Values not given are zero: { 1, 1, 2 } becomes { 1, 1, 2, 0, 0, 0, 0, 0 }, that is on, camera 1,
// speed 2.
Bytes rec(int16_t kind, int16_t type, std::array<int16_t, 8> values)
{
    return commandRecord({ kind, type, values, "0" });
}

class CameraControlsTest : public ::testing::Test {
protected:
    // Two cameras, the first made movable by addDemoPtzCamera with speed 2; the second takes no
    // PTZ commands.
    CameraControlsTest()
        : controls([] {
            ServerSetup s = ServerSetup::withCameras(2);
            addDemoPtzCamera(s);
            return s;
        }())
    {
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            controls.tick();
    }
    CameraControls controls;
};

TEST_F(CameraControlsTest, PtzMovesOnlyWhileHeldAndOnlyAMovableCamera)
{
    // A pan command does not apply the record's speed: the setup's speed 2 gives 0.03 a tick, so
    // ten ticks reach 0.3.
    controls.onCommandRecord(rec(2, 12, { 1, 1, 2 }), 5);
    ticks(10);
    const double moved = controls.look(1).pan;
    EXPECT_GT(moved, 0);
    controls.onCommandRecord(rec(2, 12, { 0, 1, 2 }), 5);
    ticks(10);
    // Exact equality holds because a zero step adds exactly 0.
    EXPECT_EQ(controls.look(1).pan, moved);

    controls.onCommandRecord(rec(2, 3, { 1, 1, 2 }), 5);
    ticks(1000);
    // From zoom 1 at 1.06 a tick the clamp holds it at 4 after 24 ticks.
    EXPECT_EQ(controls.look(1).zoom, 4.0); // as far as it goes

    controls.onCommandRecord(rec(2, 9, { 1, 2, 2 }), 5); // camera 2 cannot move
    ticks(10);
    EXPECT_EQ(controls.look(2), CameraLook {});
}

TEST_F(CameraControlsTest, PresetsAndModesAnswerEveryStation)
{
    // Preset 3 in values[3] puts the view at pan -0.525, zoom 2.
    controls.onCommandRecord(rec(2, 21, { 1, 1, 2, 3 }), 5);
    const CameraLook atThree = controls.look(1);
    EXPECT_NE(atThree, CameraLook {});
    const auto replies = controls.onCommandRecord(rec(2, 2, { 1, 1, 2 }), 5);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].socket, 0u);
    EXPECT_EQ(replies[0].record.type, 2);
    EXPECT_EQ(replies[0].record.values[0], 1);
    ticks(5);
    // Five ticks to the right take the pan to about -0.375.
    EXPECT_NE(controls.look(1).pan, atThree.pan); // automatic pan sweeps
}

TEST_F(CameraControlsTest, AdjustmentAnswersTheAskerAndKeepsOnlyWhatIsKept)
{
    // Camera 1 is in values[1]; the default look answers 5000 for all four values.
    auto answer = controls.onCommandRecord(rec(3, 2, { 0, 1 }), 7);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].socket, 7u);
    EXPECT_EQ(answer[0].record.values, (std::array<int16_t, 8> { 1, 5000, 5000, 5000, 5000, 0, 0, 0 }));

    EXPECT_EQ(controls.onCommandRecord(rec(3, 10, {}), 7).at(0).socket, 0u); // every station hears
    // Station 8's ask is refused while station 7 is adjusting.
    EXPECT_TRUE(controls.onCommandRecord(rec(3, 2, { 0, 1 }), 8).empty()); // another station waits
    controls.onCommandRecord(rec(3, 0, { 2, 1, 9000 }), 7); // hue
    controls.onCommandRecord(rec(3, 0, { 3, 1, 1000 }), 7); // saturation
    EXPECT_EQ(controls.look(1).adjust, (std::array<int, 4> { 5000, 5000, 9000, 1000 }));
    controls.onCommandRecord(rec(3, 0, { 0, 1, 100 }), 8); // not the adjusting station
    // Nothing was kept, so the snapshot taken at station 7's ask comes back.
    controls.onCommandRecord(rec(3, 3, { 0, 1 }), 7); // left without keeping
    EXPECT_EQ(controls.look(1).adjust, CameraLook {}.adjust);
    // Ending from the adjusting station gives one broadcast and frees the adjustment for station
    // 8.
    EXPECT_EQ(controls.onCommandRecord(rec(3, 9, {}), 7).size(), 1u);

    controls.onCommandRecord(rec(3, 2, { 0, 1 }), 8);
    controls.onCommandRecord(rec(3, 10, {}), 8);
    controls.onCommandRecord(rec(3, 0, { 0, 1, 7000 }), 8);
    controls.onCommandRecord(rec(3, 1, { 0, 1 }), 8);
    controls.onCommandRecord(rec(3, 3, { 0, 1 }), 8);
    // Kept before the end of camera, so the brightness stays.
    EXPECT_EQ(controls.look(1).adjust[0], 7000);
    answer = controls.onCommandRecord(rec(3, 2, { 0, 1 }), 8);
    ASSERT_EQ(answer.size(), 1u); // the adjustment still runs for station 8: its own ask is answered
    EXPECT_EQ(answer[0].record.values[1], 7000);
    EXPECT_EQ(controls.onDisconnected(8).size(), 1u); // a station gone ends its adjustment
}

TEST(CameraPicturesTest, TheLookShowsInThePicture)
{
    auto mean = [](const RgbImage& img) {
        double sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width() * 3; ++x)
                sum += img.row(y)[x];
        return sum / (img.width() * img.height() * 3.0);
    };
    const RgbImage home = cameraScene(1, 5, 160, 120);
    const RgbImage same = cameraScene(1, 5, 160, 120, CameraLook {});
    // The default look takes the unmapped path and yields the same pixels as leaving the look out.
    EXPECT_EQ(0, std::memcmp(home.data(), same.data(), home.byteSize()));
    CameraLook panned;
    panned.pan = 0.5;
    EXPECT_NE(0, std::memcmp(home.data(), cameraScene(1, 5, 160, 120, panned).data(), home.byteSize()));
    CameraLook bright;
    bright.adjust[0] = 9000;
    // Brightness 9000 adds (9000 - 5000) / 5000 * 100 = 80 to each channel before clamping.
    EXPECT_GT(mean(cameraScene(1, 5, 160, 120, bright)), mean(home) + 20);
}

} // namespace
} // namespace qz::peers
