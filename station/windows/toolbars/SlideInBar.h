// The Qt body shared by the three slide-in bars: a borderless panel over the main window whose
// position is kept in screen twips, as the slide moves it, and whose mouse stays its own (moving
// over a bar must not reach the main window, where it would close the bar).
#pragma once

#include "station/core/mosaic/MosaicPorts.h"

#include <QWidget>

namespace qz::inline station {

class SlideInBar : public QWidget, public SlidingWindow {
    Q_OBJECT
public:
    // A child of the main window; sizes in twips.
    SlideInBar(QWidget* mainWindow, int widthTwips, int heightTwips);

    // SlidingWindow: screen twips (the second screen lies to the right of the first).
    int left() const override { return left_; }
    int top() const override { return top_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void setLeft(int twips) override;
    void setTop(int twips) override;
    void repaint() override;

    void place(int leftTwips, int topTwips, int widthTwips, int heightTwips);

    // The bar is unloaded: what it registered goes now, though the widget may outlive the
    // handler that closed it.
    virtual void Form_Unload() { }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace qz::station
