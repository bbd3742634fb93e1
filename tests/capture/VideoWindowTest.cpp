// The video window of a connected device, on real Qt widgets.
#include "capture/VideoWindow.h"
#include "capture/CaptureFixture.h"
#include "platform/messaging/QtWindow.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace qz {
namespace {

class VideoWindows : public test::CaptureFixture {
protected:
    VideoWindows()
    {
        setCaptureEnvironment({ backend, registers, dir / "settings",
            std::make_shared<PumpedCaptureLoop>(loop), &clock, dir / "didavod", qtVideoWindow });
        backend->setNames({ "Webcam" });
    }
    int argc = 1;
    char arg0[8] = "capture";
    char* argv[1] = { arg0 };
    QApplication app { argc, argv };
};

// A child of the owner at (60, 60), 80 x 60, visible, that shows the device's frames in their
// colours and the right way up, and goes with the disconnection. Without an owner there is none.
TEST_F(VideoWindows, ChildOfTheOwnerShowingTheFrames)
{
    QWidget owner;
    owner.resize(320, 240);
    owner.show();
    const auto table = test::boardTable(1, { { 1, 0, 1, 0 } });
    ASSERT_EQ(
        _qzConnectDriver_WDM(0, notify, bindWidget(&owner), 1, name, 0, &captureWindow, table.data()), 1);
    const auto children = owner.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    QWidget* video = children[0];
    EXPECT_EQ(video->geometry(), QRect(60, 60, 80, 60));
    EXPECT_TRUE(video->isVisible());

    // Bottom-up BGR rows: the upper half orange, the lower half blue.
    std::vector<uint8_t> frame(320 * 240 * 3);
    for (size_t row = 0; row < 240; ++row)
        for (size_t x = 0; x < 320; ++x) {
            uint8_t* p = frame.data() + (row * 320 + x) * 3;
            const bool upper = row >= 120;
            p[0] = upper ? 30 : 220;
            p[1] = upper ? 60 : 90;
            p[2] = upper ? 200 : 40;
        }
    ASSERT_TRUE(backend->deliverBytes(0, frame));
    const QImage shown = video->grab().toImage();
    EXPECT_EQ(shown.pixelColor(40, 10), QColor(200, 60, 30));
    EXPECT_EQ(shown.pixelColor(40, 50), QColor(40, 90, 220));

    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
    EXPECT_TRUE(owner.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());

    ASSERT_EQ(_qzConnectDriver_WDM(0, notify, 0, 1, name, 0, &captureWindow, table.data()), 1);
    EXPECT_TRUE(owner.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_EQ(_qzDisconnectDriver_WDM(0, 1), 1);
}

} // namespace
} // namespace qz
