// FrmToolBarVertical on Qt: the banner, the five button grids (a Qt tool bar cannot wrap 32
// camera buttons) under their headings, and the server's indicator panels at the foot. It draws
// what its controller keeps and hands it the clicks.
#pragma once

#include "station/windows/cLogo.h"
#include "station/windows/toolbars/FrmToolBarVertical.h"
#include "station/windows/toolbars/SlideInBar.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QToolButton;

namespace qz::inline station {

class FrmToolBarVerticalWindow final : public SlideInBar, public BarView {
    Q_OBJECT
public:
    // Load: the controller reads the current state; the window waits outside the screen's left
    // edge for the slide.
    FrmToolBarVerticalWindow(VerticalBarLinks links, QWidget* mainWindow);
    ~FrmToolBarVerticalWindow() override;

    FrmToolBarVertical& controller() { return *controller_; }
    QToolButton* button(VerticalToolbar bar, int position) const;
    QLabel* panel(const std::string& key) const;
    QLabel* PctBanner() const { return banner_; }
    QLabel* heading(VerticalToolbar bar) const { return headings_.at(static_cast<std::size_t>(bar)); }
    QLabel* LblServidor() const { return serverLabel_; }

    void modelChanged() override;
    void Form_Unload() override { controller_->Form_Unload(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    std::unique_ptr<FrmToolBarVertical> controller_;
    QLabel* banner_;
    cLogo logo_;
    std::array<QLabel*, 5> headings_ {};
    std::array<QFrame*, 5> lines_ {};
    std::array<std::vector<QToolButton*>, 5> buttons_;
    std::array<std::vector<int>, 5> shownImages_;
    QLabel* serverLabel_;
    QFrame* serverLine_;
    QFrame* statusBar_;
    std::map<std::string, QLabel*> panels_;
};

} // namespace qz::station
