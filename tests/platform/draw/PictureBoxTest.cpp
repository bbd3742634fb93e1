#include "platform/draw/PictureBox.h"
#include "platform/messaging/QtWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace qz {
namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_picturebox";
    static char* argv[] = { name, nullptr };
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

TEST(PictureBox, IsADrawTargetUnderItsWindowHandle)
{
    app();
    QZ_HWND handle;
    {
        PictureBox box;
        box.resize(120, 90);
        box.show(); // Qt tells a hidden widget its size when it is shown
        handle = box.handle();
        EXPECT_NE(handle, 0u);
        EXPECT_EQ(handle, widgetHandle(&box));
        EXPECT_EQ(findDrawTarget(handle).get(), &box.target());
        EXPECT_EQ(box.target().width(), 120);
        EXPECT_EQ(box.target().height(), 90);
    }
    EXPECT_EQ(findDrawTarget(handle), nullptr);
}

TEST(PictureBox, PaintsWhatIsDrawnIntoItAndKeepsIt)
{
    app();
    PictureBox box;
    box.setBackColor(0x00FF00); // green
    box.resize(100, 80);
    box.show();
    box.clear();
    const uint8_t red[3] = { 255, 0, 0 };
    ASSERT_TRUE(
        findDrawTarget(box.handle())->stretchDraw({ red, 1, 1, 3, ChannelOrder::Rgb }, { 10, 10, 30, 20 }));
    QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(15, 15), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(50, 50), QColor(0, 255, 0));

    // Growing keeps the picture; the new area is the background.
    box.resize(150, 80);
    shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(15, 15), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(140, 10), QColor(0, 255, 0));
}

} // namespace
} // namespace qz
