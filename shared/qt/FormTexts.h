// Localising a window from the text numbers its designer put in tags, captions and tool tips.
//
// A tag is the dynamic property "tag" of a widget or action; a tab's tag is its tabData(); a
// tree-widget column's tag is its header item's data(column, kTagRole). "Numeric" means the text
// reads as a whole number that fits in 16 bits; any other tag is left alone.
//
// - The window: a numeric tag gives its caption (window title).
// - Menus: a numeric menu title or action text is replaced by its text.
// - QTabBar: a tab's numeric tag gives its text; a numeric tab tool tip is replaced.
// - QToolBar: a numeric tag of a button (an action of the bar, or a widget on it) gives the
//   button's tool tip; its caption is not touched.
// - QStatusBar: a numeric tag of a panel (a widget on the bar) gives the panel's tool tip.
// - QTreeWidget: a numeric column tag gives the column's header text.
// - Any other widget: a numeric tag gives its caption (QLabel, buttons, QGroupBox; widgets
//   without one are skipped); a numeric tool tip is replaced by its text.
// A number without a text leaves the property as designed. Child windows are not walked.
#pragma once

#include "shared/ResText.h"

#include <Qt>
#include <optional>

class QString;
class QVariant;
class QWidget;

namespace qz {

inline constexpr const char* kTagProperty = "tag";
inline constexpr int kTagRole = Qt::UserRole;

// The text number a tag or caption holds, if it holds one.
std::optional<int> textNumber(const QString& text);
std::optional<int> textNumber(const QVariant& tag);

void qzLoadFormTexts(QWidget* window, Program program);

} // namespace qz
