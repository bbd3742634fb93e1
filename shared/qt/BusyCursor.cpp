/*
 * Sets or restores the override cursor only when the state changes, keeping one level at most.
 */
#include "shared/qt/BusyCursor.h"

#include <QApplication>

namespace qz {

void BusyCursor::set(bool busy)
{
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace qz
