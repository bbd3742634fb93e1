// norvmon's composition root as the program runs it: it leaves no connection point empty (but
// for those an open window holds), and taking it apart leaves no hook behind.
#include "station/wiring/StationWiring.h"
#include "station/StationFakes.h"
#include "station/core/StationFile.h"
#include "station/core/SystemFiles.h"
#include "station/core/link/LinkHooks.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/wiring/WiringCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::test {
namespace {

class StationWiringTest : public StationTest {
protected:
    StationWiringTest()
    {
        qzCreateSystemFiles(-1);
        loadStationConfig();
    }
};

std::vector<std::string> waitingPoints()
{
    std::vector<std::string> out;
    for (const UnbuiltWindow& window : kWindowsNotBuiltYet)
        out.insert(out.end(), window.points.begin(), window.points.end());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(StationWiringTest, EveryConnectionPointIsFilled)
{
    FrmMasterWindow window;
    {
        const StationWiring wiring(window);
        const WiringReport report = checkWiring();
        EXPECT_EQ(report.unexpectedlyEmpty, std::vector<std::string> {});
        EXPECT_EQ(report.listedButFilled, std::vector<std::string> {});
        std::vector<std::string> empty = emptyConnectionPoints();
        std::sort(empty.begin(), empty.end());
        EXPECT_EQ(empty, waitingPoints());
        EXPECT_EQ(describeWiring().find("not wired"), std::string::npos) << describeWiring();
    }

    // Taken apart, nothing the wiring set outlives it: only the services the program sets
    // before start-up remain.
    EXPECT_EQ(filledConnectionPoints(),
        (std::vector<std::string> {
            "stationServices().msgBoxes", "stationServices().timers", "stationServices().programs" }));
}

TEST_F(StationWiringTest, AnUnwiredPointIsNamed)
{
    FrmMasterWindow window;
    const StationWiring wiring(window);
    const auto kept = gLinkHooks.drawCameraImage;
    gLinkHooks.drawCameraImage = nullptr;
    EXPECT_EQ(checkWiring().unexpectedlyEmpty, std::vector<std::string> { "gLinkHooks.drawCameraImage" });
    EXPECT_NE(describeWiring().find("gLinkHooks.drawCameraImage: not wired"), std::string::npos);
    gLinkHooks.drawCameraImage = kept;
}

} // namespace
} // namespace qz::test
