#include "shared/qt/DesktopWindows.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace qz {

namespace {

void restore(QWidget* window)
{
    if (window && window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

class DialogRestorer final : public QObject {
public:
    explicit DialogRestorer(QWidget* mainWindow)
        : QObject(mainWindow)
        , main_(mainWindow)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowStateChange) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow()) return false;
        // The window system's changes come as spontaneous events, the program's own as sent ones.
        if (window == main_) {
            const bool wasMinimised
                = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
            if (!window->isMinimized())
                minimisedByProgram_ = false;
            else if (!wasMinimised)
                minimisedByProgram_ = !event->spontaneous();
            return false;
        }
        if (!window->isMinimized() || !event->spontaneous() || minimisedByProgram_ || !ownedByMain(window))
            return false;
        QMetaObject::invokeMethod(
            this,
            [this, dialog = QPointer<QWidget>(window)] {
                restore(main_);
                restore(dialog);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    // A window of the main window's, or of one of its dialogs'.
    bool ownedByMain(const QWidget* window) const
    {
        for (const QWidget* owner = window->parentWidget(); owner; owner = owner->window()->parentWidget())
            if (owner->window() == main_) return true;
        return false;
    }

    QWidget* main_;
    bool minimisedByProgram_ = false;
};

class OwnersScreenKeeper final : public QObject {
public:
    explicit OwnersScreenKeeper(QWidget* mainWindow)
        : QObject(mainWindow)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window takes its owner's screen as it is made, before it has a window of the display: moved
        // to another X screen later, it would be made anew there under the picture Qt keeps for
        // it, and never drawn.
        if (event->type() != QEvent::ChildAdded || !watched->isWidgetType()) return false;
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (!child->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(child);
        if (!window->isWindow() || window->testAttribute(Qt::WA_WState_Created)) return false;
        // Made without a screen of its own, a window goes to the primary one, whatever its owner's.
        // Screens of one desktop share its coordinates: a place there chooses the screen.
        QScreen* screen = static_cast<QWidget*>(watched)->window()->screen();
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!screen || !primary || screen == primary || primary->virtualSiblings().contains(screen))
            return false;
        window->setScreen(screen);
        return false;
    }
};

} // namespace

void holdWholeScreen(QWidget* mainWindow)
{
    mainWindow->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, mainWindow,
        [mainWindow](Qt::ApplicationState state) {
            if (QWindow* w = mainWindow->windowHandle())
                w->setFlag(Qt::WindowStaysOnTopHint, state == Qt::ApplicationActive);
        });
}

void placeOnScreen(QWidget* window, QScreen* screen)
{
    if (!screen) return;
    const QRect whole = screen->geometry();
    const QRect free = screen->availableGeometry();
    const int left = std::max(whole.left(), std::min(free.left(), whole.right() + 1 - window->width()));
    const int top = std::max(whole.top(), std::min(free.top(), whole.bottom() + 1 - window->height()));
    window->setScreen(screen);
    window->move(left, top);
}

QString screenKey(const QScreen* screen)
{
    if (!screen) return {};
    int before = 0;
    for (const QScreen* other : QGuiApplication::screens()) {
        if (other == screen) break;
        if (other->name() == screen->name()) ++before;
    }
    return before == 0 ? screen->name() : screen->name() + QLatin1Char('#') + QString::number(before);
}

QScreen* screenNamed(const QString& name)
{
    if (!name.isEmpty())
        for (QScreen* screen : QGuiApplication::screens())
            if (screenKey(screen) == name) return screen;
    return QGuiApplication::primaryScreen();
}

void keepDialogsRestored(QWidget* mainWindow)
{
    new DialogRestorer(mainWindow);
}

void keepWindowsOnOwnersScreen(QWidget* mainWindow)
{
    new OwnersScreenKeeper(mainWindow);
}

} // namespace qz
