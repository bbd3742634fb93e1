// cLogo: a vertical colour gradient with a caption written upwards, painted on a picture box
// (the left tool bar's banner). The picture box is a QLabel whose pixmap is the lasting picture.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class QLabel;

namespace qz::inline station {

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// One horizontal band of the gradient: rows [top, bottom) (top may lie above the picture).
struct LogoBand {
    int top = 0;
    int bottom = 0;
    Rgb colour;
    bool operator==(const LogoBand&) const = default;
};

// The bands of a picture `height` pixels high, from the bottom up: each height / 255 rows (at
// least 1); the two lowest take the start colour, and each next one moves towards the end
// colour by the share of the height painted so far, rounded half to even.
std::vector<LogoBand> logoBands(int height, Rgb start, Rgb end);

class cLogo {
public:
    cLogo(); // StartColor &H800000, EndColor the button face

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; } // does not repaint

    void setDrawingObject(QLabel* picture) { picture_ = picture; }
    QLabel* DrawingObject() const { return picture_; }

    // Windows colour values (0x00BBGGRR or system colours); setting a new value repaints.
    uint32_t StartColor() const { return startColor_; }
    void setStartColor(uint32_t colour);
    uint32_t EndColor() const { return endColor_; }
    void setEndColor(uint32_t colour);

    // Paints the gradient and the caption; does nothing without a drawing object.
    void Draw();

private:
    QString caption_;
    QLabel* picture_ = nullptr;
    uint32_t startColor_ = 0;
    uint32_t endColor_ = 0;
    Rgb start_;
    Rgb end_;
};

} // namespace qz::station
