// The check of the composition root: every connection point of the station by name, which of them
// the wiring left empty, and the windows whose points are still empty because the window is not
// built yet. An empty point is a button or an event that silently does nothing.
#pragma once

#include <string>
#include <vector>

namespace qz::inline station {

struct UnbuiltWindow {
    const char* window;
    std::vector<std::string> points;
};

// The windows not built yet, each with the connection points it will fill. A window that joins
// the composition root fills its points there and leaves this list.
extern const std::vector<UnbuiltWindow> kWindowsNotBuiltYet;

// The points a window fills itself while it is open; never reported empty.
extern const std::vector<std::string> kHeldWhileOpen;

// The name of every connection point filled now, and of every one left empty (but for those of
// kHeldWhileOpen), in the order of the tables.
std::vector<std::string> filledConnectionPoints();
std::vector<std::string> emptyConnectionPoints();

// The empty points that no window of kWindowsNotBuiltYet accounts for, and the points the list
// names that are filled after all; both empty when the wiring is as the list says.
struct WiringReport {
    std::vector<std::string> unexpectedlyEmpty;
    std::vector<std::string> listedButFilled;
    bool ok() const { return unexpectedlyEmpty.empty() && listedButFilled.empty(); }
};
WiringReport checkWiring();

// The report as lines for a log: each empty point with the window it waits for, or "not wired".
std::string describeWiring();

} // namespace qz::station
