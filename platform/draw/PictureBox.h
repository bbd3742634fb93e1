// A picture box: a widget that keeps a lasting picture and paints it. Its picture is a draw
// target registered under the widget's window handle, so routines given that handle as their
// device context draw into it. The picture takes the widget's size from its resize events (a
// hidden widget hears of its size when it is shown) and keeps what it holds.
#pragma once

#include "platform/draw/DrawTarget.h"

#include <QWidget>

#include <memory>

class QPainter;

namespace qz {

// Paints the part `exposed` of a target with the painter (at the painter's origin): the 24-bit
// picture, and a held picture scaled into its rectangle, smoothly when it asks for that.
void paintDrawTarget(QPainter& painter, const DrawTarget& target, const QRect& exposed);

class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // The widget's window handle, under which its picture is registered.
    QZ_HWND handle() const { return handle_; }
    DrawTarget& target() { return *target_; }

    // Background colour, 0x00BBGGRR as a Windows colour value, and clearing the picture to it.
    void setBackColor(uint32_t colour);
    void clear();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<DrawTarget> target_;
    QZ_HWND handle_ = 0;
};

} // namespace qz
