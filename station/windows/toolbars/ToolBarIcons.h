// The pictures of the slide-in bars' image lists, drawn once at first use. Disabled images are
// Qt's greyed form of the same picture.
#pragma once

#include "station/windows/toolbars/FrmToolBarVertical.h"

#include <QIcon>
#include <QString>

namespace qz::inline station {

// The image lists of the left bar's tool bars: styles 1..6 (each the mosaic's own layout),
// cameras 1..32 and movable cameras 33..64, pages 129..136, actions and qualities 8..18. An
// image a list does not hold is empty.
QIcon verticalBarImage(VerticalToolbar bar, int image);
// The left bar's indicator panels by key.
QIcon serverPanelImage(const QString& key);
// The right bar's point images "On", "Off", "Off_PB", and "" for a point not drawn yet.
QIcon pointImage(const QString& key);
// The top bar's image list (1..10).
QIcon horizontalBarImage(int image);

} // namespace qz::station
