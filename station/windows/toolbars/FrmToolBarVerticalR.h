// FrmToolBarVerticalR, the right slide-in bar: the inputs and outputs of up to two of the
// server's input/output modules, picked in two selectors, redrawn every 100 ms from the station's
// copy of their state (only what changed), and an output switched by a click. This is its logic;
// FrmToolBarVerticalRWindow draws it.
#pragma once

#include "station/core/Timer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz::inline station {

// The module each selector showed last; kept between openings.
struct IoBarState {
    uint8_t gIoBarDevice1 = 0;
    uint8_t gIoBarDevice2 = 0;
};

extern IoBarState gIoBar;

constexpr int kIoBarPoints = 10;

// One point button "Dev1".."Dev10" with its name label beside it.
struct IoPoint {
    std::string image; // "On", "Off", "Off_PB"; "" before the first drawing
    bool visible = false;
    bool enabled = false;
    bool pressed = false;
    std::string name; // the label's text and tool tip, UTF-8
    bool nameVisible = false;
};

// One half: heading, selector and its points.
struct IoHalf {
    bool visible = false; // heading, selector and points; the second half needs two modules
    bool selectorEnabled = false;
    std::vector<std::string> items; // Windows-1252: name, blanks to 150 characters, number "00"
    int selected = -1; // index into items
    int module = 0; // 1..16 once selected
    std::string heading; // UTF-8
    std::string selectorToolTip; // UTF-8
    std::array<IoPoint, kIoBarPoints> points;
};

// What the view redraws.
class IoBarView {
public:
    virtual ~IoBarView() = default;
    virtual void halfChanged(int half) = 0; // 0 or 1: everything of the half
    virtual void pointChanged(int half, int button) = 0; // button 1..10
};

class FrmToolBarVerticalR {
public:
    // Load: the selectors filled with the modules in use, the remembered ones selected, the timer
    // running.
    explicit FrmToolBarVerticalR(IoBarView* view = nullptr);
    ~FrmToolBarVerticalR();
    FrmToolBarVerticalR(const FrmToolBarVerticalR&) = delete;
    FrmToolBarVerticalR& operator=(const FrmToolBarVerticalR&) = delete;

    void setView(IoBarView* view) { view_ = view; }
    const IoHalf& half(int h) const { return halves_.at(static_cast<std::size_t>(h)); }
    Timer& TmUpdate() { return *timer_; }

    // The module number an item carries in its characters 151-152; 0 when it has none.
    static int moduleOfItem(const std::string& item);

    // CmbPod_1 / CmbPod_2 picked the item at index.
    void CmbPod_Click(int half, int index);
    void TmUpdate_Timer();
    // A click on point button 1..10 of a half; the button's own state toggles first.
    void ToolbarCmbPod_ButtonClick(int half, int button);

private:
    IoHalf& mutableHalf(int h) { return halves_.at(static_cast<std::size_t>(h)); }
    void select(int half, int index);
    void updateHalf(int half);
    void setPoint(int half, int button, const IoPoint& wanted);

    IoBarView* view_;
    std::array<IoHalf, 2> halves_;
    std::unique_ptr<Timer> timer_;
};

} // namespace qz::station
