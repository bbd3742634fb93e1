#include "platform/draw/PictureBox.h"
#include "platform/messaging/QtWindow.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>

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

XrgbImage xrgbOf(const RgbImage& rgb)
{
    XrgbImage out;
    out.allocate(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const uint8_t* s = rgb.row(y) + x * 3;
            uint8_t* d = out.data() + y * out.stride() + x * 4;
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        }
    return out;
}

// A held picture is painted scaled into its rectangle over the rest of the picture, with the
// filter the target reads it back with. The painter's smooth filter truncates both
// interpolations where the target rounds (up to two levels darker, three at a few pixels); to
// the nearest pixel the target's own stretch is painted, though a border placed one pixel over,
// across or down would still show the same picture.
TEST(PictureBox, PaintsAHeldPictureScaledAsTheTargetReadsIt)
{
    app();
    PictureBox box;
    box.setBackColor(0x00FF00);
    box.resize(200, 150);
    box.show();
    box.clear();
    const RgbImage scene = test::scenePicture(88, 60);
    for (const Scaling scaling : { Scaling::Nearest, Scaling::Smooth }) {
        ASSERT_TRUE(box.target().holdPicture(xrgbOf(scene), { 10, 20, 127, 91 }, scaling));
        const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB888);
        const RgbImage read = box.target().snapshot();
        ASSERT_EQ(shot.width(), read.width());
        auto at = [&](int x, int y) { return read.row(y) + x * 3; };
        int low = 0, high = 0, misplaced = 0;
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x) {
                const uint8_t* p = shot.constScanLine(y) + x * 3;
                if (scaling == Scaling::Smooth) {
                    for (int k = 0; k < 3; ++k) {
                        low = std::min(low, int(p[k]) - int(at(x, y)[k]));
                        high = std::max(high, int(p[k]) - int(at(x, y)[k]));
                    }
                    continue;
                }
                bool found = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, read.width() - 1);
                        const int ny = std::clamp(y + dy, 0, read.height() - 1);
                        found = found || std::equal(p, p + 3, at(nx, ny));
                    }
                misplaced += !found;
            }
        EXPECT_GE(low, -3);
        EXPECT_LE(high, 1);
        EXPECT_EQ(misplaced, 0);
        EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 255, 0));
        EXPECT_EQ(shot.pixelColor(150, 120), QColor(0, 255, 0));
    }
}

} // namespace
} // namespace qz
