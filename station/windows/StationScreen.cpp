/*
 * Tracks the station's main window and decides which screen windows open on. The order is the
 * owner window's screen, then the main window's screen, and before either exists, the second
 * screen unless the command line asked for monitor 1. Both placement helpers set the screen before
 * moving the window, because coordinates alone do not choose it.
 */
#include "station/windows/StationScreen.h"

#include "shared/Twips.h"
#include "station/core/CommandLine.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace qz::inline station {

namespace {

QPointer<QWidget>& mainWindow()
{
    // QPointer clears itself when the window is destroyed, so stationMainWindow then returns null
    // instead of a dangling pointer.
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void setStationMainWindow(QWidget* window)
{
    mainWindow() = window;
}

QWidget* stationMainWindow()
{
    return mainWindow().data();
}

QScreen* secondScreen()
{
    // With one screen the loop meets only the primary and returns null.
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) return screen;
    return nullptr;
}

QScreen* stationScreen(const QWidget* owner)
{
    if (!owner) owner = stationMainWindow();
    if (owner) {
        // window() climbs to the top-level window, so a child widget reports its window's screen.
        if (QScreen* screen = owner->window()->screen()) return screen;
    }
    // Any monitor number other than 1 asks for the second screen; with a single screen this falls
    // back to the primary.
    QScreen* second = gCommandLine.gMonitorNumber != 1 ? secondScreen() : nullptr;
    return second ? second : QGuiApplication::primaryScreen();
}

void centreOnStationScreen(QWidget* window)
{
    if (QScreen* screen = stationScreen(window->parentWidget())) {
        window->setScreen(screen); // two X screens lie at the same place
        // Moves the window's own centre onto the centre of the free area. A free area centred at
        // (960, 520) and a 300 x 100 window, whose rect centre is (149, 49), give a position of
        // (811, 471).
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
}

void placeOnStationScreen(QWidget* window, int leftTwips, int topTwips)
{
    if (QScreen* screen = stationScreen(window->parentWidget())) {
        window->setScreen(screen);
        // Counts from the full geometry's corner, not the free area's, so (0, 0) twips is the
        // screen's very top-left.
        window->move(screen->geometry().topLeft()
            + QPoint(twipsToPixelsRounded(leftTwips), twipsToPixelsRounded(topTwips)));
    }
}

} // namespace qz::station
