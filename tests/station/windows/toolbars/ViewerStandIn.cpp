// A stand-in for the viewer: owns the viewer's socket named by NORV_TEST_VIEWER_SOCKET, as the
// viewer does, and appends "start <arguments>" and each "raise" it is asked for to the file
// NORV_TEST_VIEWER_LOG.
#include "viewer/qt/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdlib>

namespace {

void append(const QString& line)
{
    QFile log(QString::fromLocal8Bit(std::getenv("NORV_TEST_VIEWER_LOG")));
    if (log.open(QIODevice::Append)) log.write((line + "\n").toUtf8());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* name = std::getenv("NORV_TEST_VIEWER_SOCKET");
    if (!name || !std::getenv("NORV_TEST_VIEWER_LOG")) return 2;
    qz::viewer::SingleInstance instance(QString::fromLocal8Bit(name));
    QObject::connect(&instance, &qz::viewer::SingleInstance::raiseRequested, [] { append("raise"); });
    // Written before the socket answers, so that whoever sees it answer finds the line.
    append("start " + app.arguments().mid(1).join(' '));
    if (!instance.claim() || !instance.listening()) return 1;
    return app.exec();
}
