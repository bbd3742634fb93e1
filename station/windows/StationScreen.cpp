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

QScreen* stationScreen(const QWidget* owner)
{
    if (!owner) owner = stationMainWindow();
    if (owner) {
        if (QScreen* screen = owner->window()->screen()) return screen;
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    if (gCommandLine.gMonitorNumber != 1)
        for (QScreen* screen : QGuiApplication::screens())
            if (screen != primary) return screen;
    return primary;
}

void centreOnStationScreen(QWidget* window)
{
    if (const QScreen* screen = stationScreen(window->parentWidget()))
        window->move(screen->availableGeometry().center() - window->rect().center());
}

void placeOnStationScreen(QWidget* window, int leftTwips, int topTwips)
{
    if (const QScreen* screen = stationScreen(window->parentWidget()))
        window->move(screen->geometry().topLeft()
            + QPoint(twipsToPixelsRounded(leftTwips), twipsToPixelsRounded(topTwips)));
}

} // namespace qz::station
