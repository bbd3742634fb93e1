// What a slide-in bar shows, as its controller keeps it: for each tool bar its buttons (kind,
// image, tool tip, enabled, pressed) and the indicator panels. The Qt view only draws this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::inline station {

// As the Windows tool bar control numbers them: a plain button acts once per click, a check
// button stays pressed until clicked again, a group button releases the others of its bar.
enum class ButtonKind : uint8_t { Plain, Check, Group, Separator };

struct BarButton {
    std::string key;
    ButtonKind kind = ButtonKind::Plain;
    int image = 0; // in the bar's image list, from 1
    std::string toolTip; // UTF-8
    bool enabled = true;
    bool pressed = false;
    bool visible = true;
};

// One tool bar; positions count from 1 as the click handlers receive them.
class BarButtons {
public:
    BarButton& add(BarButton button);
    int count() const { return static_cast<int>(buttons_.size()); }
    bool valid(int position) const { return position >= 1 && position <= count(); }
    BarButton& at(int position) { return buttons_.at(static_cast<std::size_t>(position - 1)); }
    const BarButton& at(int position) const { return buttons_.at(static_cast<std::size_t>(position - 1)); }
    // 0 when no button has the key.
    int positionOf(std::string_view key) const;
    BarButton* find(std::string_view key);
    const BarButton* find(std::string_view key) const;
    const std::vector<BarButton>& buttons() const { return buttons_; }

    // What the control does to its own buttons when one is clicked, before the handler runs: a
    // check button toggles, a group button is pressed and the rest of its group released.
    // Returns whether the button is now pressed; a disabled or hidden button takes no click.
    bool click(int position);
    // Presses a group button and releases the rest of its group, as pressing it from code does.
    void pressInGroup(int position);

private:
    std::vector<BarButton> buttons_;
};

// A panel of a bar's status bar.
struct BarPanel {
    std::string key;
    std::string toolTip; // UTF-8
    bool visible = false;
};

// The view of a bar: told to draw again whenever the controller changed what it shows.
class BarView {
public:
    virtual ~BarView() = default;
    virtual void modelChanged() = 0;
};

} // namespace qz::station
