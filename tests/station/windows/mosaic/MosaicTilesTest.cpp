// The mosaic on the main window's real widgets, offscreen: tiles placed in pixels, a received
// picture painted by the tile, and the mouse on tiles and window reaching FrmMaster's handlers.
#include "station/windows/mosaic/MosaicTiles.h"
#include "platform/draw/PictureBox.h"
#include "platform/imaging/Jpeg.h"
#include "station/core/MasterState.h"
#include "station/core/StationHooks.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/mosaic/MosaicFixture.h"
#include "station/windows/FrmMasterWindow.h"
#include "station/wiring/StationWiring.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace qz::test {
namespace {

class MosaicTilesTest : public MosaicTest {
public:
    MosaicTilesTest()
    {
        gMaster.gAppState = 2; // past the first activation: showing the window opens no splash
        mosaicPorts().drawer = nullptr; // the image library
        window.setFixedSize(1024, 768);
        window.show();
        QApplication::processEvents();
    }

    void mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at = { 5, 5 })
    {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button,
            type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    ~MosaicTilesTest() override
    {
        uninstallMosaic();
        attachMosaicView(nullptr);
    }

    FrmMasterWindow window;
    MosaicTiles* tiles = joined(new MosaicTiles(window));

private:
    // Joined to the station as the composition root joins it.
    static MosaicTiles* joined(MosaicTiles* tiles)
    {
        attachMosaicView(tiles);
        installMosaic();
        return tiles;
    }
};

QColor pixel(QWidget* widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}

TEST_F(MosaicTilesTest, JoinedAsTheMosaicOfTheWindow)
{
    EXPECT_EQ(mosaicPorts().view, tiles);
    ASSERT_TRUE(gStationHooks.clearMosaic);
    gStationHooks.clearMosaic();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Norv Deradoz - Estação de monitoramento"));
}

TEST_F(MosaicTilesTest, TilesTakeTheirPlacesAndPaintTheReceivedPicture)
{
    wantCameras(1, 4);
    layOut(2, 1);
    PictureBox* first = tiles->tile(0);
    EXPECT_EQ(first->geometry(), QRect(4, 4, 506, 370));
    EXPECT_EQ(tiles->tile(3)->geometry(), QRect(514, 378, 506, 370));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(tiles->tile(4)->isVisible());
    // Disabled tiles show their back colours, alternating.
    EXPECT_EQ(pixel(first, 10, 10), QColor(0, 0, 0xC0));
    EXPECT_EQ(pixel(tiles->tile(1), 10, 10), QColor(0, 0, 0xFF));

    givePicture(1, twoColourJpeg());
    ASSERT_EQ(drawReceivedImage(1), 0);
    QApplication::processEvents();
    const QColor left = pixel(first, 100, 185);
    const QColor right = pixel(first, 400, 185);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);

    // The stream stopped with clearing: back colour, disabled.
    qzSetCameraStream(1, 0, -1, 0);
    QApplication::processEvents();
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(pixel(first, 100, 185), QColor(0, 0, 0xC0));
}

// The full-screen tile keeps the decoded picture and is painted with it scaled once over the
// whole tile: to the nearest pixel while each side grows less than twice (or shrinks), smoothly
// where a side grows more. What it shows is the decoded picture scaled with that filter, pixel
// for pixel: each tile pixel the source pixel under its centre, or the painter's smooth scaling.
TEST_F(MosaicTilesTest, LargeTileShowsThePictureScaledOnceWithItsFilter)
{
    wantCameras(1, 1);
    layOut(1, 1);
    PictureBox* tile = tiles->tile(0);
    const QRect rect(0, 0, tile->width(), tile->height());
    ASSERT_GT(rect.width(), 1000);
    struct Case {
        int width, height, quality; // the quality keeps the picture within a frame buffer
        bool smooth;
    };
    for (const Case& c :
        { Case { 704, 480, 50, false }, Case { 352, 240, 50, true }, Case { 1280, 720, 20, false } }) {
        const auto jpeg = jpegOf(scenePicture(c.width, c.height), c.quality);
        ASSERT_LT(jpeg.size(), kFrameBufferSize - kImageHeaderBytes);
        givePicture(1, jpeg);
        ASSERT_EQ(drawReceivedImage(1), 0);
        QApplication::processEvents();
        const QImage shot = tile->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), rect.size());

        JpegDecoder decoder;
        XrgbImage decoded;
        ASSERT_TRUE(decoder.decode(jpeg, decoded, 1, DecodeSpeed::Fast));
        const QImage picture(
            decoded.data(), decoded.width(), decoded.height(), decoded.stride(), QImage::Format_RGB32);
        QImage expected(rect.size(), QImage::Format_RGB32);
        if (c.smooth) {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(rect, picture);
        } else {
            auto under = [](int i, int from, int to) {
                return int((2 * int64_t(i) + 1) * from / (2 * int64_t(to)));
            };
            for (int y = 0; y < rect.height(); ++y)
                for (int x = 0; x < rect.width(); ++x)
                    expected.setPixel(x, y,
                        picture.pixel(under(x, picture.width(), rect.width()),
                            under(y, picture.height(), rect.height())));
        }
        int worst = 0;
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x) {
                const QRgb a = shot.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)) });
            }
        EXPECT_LE(worst, 1) << c.width << "x" << c.height;
    }
}

TEST_F(MosaicTilesTest, MouseOnTheTilesSelectsAndZooms)
{
    wantCameras(1, 4);
    layOut(2, 1);
    gServer.gServerConfig.camera.cameraName[1] = "Garagem";
    givePicture(2, twoColourJpeg());
    PictureBox* second = tiles->tile(1);

    mouse(second, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(gStationConfig.selectedCamera, 2);
    EXPECT_TRUE(window.TxtTitle()->isVisible());
    EXPECT_EQ(window.TxtTitle()->text(), "Garagem");
    EXPECT_EQ(window.TxtTitle()->geometry().topLeft(), QPoint(514, 4));
    EXPECT_EQ(window.TxtTitle()->width(), 506);

    mouse(second, QEvent::MouseButtonDblClick, Qt::LeftButton);
    mouse(second, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(gStationConfig.mosaicStyle, 7);
    EXPECT_EQ(second->geometry(), QRect(192, 135, 640, 480));
    // The release that ends the double click selects again: the title follows the tile.
    EXPECT_EQ(window.TxtTitle()->geometry().topLeft(), QPoint(192, 135));
    EXPECT_EQ(window.TxtTitle()->width(), 640);
}

TEST_F(MosaicTilesTest, DisabledTileHearsNothing)
{
    layOut(2, 1); // no stream: every tile disabled
    givePicture(2, twoColourJpeg());
    mouse(tiles->tile(1), QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(gMosaic.gTileMouseButton, 0);
    EXPECT_TRUE(alerts.calls("ack").empty());
}

TEST_F(MosaicTilesTest, MovingOverTheWindowReachesFormMouseMove)
{
    struct Bars : ToolBarWindows {
        bool mainWindowActive() const override { return true; }
        SlidingWindow* load(ToolBar bar) override
        {
            loaded.push_back(bar);
            return nullptr;
        }
        void unload(ToolBar) override { }
        void stopRightBarUpdates() override { }
        void repaintMain() override { }
        std::vector<ToolBar> loaded;
    } bars;
    mosaicPorts().toolBars = &bars;

    mouse(&window, QEvent::MouseMove, Qt::NoButton, { 300, 0 });
    EXPECT_EQ(bars.loaded, std::vector<ToolBar> { ToolBar::Top });
    mosaicPorts().toolBars = nullptr;
}

} // namespace
} // namespace qz::test
