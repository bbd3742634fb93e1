/*
 * Paints the logo. logoBands splits the height into bands from the bottom up, stepping each band's
 * colour from start to end. Draw fills those bands into an image, writes the caption rotated along
 * the left edge, and sets the result as the label's pixmap. The colour setters cache the RGB value
 * and repaint only when the value changes and a label is attached.
 */
#include "station/windows/cLogo.h"

#include "station/windows/WinUnits.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace qz::inline station {

namespace {

Rgb rgbOf(uint32_t colour)
{
    const QColor c = winColor(colour);
    return { c.red(), c.green(), c.blue() };
}

int step(int start, int delta, int painted, int height)
{
    // nearbyint follows the current rounding mode, round half to even by default: start 128, delta
    // -64, painted 50 of 100 gives 96.
    return static_cast<int>(std::nearbyint(start + static_cast<double>(delta) * painted / height));
}

} // namespace

std::vector<LogoBand> logoBands(int height, Rgb start, Rgb end)
{
    std::vector<LogoBand> bands;
    if (height <= 0) return bands;
    // For example, a height of 600 gives 2-row bands and 40 gives 1-row bands.
    const int band = std::max(1, height / 255);
    const Rgb delta { end.red - start.red, end.green - start.green, end.blue - start.blue };
    Rgb colour = start;
    int bottom = height;
    // The loop produces height/band + 1 bands: 600 rows give 301 bands, the last spanning rows -2
    // to 0, above the picture.
    for (int o = height; o >= 0; o -= band) {
        bands.push_back({ bottom - band, bottom, colour });
        bottom -= band;
        // The colour is computed after the push, and painted is 0 on the first pass, so the two
        // lowest bands both get the start colour.
        const int painted = height - o;
        colour = { step(start.red, delta.red, painted, height),
            step(start.green, delta.green, painted, height), step(start.blue, delta.blue, painted, height) };
    }
    return bands;
}

cLogo::cLogo()
    : startColor_(0x800000)
    , endColor_(kButtonFaceColour)
    , start_(rgbOf(startColor_))
    , end_(rgbOf(endColor_))
{
}

void cLogo::setStartColor(uint32_t colour)
{
    if (colour == startColor_) return;
    startColor_ = colour;
    start_ = rgbOf(colour);
    if (picture_) Draw();
}

void cLogo::setEndColor(uint32_t colour)
{
    if (colour == endColor_) return;
    endColor_ = colour;
    end_ = rgbOf(colour);
    if (picture_) Draw();
}

void cLogo::Draw()
{
    if (!picture_) return;
    const int h = picture_->height();
    const int w = picture_->width();
    if (h <= 0 || w <= 0) return;

    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const LogoBand& b : logoBands(h, start_, end_))
        painter.fillRect(
            QRect(0, b.top, w, b.bottom - b.top), QColor(b.colour.red, b.colour.green, b.colour.blue));

    // The caption runs upwards from 16 pixels above the bottom edge, along the left edge, in the
    // picture's font at its whole point size.
    QFont font = picture_->font();
    const int points
        = static_cast<int>(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72 / 96);
    // Converts back to pixels at the label's DPI: 8 points at 96 dpi gives 8*96/72 = 10 by integer
    // division.
    font.setPixelSize(std::max(1, points * picture_->logicalDpiY() / 72));
    painter.setFont(font);
    painter.setPen(picture_->palette().color(QPalette::WindowText));
    painter.translate(0, h - 16);
    // After the rotation x runs upwards from 16 pixels above the bottom, so the h-by-w rect lets
    // the text span the full height.
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, h, w), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
    painter.end();

    picture_->setPixmap(QPixmap::fromImage(image));
    picture_->update();
}

} // namespace qz::station
