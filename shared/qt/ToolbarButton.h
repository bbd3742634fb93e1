// Adding a button to a tool bar as the slide-in bars build themselves.
#pragma once

#include <QString>

class QAction;
class QToolBar;

namespace qz {

// The tool bar's image list: a QVariantList of QIcon in this dynamic property of the bar; button
// images count from 1, and 0 is no image.
inline constexpr const char* kToolbarImagesProperty = "images";

enum ToolbarButtonStyle : int {
    ButtonNormal = 0,
    ButtonCheck = 1,
    ButtonGroup = 2, // checkable, one pressed among neighbouring group buttons
    ButtonSeparator = 3,
    ButtonPlaceholder = 4,
};

// Adds a button whose objectName is `key`. Style 0 normal, 1 check button, 2 group button, 3
// separator, 4 placeholder (an empty space `widthTwips` wide, at 15 twips per pixel); any other
// style is a normal button. Returns the button's action (owned by the bar).
QAction* qzAddToolbarButton(
    QToolBar* bar, const QString& key, int style, int image, const QString& toolTip, double widthTwips = 0);

} // namespace qz
