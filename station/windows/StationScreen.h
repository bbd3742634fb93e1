// The screen the station works on: its main window's, or, before that window exists, the one its
// command line chose ("Monitor_2": the display's second screen where it has one). Every window of
// the station opens there.
#pragma once

class QScreen;
class QWidget;

namespace qz::inline station {

// The main window registers itself while it lives.
void setStationMainWindow(QWidget* window);
QWidget* stationMainWindow();

// The display's first screen after the primary one; null with a single screen.
QScreen* secondScreen();

// The screen of the owner's window; without an owner, the main window's screen, or the screen
// that the command line chooses.
QScreen* stationScreen(const QWidget* owner = nullptr);

// Centres a window on the free area of its owner's station screen.
void centreOnStationScreen(QWidget* window);

// Puts a window at a place given in twips from its station screen's top-left corner.
void placeOnStationScreen(QWidget* window, int leftTwips, int topTwips);

} // namespace qz::station
