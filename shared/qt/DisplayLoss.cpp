#include "shared/qt/DisplayLoss.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace qz {

namespace {

QtMessageHandler gPrevious = nullptr;
std::function<void()> gEnd;
bool gEnding = false;

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (gPrevious) gPrevious(type, context, message);
    if (type != QtWarningMsg || !isDisplayLossMessage(message) || gEnding) return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    gEnding = true;
    if (gEnd) gEnd();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

bool isDisplayLossMessage(const QString& message)
{
    // "The X11 connection broke (error 1). Did the X11 server die?" from the event loop, and
    // "The X11 connection broke: I/O error (code 1)" from the X library's handler of a lost link.
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

void endInOrderOnDisplayLoss(std::function<void()> end)
{
    gEnd = std::move(end);
    if (!gPrevious) gPrevious = qInstallMessageHandler(onMessage); // Qt's own one when none was set
}

} // namespace qz
