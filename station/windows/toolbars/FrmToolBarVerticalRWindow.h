// FrmToolBarVerticalR on Qt: two halves, each a heading over its line, a module selector and a
// column of ten point buttons with their names. It draws what its controller keeps, point by
// point as the controller reports changes, and hands it the clicks.
#pragma once

#include "station/windows/toolbars/FrmToolBarVerticalR.h"
#include "station/windows/toolbars/SlideInBar.h"

#include <array>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QToolButton;

namespace qz::inline station {

class FrmToolBarVerticalRWindow final : public SlideInBar, public IoBarView {
    Q_OBJECT
public:
    // Load: the window waits beyond the screen's right edge for the slide.
    explicit FrmToolBarVerticalRWindow(QWidget* mainWindow);
    ~FrmToolBarVerticalRWindow() override;

    FrmToolBarVerticalR& controller() { return *controller_; }
    QComboBox* CmbPod(int half) const { return halves_.at(static_cast<std::size_t>(half)).selector; }
    QLabel* heading(int half) const { return halves_.at(static_cast<std::size_t>(half)).heading; }
    // Button 1..10 and its name label.
    QToolButton* point(int half, int button) const;
    QLabel* pointName(int half, int button) const;

    void halfChanged(int half) override;
    void pointChanged(int half, int button) override;
    void Form_Unload() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct HalfWidgets {
        QLabel* heading = nullptr;
        QFrame* line = nullptr;
        QComboBox* selector = nullptr;
        std::array<QToolButton*, kIoBarPoints> buttons {};
        std::array<QLabel*, kIoBarPoints> names {};
    };

    void layOut();

    std::array<HalfWidgets, 2> halves_;
    std::unique_ptr<FrmToolBarVerticalR> controller_;
};

} // namespace qz::station
