// How the windows of a program made for a 1024 x 768 screen live on a desktop with a window
// manager and panels: the main window keeps its whole screen, and a dialog that the window manager
// minimises does not take the main window out of sight with it.
#pragma once

class QScreen;
class QString;
class QWidget;

namespace qz {

// No window manager's frame around the main window (its title bar would push the window's foot
// below the screen), and the window above the desktop's panels while one of the program's windows
// is active; another program that takes over (the viewer the station starts, the station again)
// comes over it.
void holdWholeScreen(QWidget* mainWindow);

// Moves a window to the top-left corner of the screen's free area, as far up and left as it must
// go to lie on the screen whole.
void placeOnScreen(QWidget* window, QScreen* screen);

// A screen's name for another program of the display: the screen's own name, with "#n" after it
// where n screens before it bear the same name (two X screens of one display are both "screen").
QString screenKey(const QScreen* screen);
// The display's screen of that name (a screenKey); the primary one where none is so named.
QScreen* screenNamed(const QString& name);

// A dialog that the window manager minimises comes back at once, with the main window where that
// went too (openbox minimises a dialog's owner with it): the operator can neither lose a modal
// dialog nor the program behind it. When the program minimised the main window itself, its
// dialogs go with it and stay so. Watches from the main window's creation to its end.
void keepDialogsRestored(QWidget* mainWindow);

// On a display of two X screens (each a desktop of its own, both at 0,0) a window goes to the
// first screen unless told otherwise, and one moved to the second once it is made is never drawn
// there. Every window made with an owner shows on the screen of its owner, at the place it takes
// there as on one screen (a dialog centred on its owner). Watches from the main window's creation
// to its end.
void keepWindowsOnOwnersScreen(QWidget* mainWindow);

} // namespace qz
