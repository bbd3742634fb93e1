/*
 * Keeps one tool bar's buttons in order and repeats the control's own reaction to a click: a check
 * button toggles, and a group button is pressed while the rest of its run is released. Positions
 * are 1-based throughout; at turns them into vector indices and throws std::out_of_range outside
 * 1..count.
 */
#include "station/windows/toolbars/ToolBarModel.h"

namespace qz::inline station {

BarButton& BarButtons::add(BarButton button)
{
    buttons_.push_back(std::move(button));
    return buttons_.back();
}

int BarButtons::positionOf(std::string_view key) const
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].key == key) return static_cast<int>(i) + 1;
    return 0;
}

BarButton* BarButtons::find(std::string_view key)
{
    const int position = positionOf(key);
    return position ? &at(position) : nullptr;
}

const BarButton* BarButtons::find(std::string_view key) const
{
    const int position = positionOf(key);
    return position ? &at(position) : nullptr;
}

bool BarButtons::click(int position)
{
    if (!valid(position)) return false;
    BarButton& b = at(position);
    // A disabled or hidden button keeps its state and reports it unchanged.
    if (!b.enabled || !b.visible) return b.pressed;
    switch (b.kind) {
    case ButtonKind::Check:
        b.pressed = !b.pressed;
        break;
    case ButtonKind::Group:
        pressInGroup(position);
        break;
    // Plain and Separator buttons keep their state.
    default:
        break;
    }
    return b.pressed;
}

void BarButtons::pressInGroup(int position)
{
    if (!valid(position)) return;
    // A group is a run of neighbouring group buttons.
    int first = position;
    // Walks back to the first group button of the run, then forward to its end, pressing only
    // position: with group buttons at 2..4, pressing 3 releases 2 and 4.
    while (first > 1 && at(first - 1).kind == ButtonKind::Group)
        --first;
    for (int p = first; p <= count() && at(p).kind == ButtonKind::Group; ++p)
        at(p).pressed = p == position;
}

} // namespace qz::station
