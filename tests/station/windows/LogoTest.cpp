#include "shared/qt/WinColour.h"
#include "station/windows/cLogo.h"

#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace qz {
namespace {

constexpr Rgb kBlue { 0, 0, 128 };
constexpr Rgb kFace { 240, 240, 240 };

TEST(LogoBands, BandsByHeight)
{
    struct Case {
        int height;
        std::size_t bands;
        int bandHeight;
    };
    const Case cases[] = { { 100, 101, 1 }, { 254, 255, 1 }, { 255, 256, 1 }, { 600, 301, 2 },
        { 1020, 256, 4 }, { 1, 2, 1 } };
    for (const auto& c : cases) {
        const auto bands = logoBands(c.height, kBlue, kFace);
        ASSERT_EQ(bands.size(), c.bands) << c.height;
        int bottom = c.height;
        for (const auto& b : bands) {
            EXPECT_EQ(b.bottom, bottom) << c.height;
            EXPECT_EQ(b.bottom - b.top, c.bandHeight) << c.height;
            bottom = b.top;
        }
        EXPECT_LE(bands.back().top, 0) << c.height; // the last band reaches the top edge or above
    }
}

// The two lowest bands have the start colour; each next one moves by the share painted so far,
// halves rounded to even; the top band stops one step short of the end colour.
TEST(LogoBands, ColoursFromStartToEnd)
{
    const auto bands = logoBands(100, { 0, 0, 0 }, { 100, 50, 200 });
    EXPECT_EQ(bands[0].colour, (Rgb { 0, 0, 0 }));
    EXPECT_EQ(bands[1].colour, (Rgb { 0, 0, 0 }));
    EXPECT_EQ(bands[2].colour, (Rgb { 1, 0, 2 })); // 0.5 rounds to 0
    EXPECT_EQ(bands[4].colour, (Rgb { 3, 2, 6 })); // 1.5 rounds to 2
    EXPECT_EQ(bands[99].colour, (Rgb { 98, 49, 196 })); // the top visible row
    EXPECT_EQ(bands[100].colour, (Rgb { 99, 50, 198 })); // 49.5 rounds to 50; above the picture

    for (const auto& b : logoBands(600, kFace, kFace))
        EXPECT_EQ(b.colour, kFace);
}

class LogoDraw : public ::testing::Test {
protected:
    LogoDraw()
    {
        picture.resize(16, 100);
        QFont font("Arial", 10);
        font.setBold(true);
        picture.setFont(font);
        QPalette p = picture.palette();
        p.setColor(QPalette::WindowText, Qt::white);
        picture.setPalette(p);
    }
    QImage painted() const { return picture.pixmap().toImage(); }
    QLabel picture;
};

TEST_F(LogoDraw, PaintsTheGradientAndTheCaptionUpwards)
{
    cLogo logo;
    EXPECT_EQ(logo.StartColor(), 0x800000u);
    EXPECT_EQ(logo.EndColor(), kButtonFaceColour);
    logo.setDrawingObject(&picture);
    logo.setEndColor(0x0000FF); // red
    logo.setCaption("Norv Deradoz 6.80");
    logo.Draw();
    const QImage image = painted();
    ASSERT_EQ(image.size(), QSize(16, 100));
    // Right edge, clear of the caption: blue at the bottom, almost red at the top.
    EXPECT_EQ(image.pixelColor(15, 99), QColor(0, 0, 128));
    EXPECT_EQ(image.pixelColor(15, 0), QColor(250, 0, 3)); // 255 x 98 / 100, 128 - 128 x 98 / 100
    // The caption lies along the left edge, above the lowest 16 rows.
    int white = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 16; ++x)
            if (image.pixelColor(x, y) == Qt::white) {
                ++white;
                EXPECT_LT(y, 84);
            }
    EXPECT_GT(white, 20);
}

TEST_F(LogoDraw, ColourChangesRepaintOnlyWhenTheyChangeSomething)
{
    cLogo logo;
    logo.setStartColor(0x00FF00); // no drawing object yet: nothing to paint
    EXPECT_TRUE(picture.pixmap().isNull());
    logo.Draw();

    logo.setDrawingObject(&picture);
    logo.setStartColor(0x00FF00); // same value: no repaint
    EXPECT_TRUE(picture.pixmap().isNull());
    logo.setStartColor(0xFF0000); // blue: repaints
    ASSERT_FALSE(picture.pixmap().isNull());
    EXPECT_EQ(painted().pixelColor(15, 99), QColor(0, 0, 255));
    logo.setCaption("X"); // setting the caption does not repaint
    const qint64 key = picture.pixmap().cacheKey();
    logo.setEndColor(kButtonFaceColour);
    EXPECT_EQ(picture.pixmap().cacheKey(), key);
}

} // namespace
} // namespace qz
