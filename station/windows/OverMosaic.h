// Widgets of the main window that lie over the alert indicators: a raised indicator comes to the
// front of the mosaic, but stays under them (the open slide-in bar).
#pragma once

namespace qz::inline station {

// A true property of such a widget.
inline constexpr char kOverAlertsProperty[] = "qzOverAlerts";

} // namespace qz::station
