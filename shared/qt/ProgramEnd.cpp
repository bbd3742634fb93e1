#include "shared/qt/ProgramEnd.h"

#include "platform/messaging/QtWindow.h"

#include <QGuiApplication>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

// After Qt's headers: the X library's names would clash with theirs.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace qz {

namespace {

ProgramEnd* gOwner = nullptr;
std::atomic<bool> gDisplayGone { false };
QtMessageHandler gPreviousMessages = nullptr;
bool gHandlersSet = false;
bool gProbing = false;

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

const QNativeInterface::QX11Application* x11()
{
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// From the moment the display is known to be gone, on the UI thread. The X library is made to
// meet the loss here, in a request of no consequence: met in the middle of one of Qt's requests,
// its handler's return leaves that request to write where it must not.
void noteDisplayGone()
{
    if (gDisplayGone.exchange(true) || !onUiThread()) return;
    if (const auto* x = x11()) {
        if (Display* display = x->display()) {
            gProbing = true;
            XNoOp(display);
            XFlush(display);
            gProbing = false;
        }
    }
}

} // namespace

// The two reports of a lost display.
struct DisplayReports {
    // Qt's warning, from its event loop: when this returns, Qt ends the process with status 1.
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (gPreviousMessages) gPreviousMessages(type, context, message);
        if (type != QtWarningMsg || !isDisplayLossMessage(message) || !onUiThread()) return;
        noteDisplayGone();
        if (!gOwner) return;
        // An end under way reads no display events, so it is not up the stack from here: either
        // it has not begun or it is over.
        if (!gOwner->begun_) gOwner->end(ProgramEnd::Cause::DisplayLost);
        std::fflush(nullptr);
        std::_Exit(0);
    }

    // The X library's handler: when this returns, the library goes on without the display (see
    // onXlibExit).
    static int onXlibError(Display*)
    {
        if (gProbing) return 0;
        // Met in one of Qt's requests (window work that did not know yet), which must not go on.
        gDisplayGone = true;
        if (gOwner && !gOwner->begun_ && onUiThread()) gOwner->end(ProgramEnd::Cause::DisplayLost);
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // In place of the library's exit(1) after its handler.
    static void onXlibExit(Display*, void*) { }
};

ProgramEnd::Scope::Scope(ProgramEnd* owner, End previous)
    : owner_(owner)
    , previous_(std::move(previous))
{
}

ProgramEnd::Scope::~Scope()
{
    owner_->end_ = std::move(previous_);
}

ProgramEnd::ProgramEnd()
{
    gOwner = this;
    if (gHandlersSet) return;
    gHandlersSet = true;
    gPreviousMessages = qInstallMessageHandler(DisplayReports::onMessage); // Qt's own when none was set
    if (const auto* x = x11()) {
        if (Display* display = x->display()) {
            XSetIOErrorHandler(DisplayReports::onXlibError);
            XSetIOErrorExitHandler(display, DisplayReports::onXlibExit, nullptr);
        }
    }
}

ProgramEnd::~ProgramEnd()
{
    // The reports stay taken, but no longer reach this object or what its end refers to.
    if (gOwner == this) gOwner = nullptr;
}

ProgramEnd::Scope ProgramEnd::endWith(End end)
{
    End previous = std::exchange(end_, std::move(end));
    return Scope(this, std::move(previous));
}

void ProgramEnd::end(Cause cause)
{
    if (begun_) return;
    begun_ = true;
    // From here on a wait on the UI thread (a transport's shut-down) delivers posted messages
    // only: the display may go at any moment, and reading its events would end the process there.
    deliverOnlyPostedEvents();
    if (!end_) {
        if (cause == Cause::StopSignal) std::exit(0);
        return;
    }
    const End end = end_; // the end may replace the scope's function while it runs
    end(cause);
}

ProgramEnd* ProgramEnd::instance()
{
    return gOwner;
}

bool ProgramEnd::displayGone()
{
    if (gDisplayGone.load()) return true;
    // Asked before window work: the loss may not have been reported yet.
    const auto* x = x11();
    xcb_connection_t* connection = x ? x->connection() : nullptr;
    if (!connection || !xcb_connection_has_error(connection)) return false;
    noteDisplayGone();
    return true;
}

bool isDisplayLossMessage(const QString& message)
{
    // "The X11 connection broke (error 1). Did the X11 server die?" from the event loop, and
    // "The X11 connection broke: I/O error (code 1)" from Qt's handler of the X library's error.
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

} // namespace qz
