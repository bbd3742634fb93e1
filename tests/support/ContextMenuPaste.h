// Chooses the paste of a text box's context menu, as the operator does with the mouse.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace qz::test {

// False when no menu opened or it offers no paste.
inline bool pasteFromContextMenu(QWidget* box)
{
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    // The paste is the entry that shows the paste key, in whatever language the menu speaks.
    const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().endsWith(QLatin1Char('\t') + pasteKey)) paste = action;
    if (paste) paste->trigger();
    menu->close();
    return paste != nullptr;
}

} // namespace qz::test
