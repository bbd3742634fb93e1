// The alert indicators on the main window's Qt surface: the banners TxtError/ShpError,
// TxtPanic/ShpPanic and TxtAlarm/ShpAlarm, and per tile TxtInput/ShpInput, TxtSignal/ShpSignal,
// PctMoveDetect and ShpRec. Frames are 5-pixel outlines that let the mouse through to the tiles
// below; the tile labels take clicks: the left button for their own acknowledgement, the right
// button as the tile under them would.
#pragma once

#include "station/core/alerts/AlertView.h"
#include "station/core/alerts/MasterAlerts.h"

#include <QObject>

#include <array>

class QLabel;
class QWidget;

namespace qz::inline station {

class AlertIndicatorsView final : public QObject, public AlertView {
public:
    // The indicators become children of `window`, the surface of the tiles.
    AlertIndicatorsView(QWidget* window, MasterAlerts& alerts);

    void updateIndicator(AlertIndicatorKind kind, int index, const AlertIndicator& indicator) override;
    void restoreMainWindow() override;

    // nullptr for a kind without a label.
    QLabel* label(AlertIndicatorKind kind, int index = 0) const;
    QWidget* frame(AlertIndicatorKind kind, int index = 0) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Widgets {
        QWidget* frame = nullptr;
        QLabel* label = nullptr;
    };
    Widgets& widgets(AlertIndicatorKind kind, int index);
    const Widgets& widgets(AlertIndicatorKind kind, int index) const;
    QLabel* makeLabel(const QString& name, bool takesClicks);
    static bool isBanner(AlertIndicatorKind kind);
    void raiseOverlays(bool bannerRaised);

    QWidget* window_;
    MasterAlerts& alerts_;
    std::array<Widgets, 3> banners_;
    std::array<Widgets, 32> input_;
    std::array<Widgets, 32> signal_;
    std::array<Widgets, 32> motion_;
    std::array<Widgets, 32> rec_;
};

} // namespace qz::station
