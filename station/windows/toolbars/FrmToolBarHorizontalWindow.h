// FrmToolBarHorizontal on Qt: two tool bars, the general commands at the left and About,
// Minimise and Exit at the right. It draws what its controller keeps and hands it the clicks.
#pragma once

#include "station/windows/toolbars/FrmToolBarHorizontal.h"
#include "station/windows/toolbars/SlideInBar.h"

#include <array>
#include <memory>

class QAction;
class QToolBar;

namespace qz::inline station {

class FrmToolBarHorizontalWindow final : public SlideInBar, public BarView {
    Q_OBJECT
public:
    // Load: the window waits just above the screen for the slide.
    FrmToolBarHorizontalWindow(HorizontalBarLinks links, QWidget* mainWindow);
    ~FrmToolBarHorizontalWindow() override;

    FrmToolBarHorizontal& controller() { return *controller_; }
    QToolBar* toolbar(HorizontalToolbar bar) const { return bars_.at(static_cast<std::size_t>(bar)); }
    // The button with the key in that tool bar.
    QAction* button(HorizontalToolbar bar, const QString& key) const;

    void modelChanged() override;

private:
    std::unique_ptr<FrmToolBarHorizontal> controller_;
    std::array<QToolBar*, 2> bars_ {};
};

} // namespace qz::station
