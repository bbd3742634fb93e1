// The remote picture adjustment FrmSource on Qt: a thin view over its logic, and the one window
// of its kind, opened by the server's answer to this station's ask.
#pragma once

#include "station/core/mosaic/MosaicPorts.h"
#include "station/windows/adjust/FrmSource.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;

namespace qz {
class PictureBox;
}

namespace qz::inline station {


class FrmSourceWindow : public QWidget, public AdjustView {
    Q_OBJECT
public:
    // Loads at once for the camera, from the server's answer in gCommandRecord; deleted when it
    // closes.
    FrmSourceWindow(QWidget* owner, int camera, MosaicControl* tiles, TimerFactory& timers);
    ~FrmSourceWindow() override;

    FrmSource& controller() { return controller_; }
    PictureBox* PctControl() const { return preview_; }
    QSlider* SldSource(int index) const { return sliders_[static_cast<std::size_t>(index)]; }
    QLabel* LblSource(int index) const { return values_[static_cast<std::size_t>(index)]; }
    QPushButton* CmdOK() const { return ok_; }
    QPushButton* CmdDefault() const { return default_; }
    QPushButton* CmdCancel() const { return cancel_; }

    // AdjustView
    void showControls(const AdjustControls& controls) override;
    void focusCancel() override;
    bool bringForward() override;
    void unloadWindow() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    PictureBox* preview_;
    std::array<QSlider*, kAdjustSliders> sliders_ {};
    std::array<QLabel*, kAdjustSliders> values_ {};
    QPushButton* ok_;
    QPushButton* default_;
    QPushButton* cancel_;
    bool rendering_ = false;
    FrmSource controller_;
};

// The picture adjustment of the station: the ask, and at most one window over the main window.
class PictureAdjustSlot {
public:
    explicit PictureAdjustSlot(QWidget* owner);
    // The server's answer for a camera (the command record handler's showPictureAdjust): the
    // window opens when it answers this station's ask (qzAskPictureAdjust).
    void answer(int camera);
    void close();
    // The preview surface while the window is open (the mosaic's adjustPreview), and its repaint.
    std::optional<DrawSurface> preview() const;
    void repaintPreview();
    FrmSourceWindow* window() const { return window_.data(); }

private:
    QPointer<QWidget> owner_;
    QPointer<FrmSourceWindow> window_;
};

} // namespace qz::station
