// Chooses the paste of a text box's context menu, as the operator does with the mouse.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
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
    // The paste is the line edit's "&Paste" in whatever language the menu speaks, with or without
    // the paste key after a tab (desktops may hide the keys in context menus).
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste")) paste = action;
    if (paste) paste->trigger();
    menu->close();
    return paste != nullptr;
}

} // namespace qz::test
