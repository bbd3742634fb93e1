// The PTZ window FrmPTZOper on Qt: a thin view over its logic, and the one window of its kind
// that the tool bar and the mosaic open.
#pragma once

#include "station/windows/keys/KeyRepeatGate.h"
#include "station/windows/ptz/FrmPTZOper.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;
class QLineEdit;

namespace qz::inline station {

class FrmPTZOperWindow : public QWidget, public PtzView {
    Q_OBJECT
public:
    // Loads at once for the selected camera (gCurrentCamera); deleted when it closes.
    FrmPTZOperWindow(QWidget* owner, MosaicControl* tiles, TimerFactory& timers);
    ~FrmPTZOperWindow() override;

    FrmPTZOper& controller() { return controller_; }
    QToolButton* CmdPTZ(int index) const { return move_[static_cast<std::size_t>(index)]; }
    QToolButton* ChkPan() const { return pan_; }
    QCheckBox* ChkAutoPreset() const { return tour_; }
    QPushButton* CmdPreset(int index) const { return presets_[static_cast<std::size_t>(index)]; }
    QSlider* SliderVelocidade() const { return slider_; }
    QPushButton* CmdShowIDPreset() const { return wideButton_; }
    QLineEdit* TxtIDPreset(int index) const { return names_[static_cast<std::size_t>(index)]; }

    // PtzView
    void showControls(const PtzControls& controls) override;
    void focusSlider() override;
    bool bringForward() override;
    void unloadWindow() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeHeading(int index, int lineY, int fromX, int toX);

    std::array<QToolButton*, kPtzButtons> move_ {};
    QToolButton* pan_;
    QCheckBox* tour_;
    std::array<QPushButton*, kPtzPresets> presets_ {};
    std::array<QLineEdit*, kPtzPresets> numbers_ {};
    std::array<QLineEdit*, kPtzPresets> names_ {};
    std::array<QLabel*, 4> headings_ {};
    std::array<QFrame*, 4> lines_ {};
    QSlider* slider_;
    QPushButton* wideButton_;
    QFrame* presetFrame_;
    QFrame* nameFrame_;
    QWidget* nameRows_;
    QScrollBar* nameScroll_;
    bool rendering_ = false;
    bool activated_ = false;
    FrmPTZOper controller_;
    // A key held on the slider sends the speed once, when it is let go.
    KeyRepeatGate sliderKeys_;
};

// The PTZ window of the station: at most one, over the main window.
class PtzWindowSlot {
public:
    explicit PtzWindowSlot(QWidget* owner);
    // The window for the selected camera: opened, or brought forward and filled again when open.
    void open();
    void close();
    // FrmMaster.qzKeyDownPTZ changed a camera's state.
    void showPtzState(uint8_t camera);
    FrmPTZOperWindow* window() const { return window_.data(); }

private:
    QPointer<QWidget> owner_;
    QPointer<FrmPTZOperWindow> window_;
};

} // namespace qz::station
