// The station's main window on a display of two screens side by side, the first wider than the
// station (the test runs on an offscreen display set up so).
#include "station/StationFakes.h"
#include "station/core/CommandLine.h"
#include "station/core/StationFile.h"
#include "station/core/SystemFiles.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/windows/QtServices.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace qz::test {
namespace {

class TwoScreens : public StationTest {
protected:
    TwoScreens()
    {
        qzCreateSystemFiles(-1);
        loadStationConfig();
    }
    ~TwoScreens() override { gCommandLine.gMonitorNumber = 1; }
};

TEST_F(TwoScreens, Monitor2OpensOnTheSecondScreen)
{
    QScreen* second = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) second = s;
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->geometry(), QRect(1280, 0, 1024, 768));

    gCommandLine.gMonitorNumber = 2;
    FrmMasterWindow window;
    ASSERT_TRUE(window.initialize());
    window.show();
    EXPECT_EQ(window.pos(), second->geometry().topLeft());
    EXPECT_EQ(window.size(), second->size());
    EXPECT_EQ(window.screen(), second);
    EXPECT_EQ(windowScreenDepth(window.handle()), second->depth());
}

} // namespace
} // namespace qz::test
